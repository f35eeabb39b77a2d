// Script values against the host's standard library on the same work, in the same
// run: creating and releasing number values (anchor: a counted host allocation per
// value), and member reads and writes by name on objects of 4 and 64 members
// (anchor: a hash map from text to value). Each benchmark times both sides on
// identical batches and reports "ratio" = player time / anchor time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/base/MemMgr.h"
#include "sdk/mem/mem.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoObject.h"
#include "ui/player/VizoStartup.h"

namespace {

constexpr int kBatch = 256;

void BringUp() {
  static bool up = false;
  if (up) return;
  up = true;
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  VizoSetupDefaultMemoryFuncs();
  VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000);
  VizoUpdateInitialize(nullptr);
}

using Clock = std::chrono::steady_clock;

// Runs both sides once per iteration and reports the ratio of their totals.
template <typename Player, typename Anchor> void Compare(benchmark::State& state, Player player, Anchor anchor) {
  Clock::duration playerTime{}, anchorTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    player();
    const auto t1 = Clock::now();
    anchor();
    const auto t2 = Clock::now();
    playerTime += t1 - t0;
    anchorTime += t2 - t1;
  }
  const double p = std::chrono::duration<double, std::nano>(playerTime).count();
  const double a = std::chrono::duration<double, std::nano>(anchorTime).count();
  const double ops = double(state.iterations()) * kBatch;
  state.counters["player_ns"] = p / ops;
  state.counters["anchor_ns"] = a / ops;
  state.counters["ratio"] = a > 0 ? p / a : 0.0;
}

// One frame's worth of numbers: made, held, dropped, freed at the end of the frame.
void BM_ValueCreateRelease(benchmark::State& state) {
  BringUp();
  std::vector<std::shared_ptr<int>> host(kBatch);
  Compare(
      state,
      [] {
        VizoValue* held[kBatch];
        for (int i = 0; i < kBatch; ++i) {
          held[i] = VizoInteger::Create(i);
          held[i]->AddRef();
        }
        for (VizoValue* v : held) v->Release();
        VizoUpdateEndOfFrame();
      },
      [&host] {
        for (int i = 0; i < kBatch; ++i) host[i] = std::make_shared<int>(i);
        for (auto& h : host) h.reset();
        benchmark::DoNotOptimize(host.data());
      });
}

struct Members {
  std::vector<VornStringC> names;
  std::vector<std::string> hostNames;
  VizoObject* object = nullptr;
  std::unordered_map<std::string, VizoValue*> map;
  VizoValue* value = nullptr;
};

void DropMembers(Members& m) {
  m.object->Release();
  m.value->Release();
  VizoUpdateEndOfFrame();
}

Members MakeMembers(int count) {
  Members m;
  m.object = VizoObject::Create();
  m.object->AddRef();
  m.value = VizoInteger::Create(1);
  m.value->AddRef();
  for (int i = 0; i < count; ++i) {
    const std::string n = "member" + std::to_string(i);
    m.names.emplace_back(n.c_str());
    m.hostNames.push_back(n);
    m.object->GetHash().Set(&m.names.back(), m.value);
    m.map[n] = m.value;
  }
  return m;
}

// Member work on an object of state.range(0) members: each side gets the object
// (or map) and the name of every call in turn.
template <typename Player, typename Anchor> void OnMembers(benchmark::State& state, Player player, Anchor anchor) {
  BringUp();
  Members m = MakeMembers(static_cast<int>(state.range(0)));
  const int n = static_cast<int>(m.names.size());
  Compare(
      state, [&] { for (int i = 0; i < kBatch; ++i) player(m, m.names[i % n]); },
      [&] { for (int i = 0; i < kBatch; ++i) anchor(m, m.hostNames[i % n]); });
  DropMembers(m);
}

void BM_MemberGet(benchmark::State& state) {
  OnMembers(
      state, [](Members& m, const VornStringC& name) { benchmark::DoNotOptimize(m.object->GetHash().Lookup(&name)); },
      [](Members& m, const std::string& name) { benchmark::DoNotOptimize(m.map.find(name)); });
}

void BM_MemberSet(benchmark::State& state) {
  OnMembers(
      state, [](Members& m, const VornStringC& name) { m.object->GetHash().Set(&name, m.value); },
      [](Members& m, const std::string& name) {
        m.map[name] = m.value;
        benchmark::DoNotOptimize(m.map);
      });
}

}  // namespace

BENCHMARK(BM_ValueCreateRelease);
BENCHMARK(BM_MemberGet)->Arg(4)->Arg(64);
BENCHMARK(BM_MemberSet)->Arg(4)->Arg(64);
