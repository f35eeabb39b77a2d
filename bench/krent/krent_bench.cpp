// 64 live event instances updated per engine tick, each a 12-module graph
// (counter, random, envelope, oscillator, ramp, table, delay line, arithmetic).
// The anchor is the same modules called in the same order with their inputs
// wired by hand, as generated native code would; "x_native" is the interpreted
// graph's time over the anchor's, and "tick_share" the part of a 10 ms tick
// the 64 instances take.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/engine/krentbank.h"
#include "audio/engine/krentbankfile.h"
#include "audio/engine/krentmodules.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/tivs.h"
#include "tools/krentbank/krentbank.h"
#include "tools/soundclass/soundclass.h"

namespace {

// Equals the "max 64" of the class in kGraph, so raising one means raising the other.
constexpr int kInstances = 64;

const char* const kGraph = R"(
class Engine 5 1 max 64
module clock counter 0 99 0 1 1 -1
module rnd random 0 100 0 0
input rnd.3 clock
module env envelope 1 0 0 0.0f 0.0f 0.0f 2 1 0.0f 500.0f 30000.0f 500.0f 0.0f
module osc oscillator 0 0.0f 250 8000
module ramp ramp 0.0f 0.0f 0 0 200 4096 20000
input ramp.6 rnd
module tab table -1 0 0 4 4 0 99 0.03f 0 1000 4000 9000
input tab.2 clock
module dl delayline 8 0 0 -1 0 30 0 0 0 0 0 0 0 0
input dl.4 osc
module sum add 3 0 0 0
input sum.1 env
input sum.2 dl
input sum.3 tab
module sc scale2 0.5f 0 1
input sc.1 sum
module mx min2 0 32767
input mx.0 sc
module mul multiplymax 32767 0 0
input mul.1 mx
input mul.2 ramp
module out max2 0 0
input out.0 mul
)";

// The count stays at 1 because the object is a member of World and is not freed through Release.
struct Heap : Vorn::Allocator::IAllocator {
  void* Alloc(unsigned long size, const Vorn::TagValuePair&) override { return std::malloc(size); }
  void Free(void* block, unsigned long) override { std::free(block); }
  int AddRef() override { return 1; }
  int Release() override { return 1; }
};

struct World {
  // The order matters: the allocator is set before the system starts, and the class registry and
  // module bank are in place before instances are created. The name "Engine", key 5 and number 1
  // must agree between the description, kGraph and the interface id.
  World() {
    Snd::SNDMEMI_init(heap.data(), int(heap.size()));
    Tivs::System::SetAllocator(&alloc);
    Tivs::System::Init();
    soundclass::Description d;
    d.systemKey = 5;
    d.classes = {{"Engine", 1}};
    block = soundclass::Write(d);
    registry.Load(block.data(), block.size());
    Tivs::System::Subscribe(&registry);
    krentbank::Bank b;
    std::string error;
    krentbank::Parse(kGraph, &b, &error);
    file = krentbank::Write(b);
    KrentDef::ReadBank(file.data(), file.size(), &layout);
    Snd::SNDKRENT_addmodulebank(file.data(), int(file.size()), nullptr, 0, nullptr);
    Tivs::ClassHandle h;
    const Tivs::InterfaceId id{"Engine", 5, 1};
    h.Set(&id);
    for (int i = 0; i < kInstances; ++i) {
      Tivs::Class* c = nullptr;
      Tivs::Class::CreateInstance(&h, nullptr, &c);
      instances.push_back(c);
    }
  }
  std::vector<uint8_t> heap = std::vector<uint8_t>(1 << 20);
  Heap alloc;
  std::vector<uint8_t> block, file;
  Tivs::Block registry;
  KrentDef::BankLayout layout;
  std::vector<Tivs::Class*> instances;  // the game's references, held for the run
};
World& world() {
  static World* w = new World;  // lives to the end of the process with the registry
  return *w;
}

// The same records, the inputs written by hand.
void NativeTick(const KrentDef::ClassLayout& c, std::vector<std::vector<int32_t>>& words) {
  const auto& m = c.modules;
  for (auto& w : words) {
    // One result per module, so the size follows the twelve modules of kGraph.
    int32_t out[12];
    // Runs module i on its part of the instance's words, keeps the result, and returns the words
    // of the module after it, so that the inputs can be written there before the next call. For i
    // = 11 there is no next module, so it returns its own words and stays in range.
    auto call = [&](int i) {
      KrentDef::ModuleState s{w.data() + m[size_t(i)].offset, int(m[size_t(i)].words)};
      out[i] = Snd::sndkrentfuncs[m[size_t(i)].kind](&s);
      return w.data() + m[size_t(i + 1 < 12 ? i + 1 : i)].offset;
    };
    int32_t* next = call(0);
    next[3] = out[0];
    // The pointer is dropped here and on the next line because env and osc take no inputs from
    // other modules.
    call(1);
    call(2);
    next = call(3);
    next[6] = out[1];
    next = call(4);
    next[2] = out[0];
    next = call(5);
    next[4] = out[3];
    next = call(6);
    // sum takes its inputs from env (2), dl (6) and tab (5), in the order of its three input
    // lines, not in call order.
    next[1] = out[2];
    next[2] = out[6];
    next[3] = out[5];
    next = call(7);
    next[1] = out[7];
    next = call(8);
    next[0] = out[8];
    next = call(9);
    next[1] = out[9];
    next[2] = out[4];
    next = call(10);
    next[0] = out[10];
    call(11);
    // Uses the final result, so the compiler cannot drop the work that leads to it.
    benchmark::DoNotOptimize(out[11]);
  }
}

void BM_Tick(benchmark::State& state) {
  World& w = world();
  const KrentDef::ClassLayout& c = w.layout.classes[0];
  // Every native instance starts from its own copy of the template words, and its state carries on
  // from one iteration to the next.
  std::vector<std::vector<int32_t>> words(kInstances, c.templateWords);
  double interpreted = 0, native = 0;
  for (auto _ : state) {
    // The loop times its two halves itself, with t1 ending one and starting the other. The
    // library's own time per iteration covers both together.
    const auto t0 = std::chrono::steady_clock::now();
    Snd::SNDKRENTI_timerupdate(nullptr);
    const auto t1 = std::chrono::steady_clock::now();
    NativeTick(c, words);
    const auto t2 = std::chrono::steady_clock::now();
    interpreted += std::chrono::duration<double, std::micro>(t1 - t0).count();
    native += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  const double n = double(state.iterations());
  state.counters["instances"] = Snd::SNDKRENTI_activeinstances();
  state.counters["interpreted_us"] = interpreted / n;
  state.counters["native_us"] = native / n;
  state.counters["x_native"] = interpreted / native;
  // A 10 ms tick is 10,000 microseconds, so 50 microseconds per iteration gives 0.005.
  state.counters["tick_share"] = interpreted / n / 10000.0;
}
BENCHMARK(BM_Tick);

}  // namespace
