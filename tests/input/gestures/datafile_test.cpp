/*
 * Checks the binary gesture file from both sides: images built byte by byte go into the reader,
 * and definitions parsed from text go through the writer and back. The layout is a head, a machine
 * count, a sequence count and then typed records, with the machines first. Loaded definitions land
 * in the singleton managers, which the fixture's helpers look into. Round trips shut the system
 * down and initialize it again before loading, so what they check can come from the file alone.
 */
#include <cstring>

#include "tests/input/gestures/zembatest.h"

namespace {

using namespace zembatest;

// Builds file images byte by byte, big-endian.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // High byte first: 0x1234 is stored as 12 34, and U32 builds on the same order.
  Bytes& U16(uint16_t v) { return U8(uint8_t(v >> 8)).U8(uint8_t(v)); }
  Bytes& U32(uint32_t v) { return U16(uint16_t(v >> 16)).U16(uint16_t(v)); }
  // Stores the float's bit pattern, copied with memcpy because reading it through a uint32_t
  // pointer would break the aliasing rules. 1.0f becomes 3f 80 00 00.
  Bytes& F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return U32(u);
  }
  // A four-byte length and then the characters, with no terminator: a 70-character name takes 74
  // bytes.
  Bytes& Str(const std::string& s) {
    U32(uint32_t(s.size()));
    for (char c : s) U8(uint8_t(c));
    return *this;
  }
  Bytes& Vec(float x, float y, float z) { return F32(x).F32(y).F32(z); }
  // Version 1 and a nonzero validity word; the reader refuses version 2 and a validity of 0.
  Bytes& Head() { return U8(1).U32(0x12345678); }
  // An at-rest transition: type 4, device, expected, pass, fail.
  Bytes& AtRest(uint16_t device, uint8_t expected = 1) { return U32(4).U16(device).U8(expected).U8(1).U8(0); }
};

// The helpers return pointers and counts straight from the managers, so fetch them again after a
// Shutdown or another load.
class ZembaDataFile : public ZembaTest {
 protected:
  bool Load(const Bytes& b) { return LoadFromImage(b.b.data(), uint32_t(b.b.size())); }
  static SequenceDefinition* Seq(int i) { return SequenceDefinitionManager::Peek()->GetDefinition(i); }
  static MachineDefinition* Mach(int i) { return MachineDefinitionManager::Peek()->GetDefinition(i); }
  static uint32_t Machines() { return MachineDefinitionManager::Peek()->definitions.size(); }
  static uint32_t Sequences() { return SequenceDefinitionManager::Peek()->definitions.size(); }
};

TEST_F(ZembaDataFile, HeadAndTwoEmptyCountsDefineNothing) {
  EXPECT_TRUE(Load(Bytes().Head().U32(0).U32(0)));
  EXPECT_EQ(Machines(), 0u);
  EXPECT_EQ(Sequences(), 0u);
}

TEST_F(ZembaDataFile, LongNamesKeepSixtyThreeBytesAndTheNextFieldStillReads) {
  const std::string name70(70, 'm'), seq70(70, 's'), cb70(70, 'c');
  Bytes b;
  // One machine: type 0, name, entry count, then the entry's sequence and callback names. One
  // sequence follows: type 1, name, slot count and its record. If the reader left the seven bytes
  // past the 63rd unread, the next count would be taken from them.
  b.Head().U32(1).U32(0).Str(name70).U32(1).Str(seq70).Str(cb70);
  b.U32(1).U32(1).Str(seq70).U32(1).AtRest(1);
  ASSERT_TRUE(Load(b));
  EXPECT_EQ(std::string(Mach(0)->name), name70.substr(0, 63));
  EXPECT_EQ(std::string(Mach(0)->entries[0].sequenceName), seq70.substr(0, 63));
  EXPECT_EQ(std::string(Mach(0)->entries[0].callbackName), cb70.substr(0, 63));
  ASSERT_EQ(Seq(0)->GetTransitionCount(), 1u);
  EXPECT_EQ(Seq(0)->GetTransition(0)->GetDevice(), 1);
}

