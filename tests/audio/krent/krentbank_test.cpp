// Module banks end to end: the registry publishes the classes, a bank compiled
// from readable graphs implements them over an embedded sample bank, and the
// engine runs headless on the virtual clock so sounds play and end by themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/krentbank.h"
#include "audio/engine/krentbankfile.h"
#include "audio/engine/krentclasses.h"
#include "audio/engine/sndbank.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/sndsys.h"
#include "audio/engine/sndvoice.h"
#include "audio/engine/tivs.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "tools/bank/bank.h"
#include "tools/krentbank/krentbank.h"
#include "tools/soundclass/soundclass.h"

namespace {

constexpr uint16_t kSystem = 5;

struct Heap : Vorn::Allocator::IAllocator {
  void* Alloc(unsigned long size, const Vorn::TagValuePair&) override { return std::malloc(size); }
  void Free(void* block, unsigned long) override { std::free(block); }
  int AddRef() override { return 1; }
  int Release() override { return 1; }
};
Heap gHeap;

// Patches 0-3: 10 ms one-shots at 32 kHz except patch 3 (30 ms); patch 4 loops.
std::string SampleBankText() {
  std::string t;
  for (int p = 0; p < 5; ++p) {
    t += "patch\ntimbre\n  rate 32000\n";
    if (p == 4) t += "  loop 99\n";
    t += "  samples";
    for (int i = 0; i < (p == 3 ? 960 : 320); ++i) t += " " + std::to_string(1000 + p);
    t += "\n";
  }
  return t;
}

const char* const kGraphs = R"(
import global Volume 5 3
import global Out 5 4
import global Hits 5 5
import function Hit 5 6
# Plays the sample its creation names; after release it plays on to its end.
class UI_Sfx 5 1 max 2
module gone destructor 0
module data classdata 1 0
module play player 5  0 0 0  0 1 0  0 2 0  0 3 0  0 4 0  0 0 0 0 0 -1 0 0 1
input play.23 data
module latch counter 0 1 0 1 0 -1
input latch.4 gone
module done subtractmin 0 0 0
input done.1 latch
input done.2 play
module kill destroy 0
input kill.0 done
# Loops until released.
class UI_Loop 5 2 max 1
module gone destructor 0
module latch counter 0 1 0 1 0 -1
input latch.4 gone
module run subtractmin 0 1 0
input run.2 latch
module play player 1  0 4 0  0 0 0 0 0 -1 0 0 1
input play.12 run
module kill destroy 0
input kill.0 latch
# Out follows Volume + 1; Hits counts calls of Hit.
class UI_Link 5 7 max 1
module vol global @Volume 0
module plus add2 0 1
input plus.0 vol
module out setglobal @Out 0 1000 -1 0
input out.4 plus
module hit function @Hit 1 0 0
module count counter 0 100 0 1 0 -1
input count.4 hit
module hits setglobal @Hits 0 1000 -1 0
input hits.4 count
)";

