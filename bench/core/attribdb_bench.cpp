// Attribute database lookups: reading values from an open collection by name
// (hashed on every call, as most callers do) and by a key kept from an earlier
// hash, and opening collections, on a database of 200 collections in a parent
// chain of four, 20 values each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/attriballoc.h"
#include "core/db.h"
#include "foundation/base/MemMgr.h"
#include "tools/vault/vault.h"

namespace {

constexpr int kCollections = 200;
constexpr int kValues = 20;

std::string Name(const char* prefix, int i) { return prefix + std::to_string(i); }

bool gLoaded = false;

void Load() {
  if (gLoaded) return;
  gLoaded = true;
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  std::string text = "class bench\nfield int32 layout_value\n";
  for (int c = 0; c < kCollections; ++c) {
    text += "collection bench " + Name("c", c);
    if (c % 4) text += " : " + Name("c", c - 1);
    text += "\nint32 layout_value = " + std::to_string(c) + "\n";
    for (int v = 0; v < kValues; ++v) text += "int32 " + Name("value_", (c % 4) * kValues + v) + " = " + std::to_string(v) + "\n";
  }
  brisko::tools::vault::VaultSpec plan;
  brisko::tools::vault::VaultImages images;
  std::string error;
  if (!brisko::tools::vault::ParseVaultText(text, &plan, &error) ||
      !brisko::tools::vault::WriteVault(plan, &images, &error))
    return;
  void* vlt = bkAttribAlloc(images.vlt.size(), "bench db.vlt");
  void* bin = bkAttribAlloc(images.bin.size(), "bench db.bin");
  std::copy(images.vlt.begin(), images.vlt.end(), static_cast<uint8_t*>(vlt));
  std::copy(images.bin.begin(), images.bin.end(), static_cast<uint8_t*>(bin));
  bkIDatabase::OpenDatabaseImages("db.vlt", vlt, uint32_t(images.vlt.size()), "db.bin", bin,
                                  uint32_t(images.bin.size()));
}

// Names looked up on a collection at the end of its chain: its own values,
// inherited ones (one to three parents up), a layout field and a miss.
std::vector<std::string> Lookups() {
  std::vector<std::string> names;
  for (int v = 0; v < 4 * kValues; v += 7) names.push_back(Name("value_", v));
  names.push_back("layout_value");
  names.push_back("missing");
  return names;
}

void BM_GetByName(benchmark::State& state) {
  Load();
  bkDBCollection* c = bkIDatabase::GetCollection("bench", "c199");
  const std::vector<std::string> names = Lookups();
  int64_t n = 0;
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(c->GetInt32FromArray(name.c_str(), 0));
    n += int64_t(names.size());
  }
  state.SetItemsProcessed(n);
  bkIDatabase::DestroyCollection(c);
}
BENCHMARK(BM_GetByName);

void BM_GetByKey(benchmark::State& state) {
  Load();
  bkDBCollection* c = bkIDatabase::GetCollection("bench", "c199");
  std::vector<Attrib::Key> keys;
  for (const std::string& name : Lookups()) keys.push_back(bkIDatabase::GetKey(name.c_str()));
  int64_t n = 0;
  for (auto _ : state) {
    for (Attrib::Key k : keys) benchmark::DoNotOptimize(c->GetInt32FromArray(k, 0));
    n += int64_t(keys.size());
  }
  state.SetItemsProcessed(n);
  bkIDatabase::DestroyCollection(c);
}
BENCHMARK(BM_GetByKey);

// Open, read one value, close: what most of the game's readers do.
void BM_OpenReadCloseByName(benchmark::State& state) {
  Load();
  int i = 0;
  int64_t n = 0;
  std::vector<std::string> names;
  for (int c = 0; c < kCollections; ++c) names.push_back(Name("c", c));
  for (auto _ : state) {
    bkDBCollection* c = bkIDatabase::GetCollection("bench", names[i].c_str());
    benchmark::DoNotOptimize(c->GetInt32FromArray("value_3", 0));
    bkIDatabase::DestroyCollection(c);
    i = (i + 1) % kCollections;
    ++n;
  }
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_OpenReadCloseByName);

void BM_OpenReadCloseByKey(benchmark::State& state) {
  Load();
  const Attrib::Key cls = bkIDatabase::GetKey("bench"), value = bkIDatabase::GetKey("value_3");
  std::vector<Attrib::Key> keys;
  for (int c = 0; c < kCollections; ++c) keys.push_back(bkIDatabase::GetKey(Name("c", c).c_str()));
  int i = 0;
  int64_t n = 0;
  for (auto _ : state) {
    bkDBCollection* c = bkIDatabase::GetCollection(cls, keys[i]);
    benchmark::DoNotOptimize(c->GetInt32FromArray(value, 0));
    bkIDatabase::DestroyCollection(c);
    i = (i + 1) % kCollections;
    ++n;
  }
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_OpenReadCloseByKey);

}  // namespace