TEST_F(ZembaDataFile, DualTransitionHoldsItsChildrenInsideAndTheirSlotsFollow) {
  Define(
      "sequence S\n"
      "  dual repeat1=1\n"
      "  child peak device=remote dir=1,0,0 min=20 max=300 angle=30\n"
      "  child atrest device=nunchuk\n");
  std::vector<uint8_t> file;
  ASSERT_TRUE(GestureTool::WriteGestureFile(file, 0x11223344));
  // Head 5, machine count 4, sequence count 4, its type 4, name 4 + 1, slot
  // count 4; then the dual's type, each child's type and fields, two flags.
  const size_t peakFields = 2 + 12 + 4 + 4 + 4 + 3 + 12;
  const size_t atRestFields = 2 + 3;
  // 26 bytes come before the dual's record, which takes 4 + 45 + 9 + 2 = 60, so the file has 86.
  const size_t expected = 5 + 4 + 4 + 4 + 5 + 4 + (4 + (4 + peakFields) + (4 + atRestFields) + 2);
  ASSERT_EQ(file.size(), expected);
  // Counts are big-endian, so a small value sits in the last of its four bytes. The slot count is
  // 3, for the dual and both children, although a single top-level record follows.
  EXPECT_EQ(file[5 + 4 + 4 + 4 + 5 + 3], 3);   // the slot count
  EXPECT_EQ(file[5 + 4 + 4 + 4 + 5 + 4 + 3], 7);  // one type-7 record
  EXPECT_EQ(file[5 + 4 + 4 + 4 + 5 + 4 + 4 + 3], 2);  // its first child's type
  EXPECT_EQ(file[file.size() - 2], 1);  // first may repeat
  Shutdown();
  Initialize(&platform_);
  ASSERT_TRUE(LoadFromImage(file.data(), uint32_t(file.size())));
  SequenceDefinition* s = Seq(0);
  ASSERT_EQ(s->GetTransitionCount(), 3u);
  // Children are not copies: the dual points at the transitions in the slots right after its own.
  EXPECT_EQ(s->GetTransition(0)->GetChild(0), s->GetTransition(1));
  EXPECT_EQ(s->GetTransition(2)->GetRunTimeType(), FACTORY_ACCELEROMETER_AT_REST);
  const auto* peak = static_cast<const MagnitudePeak*>(s->GetTransition(1));
  EXPECT_EQ(peak->maxAngle, 30.0f);
  EXPECT_EQ(peak->direction.length, 1.0f);  // computed on load
}

TEST_F(ZembaDataFile, BooleanTwoIsFalseExceptInTheDualFlagsAndDeviceFFFFIsMinusOne) {
  Bytes b;
  b.Head().U32(0).U32(1).U32(1).Str("S").U32(3);
  // In order: the dual's type, a child with device 0xffff and expected 2, a child on device 2,
  // then the dual's flags 2 and 0. The same byte 2 reads as false in the child and as true in the
  // flag.
  b.U32(7).U32(4).U16(0xffff).U8(2).U8(1).U8(0).U32(4).U16(2).U8(1).U8(1).U8(0).U8(2).U8(0);
  ASSERT_TRUE(Load(b));
  const auto* dual = static_cast<const DualDeviceTransition*>(Seq(0)->GetTransition(0));
  const auto* first = static_cast<const AccelerometerAtRest*>(Seq(0)->GetTransition(1));
  EXPECT_EQ(first->device, -1);
  EXPECT_FALSE(first->state.expected);
  EXPECT_TRUE(dual->firstMayRepeat);
  EXPECT_FALSE(dual->secondMayRepeat);
}

TEST_F(ZembaDataFile, TheWriterAndReaderAgreeOnTheTestDiscText) {
  std::string text;
  ASSERT_TRUE(GestureTool::ReadFile(std::string(BRISKO_SOURCE_DIR) + "/tests/disc/zemba/zemba.txt", text));
  Define(text);
  std::vector<uint8_t> first;
  ASSERT_TRUE(GestureTool::WriteGestureFile(first));
  const std::string dumped = GestureTool::DumpGestureText();
  Shutdown();
  Initialize(&platform_);
  ASSERT_TRUE(LoadFromImage(first.data(), uint32_t(first.size())));
  // Equal text shows that the reader restored what the dump prints; equal bytes below show that
  // writing the loaded definitions again loses nothing.
  EXPECT_EQ(GestureTool::DumpGestureText(), dumped);
  std::vector<uint8_t> second;
  ASSERT_TRUE(GestureTool::WriteGestureFile(second));
  EXPECT_EQ(first, second);
  EXPECT_TRUE(MachineManager::Peek()->GetMachine(0)->IsMachineDefinitionAttached());
}