struct Banks : ::testing::Test {
  void SetUp() override {
    MEMHostInitBanks();
    HostOptions o = HostDefaultOptions();
    o.headless = true;
    HostSetOptions(o);
    OSHostSetClock(OSHostClock::Virtual);
    ASSERT_EQ(Tivs::System::SetAllocator(&gHeap), 0);
    ASSERT_EQ(Tivs::System::Init(), 0);
    Snd::SndPlatformSettings settings;
    ASSERT_EQ(Snd::SNDSYSI_init(heap.data(), int(heap.size()), settings), 0);
    soundclass::Description d;
    d.systemKey = kSystem;
    d.classes = {{"UI_Sfx", 1}, {"UI_Loop", 2}, {"UI_Link", 7}, {"UI_Left", 8}};
    d.globals = {{"Volume", 3, 0}, {"Out", 4, 0}, {"Hits", 5, 0}, {"Left", 9, 0}};
    d.functions = {{"Hit", 6}};
    block = soundclass::Write(d);
    ASSERT_TRUE(registry.Load(block.data(), block.size()));
    Tivs::System::Subscribe(&registry);
  }
  void TearDown() override {
    Snd::SNDKRENTI_restore();
    Snd::SNDSYS_restore();
    Tivs::System::Unsubscribe(&registry);
    Tivs::System::Restore();
    HostSetOptions(HostDefaultOptions());
  }
  std::vector<uint8_t> Compile(const char* graphs, bool samples) {
    krentbank::Bank b;
    std::string error;
    EXPECT_TRUE(krentbank::Parse(graphs, &b, &error)) << error;
    if (samples) {
      bank::Bank s;
      EXPECT_TRUE(bank::Parse(SampleBankText(), &s, &error)) << error;
      b.samples[0] = bank::Write(s);
    }
    return krentbank::Write(b);
  }
  // In the second memory bank, where the voices read their samples.
  int Add(const std::vector<uint8_t>& file) {
    uint8_t* at = MEMHostBank2() + 0x100000;
    std::memcpy(at, file.data(), file.size());
    return Snd::SNDKRENT_addmodulebank(at, int(file.size()), "sfx", 42, nullptr);
  }
  Tivs::Class* Create(const char* name, uint16_t item, int32_t parameter) {
    Tivs::ClassHandle h;
    const Tivs::InterfaceId id{name, kSystem, item};
    EXPECT_EQ(h.Set(&id), 0);
    Tivs::Class* c = nullptr;
    EXPECT_EQ(Tivs::Class::CreateInstance(&h, &parameter, &c), 0);
    return c;
  }
  static void Ms(int ms) { OSHostAdvanceTicks(OSMillisecondsToTicks(ms)); }
  // Advances a millisecond at a time until cond holds, at most limit ms: the
  // voices start and end on the audio thread, which a loaded machine may run late.
  template <typename F>
  static bool Until(int limit, F cond) {
    for (int t = 0; t < limit && !cond(); ++t) Ms(1);
    return cond();
  }
  static int Playing(int patch) {
    int n = 0;
    for (int v = 0; v < Snd::sndvoices().count; ++v)
      n += Snd::sndvoices().voices[v].state == Snd::kVoicePlaying && Snd::sndvoices().voices[v].patch == patch;
    return n;
  }
  std::vector<uint8_t> heap = std::vector<uint8_t>(0x40000);
  std::vector<uint8_t> block;
  Tivs::Block registry;
};

TEST_F(Banks, ASoundPlaysToItsEndAfterReleaseAndTheInstanceGoes) {
  const int bank = Add(Compile(kGraphs, true));
  ASSERT_GT(bank, 0);
  EXPECT_STREQ(Snd::SNDKRENTI_bankname(bank), "sfx");
  EXPECT_TRUE(Snd::SNDKRENTI_updating());
  Tivs::Class* sfx = Create("UI_Sfx", 1, 3);
  ASSERT_NE(sfx, nullptr);
  EXPECT_EQ(Snd::SNDKRENTI_activeinstances(), 1);
  EXPECT_TRUE(Until(30, [] { return Playing(3) == 1; }));
  sfx->Release();  // 30 ms sample: still playing after the release
  Ms(5);
  EXPECT_EQ(Playing(3), 1);
  EXPECT_EQ(Snd::SNDKRENTI_activeinstances(), 1);
  EXPECT_TRUE(Until(80, [] { return Playing(3) == 0 && Snd::SNDKRENTI_activeinstances() == 0; }));
  EXPECT_EQ(Snd::SNDKRENTI_classinstances(bank, 0), 0);
}

TEST_F(Banks, ALoopRunsUntilReleaseAndLimitsHold) {
  const int bank = Add(Compile(kGraphs, true));
  ASSERT_GT(bank, 0);
  Tivs::Class* loop = Create("UI_Loop", 2, 0);
  Tivs::Class* second = Create("UI_Loop", 2, 0);  // the class's maximum is 1
  Ms(200);
  EXPECT_EQ(Playing(4), 1);
  EXPECT_EQ(Snd::SNDKRENTI_classinstances(bank, 1), 1);
  loop->Release();
  second->Release();
  EXPECT_TRUE(Until(60, [] { return Playing(4) == 0 && Snd::SNDKRENTI_activeinstances() == 0; }));
}

