// The module-bank reader on arbitrary bytes: it must never read outside the file,
// and every class of a bank it accepts must run its graph for a while without
// a module reading or writing outside its instance's records. An accepted bank
// is then played as the game plays it: added from an exactly sized copy in
// console memory, an instance made of each class the registry publishes, 300 ms
// of output with the globals changing and the function called, the instances
// released and the bank removed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/engine/krentbank.h"
#include "audio/engine/krentbankfile.h"
#include "audio/engine/sndmath.h"
#include "audio/engine/tivs.h"
#include "tests/support/fuzz_sound.h"
#include "tools/soundclass/soundclass.h"

namespace {

constexpr uint16_t kSystem = 5;

struct Heap : Vorn::Allocator::IAllocator {
  void* Alloc(unsigned long size, const Vorn::TagValuePair&) override { return std::malloc(size); }
  void Free(void* block, unsigned long) override { std::free(block); }
  int AddRef() override { return 1; }
  int Release() override { return 1; }
};

// The names the seeds import, published as the game's registry would.
const soundclass::Description& Names() {
  static const soundclass::Description d = [] {
    soundclass::Description n;
    n.systemKey = kSystem;
    n.classes = {{"UI_Sfx", 1}, {"Arith", 2}, {"UI_Link", 7}};
    n.globals = {{"Volume", 3, 0}, {"Out", 4, 0}};
    n.functions = {{"Hit", 6}};
    return n;
  }();
  return d;
}

bool SetUp() {
  if (!FuzzSoundUp()) return false;
  static Heap heap;
  if (Tivs::System::SetAllocator(&heap) != 0 || Tivs::System::Init() != 0) return false;
  static std::vector<uint8_t> block = soundclass::Write(Names());
  static Tivs::Block registry;
  if (!registry.Load(block.data(), block.size())) return false;
  Tivs::System::Subscribe(&registry);
  return true;
}

void Play(const uint8_t* data, size_t size) {
  uint8_t* copy = FuzzBankCopy(data, size, MemMgr::DEF_POOL, 32, "fuzz module bank");
  if (copy == nullptr) return;
  const int bank = Snd::SNDKRENT_addmodulebank(copy, int(size), "fuzz", 1, nullptr);
  if (bank > 0) {
    std::vector<Tivs::Class*> instances;
    // A class's parameter is its creator's, of the size the class was made for;
    // a class-data module takes as many words as its record names, so this one
    // holds as many as any record can.
    static std::vector<int32_t> parameter(1u << 18);
    parameter[0] = int32_t(size % 7);
    for (const auto& c : Names().classes) {
      Tivs::ClassHandle h;
      const Tivs::InterfaceId id{c.name.c_str(), kSystem, c.itemKey};
      Tivs::Class* instance = nullptr;
      if (h.Set(&id) == 0 && Tivs::Class::CreateInstance(&h, parameter.data(), &instance) == 0 && instance != nullptr)
        instances.push_back(instance);
    }
    Tivs::GlobalVariableHandle volume;
    const Tivs::InterfaceId volumeId{"Volume", kSystem, 3};
    Tivs::FunctionHandle hit;
    const Tivs::InterfaceId hitId{"Hit", kSystem, 6};
    const bool haveVolume = volume.Set(&volumeId) == 0, haveHit = hit.Set(&hitId) == 0;
    for (int step = 0; step < 6; ++step) {
      int32_t value = step * 1000 - 2000;
      if (haveVolume) Tivs::GlobalVariable::Set(&volume, &value);
      // A function's parameter, like a class's, is as long as its callers
      // and the graph agree on; the graph's module names the count.
      parameter[0] = value;
      if (haveHit) Tivs::Function::Call(&hit, parameter.data());
      FuzzSoundRun(50);
    }
    for (Tivs::Class* instance : instances) instance->Release();
    FuzzSoundRun(20);
    Snd::SNDKRENT_removemodulebank(bank);
    FuzzSoundRun(5);
  }
  MemMgr::Free(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  if (!ready) __builtin_trap();
  if (size > (1u << 20)) return 0;
  const std::vector<uint8_t> bytes(data, data + size);  // exact-size copy for the sanitizers
  KrentDef::BankLayout layout;
  if (!KrentDef::ReadBank(bytes.data(), bytes.size(), &layout)) return 0;
  Snd::SNDI_randomseed(1);
  const bool stop = false;
  unsigned sum = 0;
  for (const KrentDef::ClassLayout& c : layout.classes) {
    std::vector<int32_t> words = c.templateWords;
    std::vector<int32_t> outputs(c.modules.size());
    for (int update = 0; update < 16; ++update) {
      KrentDef::RunGraph(c, words.data(), outputs.data(), nullptr, &stop);
      for (int32_t o : outputs) sum += unsigned(o);
    }
  }
  if (sum == 0xFFFFFFFEu) return -1;
  Play(data, size);
  return 0;
}