// Every bad file is refused whole: nothing stays defined and no machine is attached.
TEST_F(ZembaDataFile, BadFilesAreRefusedAndLeaveNoDefinitions) {
  // Ends where the sequence count belongs, so it is a bad file by itself and a base for other
  // cases. Its machine has been read by the time the fault is met, which is what makes the check
  // for zero machines count.
  const auto good = [] {
    Bytes b;
    b.Head().U32(1).U32(0).Str("DEFAULT_MACHINE").U32(1).Str("S").Str("C");
    return b;
  };
  struct Case {
    const char* why;
    Bytes bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"version 2", Bytes().U8(2).U32(1).U32(0).U32(0)});
  cases.push_back({"validity 0", Bytes().U8(1).U32(0).U32(0).U32(0)});
  cases.push_back({"empty", Bytes()});
  cases.push_back({"truncated head", Bytes().U8(1).U16(1)});
  cases.push_back({"no sequence count", good()});
  {
    Bytes b = good();
    b.U32(0xffffffffu);
    cases.push_back({"sequence count past the file", b});
  }
  cases.push_back({"machine count past the file", Bytes().Head().U32(0x40000000).U32(0)});
  cases.push_back({"entry count past the file", Bytes().Head().U32(1).U32(0).Str("M").U32(1000).U32(0)});
  cases.push_back({"name length past the file", Bytes().Head().U32(1).U32(0).U32(0x7fffffff)});
  cases.push_back({"a sequence in a machine slot", Bytes().Head().U32(1).U32(1).Str("M").U32(0).U32(0)});
  {
    Bytes b = good();
    b.U32(1).U32(1).Str("S").U32(1).U32(12).U16(1).U8(1).U8(1).U8(0);
    cases.push_back({"unknown transition type", b});
  }
  {
    Bytes b = good();
    b.U32(1).U32(1).Str("S").U32(1).U32(1).Str("T").U32(0);
    cases.push_back({"a sequence in a transition slot", b});
  }
  {
    Bytes b = good();
    // All the bytes are present, but a dual with two children needs three slots and the sequence
    // declares two.
    b.U32(1).U32(1).Str("S").U32(2).U32(7).AtRest(1).AtRest(2).U8(0).U8(0);
    cases.push_back({"children past the slot count", b});
  }
  {
    Bytes b = good();
    b.U32(1).U32(1).Str("S").U32(3).U32(7).U32(2);
    cases.push_back({"a child cut short", b});
  }
  {
    Bytes b = good();
    b.U32(1).U32(1).Str("S").U32(20);
    // Each dual is the first child of the one before it, ten deep. Twenty slots are enough for ten
    // duals, so the slot count is not what stops the load.
    for (int i = 0; i < 10; ++i) b.U32(7);
    b.U32(0xffffffffu).U32(0xffffffffu);
    for (int i = 0; i < 10; ++i) b.U8(0).U8(0).U32(0xffffffffu);
    cases.push_back({"duals nested too deep", b});
  }
  // The cases run without a reset between them, so anything left by one would also show up in the
  // next.
  for (const Case& c : cases) {
    EXPECT_FALSE(Load(c.bytes)) << c.why;
    EXPECT_EQ(Machines(), 0u) << c.why;
    EXPECT_EQ(Sequences(), 0u) << c.why;
    EXPECT_FALSE(MachineManager::Peek()->GetMachine(0)->IsMachineDefinitionAttached()) << c.why;
  }
}

TEST_F(ZembaDataFile, LoadsFromTheHostFileThroughThePlatform) {
  Define("machine DEFAULT_MACHINE\n  on A B\nsequence A\n  atrest\n");
  std::vector<uint8_t> file;
  ASSERT_TRUE(GestureTool::WriteGestureFile(file));
  const std::string path = ::testing::TempDir() + "zemba_roundtrip.gsm";
  ASSERT_TRUE(GestureTool::WriteFile(path, file));
  Shutdown();
  Initialize(&platform_);
  EXPECT_TRUE(LoadFromFiles(path.c_str()));
  EXPECT_EQ(Sequences(), 1u);
  // A path that cannot be opened makes the load return false.
  EXPECT_FALSE(LoadFromFiles("/nonexistent/zemba.gsm"));
}

}  // namespace