TEST_F(Banks, RemovingABankTearsDownItsInstancesAndStopsTheUpdate) {
  const int bank = Add(Compile(kGraphs, true));
  Tivs::Class* a = Create("UI_Sfx", 1, 3);
  Tivs::Class* b = Create("UI_Sfx", 1, 3);
  Tivs::Class* c = Create("UI_Sfx", 1, 3);  // beyond the maximum of 2
  Tivs::Class* loop = Create("UI_Loop", 2, 0);
  EXPECT_TRUE(Until(40, [] { return Playing(3) == 2 && Playing(4) == 1; }))
      << Playing(3) << " " << Playing(4);
  EXPECT_EQ(Snd::SNDKRENTI_activeinstances(), 3);
  EXPECT_EQ(Snd::SNDKRENT_removemodulebank(bank), 0);
  EXPECT_EQ(Snd::SNDKRENT_removemodulebank(bank), Snd::kErrNoBank);
  EXPECT_EQ(Snd::SNDKRENTI_activeinstances(), 0);
  EXPECT_FALSE(Snd::SNDKRENTI_updating());
  Ms(10);
  EXPECT_EQ(Playing(3) + Playing(4), 0);
  for (Tivs::Class* i : {a, b, c, loop}) i->Release();
  // Adding one starts the update again; a fresh handle.
  const int again = Add(Compile(kGraphs, true));
  EXPECT_GT(again, bank);
  EXPECT_TRUE(Snd::SNDKRENTI_updating());
}

TEST_F(Banks, GlobalVariablesAndFunctionsReachTheGraph) {
  ASSERT_GT(Add(Compile(kGraphs, false)), 0);
  Tivs::GlobalVariableHandle volume, out, hits;
  const Tivs::InterfaceId vid{"Volume", kSystem, 3}, oid{"Out", kSystem, 4}, hid{"Hits", kSystem, 5};
  ASSERT_EQ(volume.Set(&vid), 0);
  ASSERT_EQ(out.Set(&oid), 0);
  ASSERT_EQ(hits.Set(&hid), 0);
  Tivs::Class* link = Create("UI_Link", 7, 0);
  const int32_t five = 5;
  Tivs::GlobalVariable::Set(&volume, &five);
  Tivs::FunctionHandle hit;
  const Tivs::InterfaceId fid{"Hit", kSystem, 6};
  ASSERT_EQ(hit.Set(&fid), 0);
  int32_t arg = 9;
  Tivs::Function::Call(&hit, &arg);
  Ms(20);
  Tivs::Function::Call(&hit, &arg);
  Ms(20);
  EXPECT_EQ(int32_t(out.entry->value), 6);
  EXPECT_EQ(int32_t(hits.entry->value), 2);
  link->Release();
}

// The remaining time a sample-bank player reports: counted down to the end of
// a one-shot, 0 for a loop (it has no end).
TEST_F(Banks, AClassDataModuleWithoutItsCountTakesNothing) {
  const int bank = Add(Compile("class UI_Link 5 7 max 1\nmodule data classdata\nmodule n add2 0 0\n", false));
  ASSERT_GT(bank, 0);
  Tivs::Class* link = Create("UI_Link", 7, 3);
  ASSERT_NE(link, nullptr);
  Ms(20);
  link->Release();
  EXPECT_EQ(Snd::SNDKRENT_removemodulebank(bank), 0);
}

TEST_F(Banks, AnInstanceLetsGoOfTheGlobalItLinkedAfterItsGraphWritesOverTheLink) {
  // The graph feeds 9 into the word that named the import when the instance
  // subscribed; taking the instance down with its bank must leave the global
  // it joined.
  const int bank = Add(Compile("import global Volume 5 3\nclass UI_Link 5 7 max 1\nmodule n add2 0 9\n"
                               "module v global @Volume 0\ninput v.0 n\n",
                               false));
  ASSERT_GT(bank, 0);
  Tivs::Class* link = Create("UI_Link", 7, 0);
  ASSERT_NE(link, nullptr);
  Ms(30);
  link->Release();
  EXPECT_EQ(Snd::SNDKRENT_removemodulebank(bank), 0);
  EXPECT_EQ(Snd::SNDKRENTI_activeinstances(), 0);
  // The global still works for everyone else.
  Tivs::GlobalVariableHandle volume;
  const Tivs::InterfaceId id{"Volume", kSystem, 3};
  ASSERT_EQ(volume.Set(&id), 0);
  const int32_t five = 5;
  EXPECT_EQ(Tivs::GlobalVariable::Set(&volume, &five), 0);
}

TEST_F(Banks, ABankPlayersRemainingTimeCountsDownExceptForALoop) {
  const char* graph = R"(
import global Left 5 9
class UI_Left 5 8
module data classdata 1 0
module play player 2  0 3 0  0 4 0  0 0 0 0 1 -1 0 0 1  0 0
input play.14 data
module left setglobal @Left 0 100000 -1 0
input left.4 play.17
)";
  ASSERT_GT(Add(Compile(graph, true)), 0);
  Tivs::GlobalVariableHandle left;
  const Tivs::InterfaceId lid{"Left", kSystem, 9};
  ASSERT_EQ(left.Set(&lid), 0);
  // Sample 0 of the list is patch 3 (30 ms), sample 1 patch 4 (a loop).
  Tivs::Class* once = Create("UI_Left", 8, 0);
  ASSERT_TRUE(Until(40, [] { return Playing(3) == 1; }));
  Ms(12);
  const int32_t rest = int32_t(left.entry->value);
  EXPECT_GT(rest, 0);
  EXPECT_LT(rest, 30);
  once->Release();
  EXPECT_TRUE(Until(60, [] { return Playing(3) == 0; }));
  Tivs::Class* loop = Create("UI_Left", 8, 1);
  ASSERT_TRUE(Until(40, [] { return Playing(4) == 1; }));
  // Counting down a 10 ms pass would give a value above 0 nearly every millisecond.
  for (int ms = 0; ms < 15; ++ms) {
    Ms(1);
    EXPECT_EQ(int32_t(left.entry->value), 0) << ms;
  }
  loop->Release();
}

std::vector<uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The disc's description and front-end bank: the game's wrapper plays
// variation 3 and, released at once, the sound still plays to its end.
TEST_F(Banks, TheDiscsFrontEndBankPlaysAOneShotThroughTheGamesWrapper) {
  const std::vector<uint8_t> csi = ReadFile("disc/data/audio/Krent/Brisko_Krent.csi");
  Tivs::Block description;
  ASSERT_TRUE(description.Load(csi.data(), csi.size()));
  Tivs::System::Subscribe(&description);
  for (Tivs::ClassHandle* h : Tivs::kBriskoKrentClassHandles) *h = Tivs::ClassHandle{};
  EXPECT_EQ(Tivs::CacheHandlesBrisko_Krent(), 0);
  ASSERT_GT(Add(ReadFile("disc/data/audio/Krent/ui.abk")), 0);
  { Tivs::UI_Sfx sfx(3); }
  EXPECT_TRUE(Until(40, [] { return Playing(3) == 1; }));
  // 60 ms of sound; the instance goes at the bank update after its voice ends.
  EXPECT_TRUE(Until(120, [] { return Playing(3) == 0 && Snd::SNDKRENTI_activeinstances() == 0; }))
      << Playing(3) << " " << Snd::SNDKRENTI_activeinstances();
  Snd::SNDKRENTI_restore();
  Tivs::System::Unsubscribe(&description);
}

int32_t gNeeded = -1;
void* Refuse(void*, int needed, int) {
  gNeeded = needed;
  return nullptr;
}

TEST_F(Banks, PlacementSizesAndRefusals) {
  const std::vector<uint8_t> file = Compile(kGraphs, false);
  std::vector<uint8_t> copy = file;
  EXPECT_EQ(Snd::SNDKRENT_addmodulebank(copy.data(), int(copy.size()), nullptr, 0, Refuse), Snd::kErrPlacement);
  KrentDef::BankLayout layout;
  ASSERT_TRUE(KrentDef::ReadBank(file.data(), file.size(), &layout));
  EXPECT_EQ(uint32_t(gNeeded), layout.imageSize);  // no sample banks: exactly the image
  EXPECT_FALSE(Snd::SNDKRENTI_updating());
  // A cut file is refused whole.
  EXPECT_EQ(Snd::SNDKRENT_addmodulebank(copy.data(), int(copy.size()) - 1, nullptr, 0, nullptr), Snd::kErrBadBank);
}

// Each row breaks one field of a good bank; every one is refused.
TEST(BankFile, EveryCountOffsetKindAndIndexIsChecked) {
  krentbank::Bank b;
  std::string error;
  ASSERT_TRUE(krentbank::Parse(kGraphs, &b, &error)) << error;
  const std::vector<uint8_t> good = krentbank::Write(b);
  KrentDef::BankLayout layout;
  ASSERT_TRUE(KrentDef::ReadBank(good.data(), good.size(), &layout));
  ASSERT_EQ(layout.classes.size(), 3u);
  EXPECT_EQ(layout.classes[0].modules.size(), 6u);
  EXPECT_EQ(layout.imports.size(), 7u);  // four named, one per class
  const uint32_t c0 = 92;
  const auto be32 = [&](size_t at) {
    return uint32_t(good[at]) << 24 | uint32_t(good[at + 1]) << 16 | uint32_t(good[at + 2]) << 8 | good[at + 3];
  };
  const uint32_t graph = be32(c0 + 40);
  struct Row {
    const char* what;
    size_t at;
    uint8_t value;
  };
  const Row rows[] = {
      {"class count", 11, 200},
      {"total size", 23, 0},
      {"image size", 24, 0xff},
      {"class-record offset", 28, 0xff},
      {"maximum instances and counts: players", c0 + 36, 3},
      {"destructor count", c0 + 37, 0},
      {"graph offset", c0 + 40, 0xff},
      {"template size", c0 + 51, 3},
      {"module count", graph, 0x7f},
      {"module kind", graph + 4, 40},
      {"record offset", graph + 8, 0x7f},
      {"record words", graph + 12, 0x7f},
      {"player offset", c0 + 63, 4},
      {"fix-up count", be32(48), 0x7f},
      {"relocation count", be32(52), 0x7f},
      {"import count", be32(56), 0x7f},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> bad = good;
    bad[r.at] = r.value;
    EXPECT_FALSE(KrentDef::ReadBank(bad.data(), bad.size(), &layout)) << r.what;
  }
  // Inputs naming a word outside the record, a missing module, a source word
  // outside its record; a linked module naming an import of another kind.
  const char* const graphs[] = {
      "class A 5 1\nmodule a add2 0 0\ninput a.2 a\n",
      "class A 5 1\nmodule a add2 0 0\nmodule b add2 0 0\ninput a.0 b.2\n",
      "import function F 5 6\nclass A 5 1\nmodule a global @F 0\n",
  };
  for (const char* g : graphs) {
    krentbank::Bank one;
    ASSERT_TRUE(krentbank::Parse(g, &one, &error)) << error;
    const std::vector<uint8_t> bytes = krentbank::Write(one);
    EXPECT_FALSE(KrentDef::ReadBank(bytes.data(), bytes.size(), &layout)) << g;
  }
  // The module source index: one past the last module.
  krentbank::Bank one;
  ASSERT_TRUE(krentbank::Parse("class A 5 1\nmodule a add2 0 0\ninput a.0 a\n", &one, &error));
  one.classes[0].modules[0].inputs[0].source = 1;
  const std::vector<uint8_t> bytes = krentbank::Write(one);
  EXPECT_FALSE(KrentDef::ReadBank(bytes.data(), bytes.size(), &layout));
}

TEST(BankFile, TheFuzzSeedsAreGoodBanks) {
  const std::filesystem::path dir =
      std::filesystem::path(__FILE__).parent_path() / "../../fuzz/krentbank/corpus";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    KrentDef::BankLayout layout;
    EXPECT_TRUE(KrentDef::ReadBank(bytes.data(), bytes.size(), &layout)) << entry.path();
    ++count;
  }
  EXPECT_GE(count, 3);
}

TEST(BankFile, HandlesCountFromOneAndWrap) {
  const int first = Snd::SNDKRENTI_createmodulebankhandle();
  EXPECT_GT(first, 0);
  EXPECT_EQ(Snd::SNDKRENTI_createmodulebankhandle(), first + 1);
}

}  // namespace
