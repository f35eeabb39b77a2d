/*
 * Tests how sound banks are read, checked and registered, and how the sounds of one play are
 * grouped. A bank image is a byte vector: a header, a table of patch offsets, and patches made of
 * timbres whose settings are tagged values. The tests go from the tag reader up to the timbre
 * parser, the check of a whole image and the table of bank slots, using hand-written bytes as well
 * as images built from text by the bank tool. The speaker setup, the slot table, the user-data
 * clients and the voices are global state, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndspeakers.h"
#include "audio/engine/snduserdata.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndvoice.h"
#include "tools/bank/bank.h"

namespace {

using Snd::BANKVER5;

// Views the bytes in place without copying. The pointer is good only while the vector lives and is
// not resized.
const BANKVER5* AsBank(const std::vector<uint8_t>& bytes) {
  return reinterpret_cast<const BANKVER5*>(bytes.data());
}

TEST(PlayOptions, DefaultsLeaveTheCarriedFieldsAlone) {
  Snd::SNDPLAYOPTS o;
  // The fill pattern makes untouched fields recognisable: the three spare fields must still hold
  // 0xAB bytes after the defaults are set.
  std::memset(&o, 0xAB, sizeof o);
  EXPECT_EQ(Snd::SNDplaysetdef(&o), 0);
  EXPECT_EQ(o.volume, 127);
  EXPECT_EQ(o.controller, 64);
  EXPECT_EQ(o.note, 60);
  EXPECT_EQ(o.velocity, 127);
  EXPECT_EQ(o.dryLevel, 127);
  EXPECT_EQ(o.effectSend, 0);
  EXPECT_EQ(o.azimuth, 0);
  EXPECT_EQ(o.azimuthOffset, 0);
  EXPECT_EQ(o.pitchMultiplier, 4096);
  EXPECT_EQ(o.timeMultiplier, 4096);
  EXPECT_EQ(o.multiplier3, 4096);
  EXPECT_EQ(o.lowPass, 65535);
  EXPECT_EQ(o.highPass, 0);
  EXPECT_EQ(o.spare0, 0xAB);
  EXPECT_EQ(o.spare1, 0xAB);
  EXPECT_EQ(o.spare2, 0xABAB);
}

TEST(PlayOptions, TimeMultiplierIsClampedToHalfAndDoubleSpeed) {
  // 4096 is normal speed, so the limits are 2048 and 8192. Both limits themselves pass unchanged.
  const struct { uint16_t in, out; } cases[] = {{10000, 8192}, {1000, 2048}, {4096, 4096},
                                                 {2048, 2048}, {8192, 8192}};
  for (const auto& c : cases) {
    Snd::SNDPLAYOPTS o;
    Snd::SNDplaysetdef(&o);
    o.timeMultiplier = c.in;
    Snd::SNDI_checkplayopts(&o);
    EXPECT_EQ(o.timeMultiplier, c.out) << c.in;
  }
}

TEST(TagList, BigEndianValuesAreSignExtendedBelowFourBytes) {
  // Values are joined high byte first and the top bit of the first byte is the sign: FF FE is -2,
  // and 80 00 00 is -8388608. Four bytes already fill the result.
  const struct { std::vector<uint8_t> bytes; int32_t value; } cases[] = {
      {{0x7F}, 127},
      {{0xFF}, -1},
      {{0xFF, 0xFE}, -2},
      {{0x80, 0x00, 0x00}, -8388608},
      {{0x12, 0x34, 0x56, 0x78}, 0x12345678},
      {{0xFF, 0xFF, 0xFF, 0xFF}, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Snd::SNDI_getb(c.bytes.data(), int(c.bytes.size())), c.value) << c.bytes.size();
}

TEST(TagList, PaddingBareTagsAndLongLengths) {
  // Padding, rate 24000, a bare tag, a two-byte value behind a 32-bit length, a
  // five-byte value kept as bytes, the end.
  const std::vector<uint8_t> list = {0xFC, 0xFC, 0x84, 0x02, 0x5D, 0xC0, 0xFD, 0x85, 0xFF, 0x00,
                                     0x00, 0x00, 0x02, 0xAB, 0xCD, 0x14, 0x05, 1,    2,    3,
                                     4,    5,    0xFF};
  // The reader holds the current position and the end; each call to SNDI_gettag moves the position
  // past one tag.
  Snd::SNDTAGINFO t{list.data(), list.data() + list.size()};
  // The two 0xFC padding bytes are skipped without being reported. 0x5DC0 is 24000.
  EXPECT_EQ(Snd::SNDI_gettag(&t), 0x84);
  EXPECT_EQ(t.number, 24000);
  EXPECT_EQ(Snd::SNDI_gettag(&t), 0xFD);
  EXPECT_EQ(t.length, 0u);
  // A length byte of 0xFF announces a four-byte length, here 00 00 00 02. The value ABCD has its
  // top bit set and so comes out negative, -21555.
  EXPECT_EQ(Snd::SNDI_gettag(&t), 0x85);
  EXPECT_EQ(t.length, 2u);
  EXPECT_EQ(t.number, 0xABCD - 0x10000);
  EXPECT_EQ(Snd::SNDI_gettag(&t), 0x14);
  EXPECT_EQ(t.length, 5u);
  // Values longer than four bytes are not turned into a number; value points at them inside the
  // list, here at byte 17.
  EXPECT_EQ(t.value, list.data() + 17);
  EXPECT_EQ(Snd::SNDI_gettag(&t), 0xFF);
  EXPECT_EQ(Snd::SNDI_gettag(&t), Snd::kTagOverrun);  // nothing after the end
}

TEST(TagList, ValuesThatRunOffTheListAreRefused) {
  const std::vector<std::vector<uint8_t>> lists = {
      {0x84},                          // no length byte
      {0x84, 0x05, 0x01},              // value shorter than its length
      {0x85, 0xFF, 0x00, 0x00},        // 32-bit length cut short
      {0x85, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},  // a huge length
  };
  for (const auto& list : lists) {
    // The end pointer is the sole limit the reader has. The last list claims 0xFFFFFFFF bytes with
    // a single one behind it.
    Snd::SNDTAGINFO t{list.data(), list.data() + list.size()};
    EXPECT_EQ(Snd::SNDI_gettag(&t), Snd::kTagOverrun) << list.size();
  }
}

// Two patch entries, the second empty; the first patch is one timbre with root
// note 72, volume 100, pitch -200 cents and a two-entry tremolo table at byte 51.
std::vector<uint8_t> SmallBank() {
  return {0, 0, 0, 0, 0, 0, 0x00, 0x02, 0, 0, 0, 53, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 8,               // patch 0 at 20 + 8 = 28
          0, 0, 0, 0,               // patch 1 empty
          'P', 'T', 0, 0,           // 28
          0x07, 0x01, 72,           // 32 root note
          0x0E, 0x01, 100,          // 35 volume
          0x10, 0x02, 0xFF, 0x38,   // 38 pitch -200
          0x1E, 0x01, 2,            // 42 tremolo length
          0x1D, 0x01, 4,            // 45 tremolo table at 47 + 4
          0xFF, 0xFC, 0xFC,         // 48 end, two spare bytes
          10, 0xF6};                // 51 the tremolo table
}

TEST(Bank, SmallBankParsesWithItsDefaults) {
  const std::vector<uint8_t> image = SmallBank();
  ASSERT_EQ(image.size(), 53u);
  ASSERT_TRUE(Snd::SNDI_bankcheck(AsBank(image), image.size()));
  EXPECT_EQ(Snd::SNDBANKI_patchcount(AsBank(image)), 2);
  EXPECT_EQ(Snd::SNDBANKI_headersize(AsBank(image)), 53u);
  const uint8_t* patch = Snd::SNDBANKI_getppatch(AsBank(image), 0);
  EXPECT_EQ(patch, image.data() + 28);
  // A table entry of 0 marks an empty patch. It gives null, just like an index outside the table,
  // so callers cannot tell the two apart.
  EXPECT_EQ(Snd::SNDBANKI_getppatch(AsBank(image), 1), nullptr);  // empty entry
  EXPECT_EQ(Snd::SNDBANKI_getppatch(AsBank(image), 2), nullptr);  // index equal to the count
  EXPECT_EQ(Snd::SNDBANKI_getppatch(AsBank(image), -1), nullptr);

  Snd::SNDIPATCHHEADER h;
  const uint8_t* end = image.data() + image.size();
  // The result 0 says that no further timbre follows in this patch.
  EXPECT_EQ(Snd::SNDI_parsetimbre(Snd::SNDI_firsttimbre(patch, end), image.data(), end, &h), 0);
  EXPECT_EQ(h.rootNote, 72);
  EXPECT_EQ(h.volume, 100);
  EXPECT_EQ(h.pitchCents, -200);
  EXPECT_EQ(h.tremoloLength, 2);
  ASSERT_EQ(h.tremolo, image.data() + 51);
  // Table entries are signed bytes: 0xF6 is -10.
  EXPECT_EQ(int8_t(h.tremolo[1]), -10);
  // next is the byte right after the end tag at 48, so the two spare bytes do not belong to the
  // timbre.
  EXPECT_EQ(h.next, image.data() + 49);
  // Absent tags take their defaults.
  EXPECT_EQ(h.maxNote, 127);
  EXPECT_EQ(h.maxVelocity, 127);
  EXPECT_EQ(h.pan, 64);
  EXPECT_EQ(h.voiceTag, -1);
  EXPECT_EQ(h.sampleRate, 24000);
  EXPECT_EQ(h.codec, 7);
  EXPECT_EQ(h.flags, 512);
  EXPECT_EQ(h.channels, 1);
  EXPECT_EQ(h.loopLength, -1);
  EXPECT_EQ(h.volumeCurve, nullptr);
  EXPECT_EQ(h.envCount, 1);
  int32_t duration = 0, level = 0;
  // With no envelope given there is one segment, holding level 127 for the longest duration an
  // int32_t can express.
  h.Segment(0, &duration, &level);
  EXPECT_EQ(duration, 0x7fffffff);
  EXPECT_EQ(level, 127);
  // present tells a value that was in the list from a default. A tag number the parser does not
  // know has no record at all.
  EXPECT_TRUE(h.Tag(0x07)->present);
  EXPECT_FALSE(h.Tag(0x0C)->present);
  EXPECT_EQ(h.Tag(0x50), nullptr);
}

// A two-channel timbre with its own azimuths 0x0100 and 0x0010 takes the
// layout's pair on top: on a stereo output the pair alone (fold-down), on four
// speakers the pair at 45 degrees plus its own.
TEST(Bank, ChannelAzimuthsTakeTheLayoutDefaults) {
  const std::vector<uint8_t> image = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 4, 'P', 'T', 0, 0, 0x82, 1, 2, 0x9C, 2, 0x01, 0x00,
                                      0x9D, 2, 0x00, 0x10, 0xFF};
  ASSERT_TRUE(Snd::SNDI_bankcheck(AsBank(image), image.size()));
  const uint8_t* end = image.data() + image.size();
  const uint8_t* timbre = Snd::SNDI_firsttimbre(Snd::SNDBANKI_getppatch(AsBank(image), 0), end);
  // The layout pair is added to the timbre's own angles: 0xE000 + 0x0100 = 0xE100 and 0x2000 +
  // 0x0010 = 0x2010. With two outputs the timbre's angles are dropped, and one output behaves like
  // four.
  struct Case {
    int outputs;
    uint16_t left, right;
  } cases[] = {{2, 0xc000, 0x4000}, {4, 0xe100, 0x2010}, {1, 0xe100, 0x2010}};
  for (const Case& c : cases) {
    // Has to come before the parse, which reads the current speaker setup while it fills in the
    // azimuths.
    Snd::SNDI_spkrconfig(c.outputs);
    Snd::SNDIPATCHHEADER h;
    ASSERT_EQ(Snd::SNDI_parsetimbre(timbre, image.data(), end, &h), 0);
    EXPECT_EQ(h.azimuth[0], c.left) << c.outputs;
    EXPECT_EQ(h.azimuth[1], c.right) << c.outputs;
    // The timbre has two channels, so the third azimuth stays 0.
    EXPECT_EQ(h.azimuth[2], 0) << c.outputs;
  }
  // The speaker setup is global, so stereo is put back for the tests that follow.
  Snd::SNDI_spkrconfig(2);
}

TEST(Bank, BrokenBanksAreRefused) {
  // Each case spoils one byte of a good bank, or just its size. A patch count of 9 needs 20 + 36 =
  // 56 bytes of the 53; patch offset 33 points at 20 + 33 = 53, the end; a table moved to 52 or
  // lengthened to three entries ends at 54. With the end tag turned into padding, the table bytes
  // 10 and 0xF6 are read as a tag of length 246.
  const struct { const char* why; size_t at; uint8_t byte; size_t size; } cases[] = {
      {"shorter than the header", 0, 0, 19},
      {"patch table past the header size", 7, 9, 53},
      {"header size past the image", 15, 1, 53},
      {"patch offset at the end", 23, 33, 53},
      {"patch without its tag", 28, 'X', 53},
      {"table past the image", 47, 5, 53},
      {"table longer than the image", 44, 3, 53},
      {"tag list without its end", 48, 0xFC, 53},
      {"72 channels", 32, 0x82, 53},  // the root-note tag turned into the channel count
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> image = SmallBank();
    image[c.at] = c.byte;
    image.resize(c.size);
    EXPECT_FALSE(Snd::SNDI_bankcheck(AsBank(image), image.size())) << c.why;
  }
}

TEST(Bank, WriterLaysOutLayeredPatchesAndTheirSamples) {
  const char* text =
      "# two layers over the same keys\n"
      "patch\n"
      "timbre\n"
      "  maxvel 63\n"
      "  envelope 10 127 20 0\n"
      "  samples 1 -2 300\n"
      "timbre\n"
      "  minvel 64\n"
      "  rate 32000\n"
      "  samples 5 6\n"
      "  samples -7 -8\n"
      "empty\n";
  bank::Bank description;
  std::string error;
  ASSERT_TRUE(bank::Parse(text, &description, &error)) << error;
  const std::vector<uint8_t> image = bank::Write(description);
  ASSERT_TRUE(Snd::SNDI_bankcheck(AsBank(image), image.size()));
  EXPECT_EQ(Snd::SNDBANKI_patchcount(AsBank(image)), 2);
  // For a bank written by the tool the header size covers the whole image, sample data included.
  EXPECT_EQ(Snd::SNDBANKI_headersize(AsBank(image)), image.size());
  EXPECT_EQ(Snd::SNDBANKI_getppatch(AsBank(image), 1), nullptr);

  const uint8_t* patch = Snd::SNDBANKI_getppatch(AsBank(image), 0);
  const uint8_t* end = image.data() + image.size();
  // Sample offsets count from the start of the patch, not of the image or the timbre. Samples are
  // 16 bits, high byte first, and each channel has its own run of them.
  auto sample = [&](const Snd::SNDIPATCHHEADER& h, int channel, int i) {
    const uint8_t* at = patch + h.dataOffset[channel] + 2 * i;
    return int16_t(at[0] << 8 | at[1]);
  };
  Snd::SNDIPATCHHEADER first, second;
  // The result 1 announces another timbre, and first.next is where the second parse below begins.
  ASSERT_EQ(Snd::SNDI_parsetimbre(Snd::SNDI_firsttimbre(patch, end), image.data(), end, &first), 1);
  EXPECT_EQ(first.maxVelocity, 63);
  // The envelope line holds pairs of duration and level, so its four numbers make two segments: 10
  // to 127, then 20 to 0.
  EXPECT_EQ(first.envCount, 2);
  int32_t duration = 0, level = 0;
  first.Segment(1, &duration, &level);
  EXPECT_EQ(duration, 20);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(first.channels, 1);
  EXPECT_EQ(first.sampleCount, 3);
  EXPECT_EQ(first.flags, 4);
  EXPECT_EQ(sample(first, 0, 2), 300);
  EXPECT_EQ(sample(first, 0, 1), -2);
  ASSERT_EQ(Snd::SNDI_parsetimbre(first.next, image.data(), end, &second), 0);
  EXPECT_EQ(second.minVelocity, 64);
  EXPECT_EQ(second.sampleRate, 32000);
  // Each samples line in a timbre becomes a channel of its own: 5 6 is channel 0 and -7 -8 is
  // channel 1.
  EXPECT_EQ(second.channels, 2);
  EXPECT_EQ(sample(second, 0, 1), 6);
  EXPECT_EQ(sample(second, 1, 0), -7);

  // A bank cut short inside its sample data is refused.
  EXPECT_FALSE(Snd::SNDI_bankcheck(AsBank(image), image.size() - 1));
}

TEST(Bank, TimbreValuesOutsideTheirRangeAreRefused) {
  // Three samples: the last a loop may end on is sample 2; envelope levels run 0 to 127.
  const struct { const char* field; bool taken; } cases[] = {
      {"", true},
      {"  loop 2\n", true},
      {"  loop 3\n", false},
      {"  loop 2147483647\n", false},
      {"  envelope 10 127 -1 0\n", true},
      {"  envelope 10 128\n", false},
      {"  envelope 10 100 20 -1\n", false},
  };
  for (const auto& c : cases) {
    bank::Bank description;
    std::string error;
    // Parse must succeed for the refused values too, which shows that the tool passes them through
    // and that SNDI_bankcheck is what rejects them.
    ASSERT_TRUE(bank::Parse(std::string("patch\ntimbre\n") + c.field + "  samples 1 2 3\n", &description, &error))
        << error;
    const std::vector<uint8_t> image = bank::Write(description);
    EXPECT_EQ(Snd::SNDI_bankcheck(AsBank(image), image.size()), c.taken) << c.field;
  }
}

TEST(Bank, WriterReportsTheLineItCannotRead) {
  bank::Bank description;
  std::string error;
  EXPECT_FALSE(bank::Parse("patch\ntimbre\nenvelope 1\n", &description, &error));
  EXPECT_EQ(error.rfind("line 3", 0), 0u) << error;
  // A timbre needs a patch opened before it.
  EXPECT_FALSE(bank::Parse("timbre\n", &description, &error));
}

// Shrinks the global slot table to two entries so that a test can fill it quickly, and sets it to
// eight again afterwards.
struct BankTable : ::testing::Test {
  void SetUp() override { Snd::SNDBANKI_settablesize(2); }
  void TearDown() override { Snd::SNDBANKI_settablesize(8); }
};

TEST_F(BankTable, SlotsAreTakenInOrderAndRemoved) {
  EXPECT_EQ(Snd::SNDbankremove(-1), 0);  // empty table
  const std::vector<uint8_t> image = SmallBank();
  int a = 0, b = 0, c = 0;
  EXPECT_EQ(Snd::SNDbankadd(&a, AsBank(image), image.size()), 0);
  EXPECT_EQ(Snd::SNDbankadd(&b, AsBank(image), image.size()), 1);
  // The table is full, so the error is returned and also written to the caller's slot variable.
  EXPECT_EQ(Snd::SNDbankadd(&c, AsBank(image), image.size()), Snd::kErrNoSlot);
  EXPECT_EQ(c, Snd::kErrNoSlot);
  EXPECT_EQ(Snd::SNDBANKI_valid(1), 0);
  EXPECT_EQ(Snd::SNDBANKI_valid(2), Snd::kErrBadSlot);
  EXPECT_EQ(Snd::SNDbankremove(0), 0);
  // Removing a slot twice is reported, whereas -1 clears the whole table and succeeds even when it
  // is empty.
  EXPECT_EQ(Snd::SNDbankremove(0), Snd::kErrBadSlot);
  EXPECT_EQ(Snd::SNDBANKI_valid(0), Snd::kErrBadSlot);
  EXPECT_EQ(Snd::SNDbankremove(-1), 0);
  EXPECT_EQ(Snd::SNDBANKI_valid(1), Snd::kErrBadSlot);

  std::vector<uint8_t> broken = image;
  // Byte 28 is the first letter of the patch tag. The bank fails its check, so the add must leave
  // slot 0 free.
  broken[28] = 'X';
  EXPECT_EQ(Snd::SNDbankadd(&a, AsBank(broken), broken.size()), Snd::kErrBadSlot);
  EXPECT_EQ(Snd::SNDBANKI_valid(0), Snd::kErrBadSlot);
}

struct UserDataCall {
  int mode, count;
  uint32_t firstLength;
  char firstByte;
};
// The callback is a plain function without a context argument, so its records go into shared
// storage, which a test has to clear before use.
std::vector<UserDataCall>& UserDataCalls() {
  static std::vector<UserDataCall> calls;
  return calls;
}
void RecordUserData(int mode, const Snd::SNDIPATCHHEADER::Block* blocks, int count, int) {
  // A call without blocks is recorded with length 0 and a zero byte, so blocks[0] is not read when
  // count is 0.
  UserDataCalls().push_back({mode, count, count ? blocks[0].length : 0, count ? char(blocks[0].bytes[0]) : '\0'});
}

TEST_F(BankTable, UserDataClientsHearEachTimbreAddedAndRemoved) {
  // One patch with one timbre that carries tag 0x14 twice: three bytes, abc, and one byte, z. That
  // is why count is 2 and the first length 3.
  const std::vector<uint8_t> image = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 37, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 4, 'P', 'T', 0, 0, 0x14, 3, 'a', 'b', 'c', 0x14, 1, 'z', 0xFF};
  UserDataCalls().clear();
  int slot = -1;
  ASSERT_EQ(Snd::SNDbankadd(&slot, AsBank(image), image.size()), 0);
  EXPECT_TRUE(UserDataCalls().empty());  // nobody listening yet
  ASSERT_EQ(Snd::SNDbankremove(slot), 0);
  // Registered only after a full add and remove, so a client is not told about what happened
  // before it joined.
  EXPECT_EQ(Snd::SNDSYS_adduserdataclient(&RecordUserData), 0);
  ASSERT_EQ(Snd::SNDbankadd(&slot, AsBank(image), image.size()), 0);
  ASSERT_EQ(Snd::SNDbankremove(slot), 0);
  // Clients are global; one left registered would also be called for the banks of later tests.
  Snd::SNDSYS_removeuserdataclient(&RecordUserData);
  EXPECT_EQ(Snd::SNDSYS_userdataclients(), 0);
  // One call for the single timbre when it is added and one when it is removed.
  ASSERT_EQ(UserDataCalls().size(), 2u);
  const int modes[2] = {Snd::kUserDataAdded, Snd::kUserDataRemoved};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(UserDataCalls()[size_t(i)].mode, modes[i]);
    EXPECT_EQ(UserDataCalls()[size_t(i)].count, 2);
    EXPECT_EQ(UserDataCalls()[size_t(i)].firstLength, 3u);
    EXPECT_EQ(UserDataCalls()[size_t(i)].firstByte, 'a');
  }
}

TEST_F(BankTable, HeaderCopyMovesTheSlot) {
  std::vector<uint8_t> image = SmallBank();
  // The image grows to 80 bytes while its stored header size stays 53, so the copy takes just the
  // first 53.
  image.resize(80, 0xEE);  // the rest of a loaded file
  int slot = -1;
  ASSERT_EQ(Snd::SNDbankadd(&slot, AsBank(image), image.size()), 0);
  EXPECT_EQ(Snd::SNDbankheadersize(slot), 53);
  std::vector<uint8_t> kept(53);
  EXPECT_EQ(Snd::SNDbankheadercopy(kept.data(), slot), 0);
  // The slot now refers to the copy, so the loaded image could be released. From here on kept has
  // to outlive the slot, which is why the bank is removed before the test ends.
  EXPECT_EQ(Snd::SNDBANKI_image(slot), AsBank(kept));
  // Offsets inside the bank are relative, so the patch is found at the same distance in the copy.
  EXPECT_EQ(Snd::SNDBANKI_getppatch(AsBank(kept), 0), kept.data() + 28);
  EXPECT_EQ(Snd::SNDbankremove(slot), 0);
}


// Gives each test a pool of 64 KB and four voices, three of them allocated through handles. The
// pool is set up before the voices and taken down after them.
struct Groups : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(Snd::SNDMEMI_init(memory.data(), int(memory.size())));
    ASSERT_TRUE(Snd::SNDVOICEI_init(4));
    for (int& h : handles) ASSERT_GE(Snd::SNDVOICEI_alloc(1, 50, &h, 0, 4), 0);
  }
  void TearDown() override {
    Snd::SNDVOICEI_restore();
    Snd::SNDMEMI_restore();
  }
  // The low byte of a handle is the index of its voice.
  static Snd::CHANPUB& Voice(int handle) { return Snd::sndvoices().voices[handle & 0xff]; }
  std::vector<uint8_t> memory = std::vector<uint8_t>(1 << 16);
  int handles[3] = {-1, -1, -1};
};

TEST_F(Groups, LayersShareAKeyAndTheLastOwnsIt) {
  Snd::SNDVOICEI_stopsound(handles[1] & 0xff);  // ended before the play returned
  // The stopped voice in the middle is passed over. The last live one becomes the owner and its
  // handle is the result for the whole group; -9 would come back if none were left.
  EXPECT_EQ(Snd::SNDBANKI_groupsounds(handles, 3, 9, -9), handles[2]);
  EXPECT_EQ(Voice(handles[0]).groupKey, 9);
  EXPECT_EQ(Voice(handles[0]).owner, 0);
  EXPECT_EQ(Voice(handles[2]).groupKey, 9);
  EXPECT_EQ(Voice(handles[2]).owner, 1);
}

TEST_F(Groups, ALoneSoundKeepsNoKey) {
  // A stale key and owner mark, as if left by an earlier group, so that the zeros expected below
  // must have been written by the call.
  Voice(handles[0]).groupKey = 5;
  Voice(handles[0]).owner = 1;
  EXPECT_EQ(Snd::SNDBANKI_groupsounds(handles, 1, 9, -9), handles[0]);
  EXPECT_EQ(Voice(handles[0]).groupKey, 0);
  EXPECT_EQ(Voice(handles[0]).owner, 0);
  Snd::SNDVOICEI_stopsound(handles[0] & 0xff);
  EXPECT_EQ(Snd::SNDBANKI_groupsounds(handles, 1, 9, -9), -9);  // nothing left
}

TEST_F(Groups, FreeKeysSkipZeroAndTheHeldOnes) {
  // The search carries on after the key it gave last, so the following results can be worked out
  // from this one.
  const uint8_t first = Snd::SNDBANKI_findfreekey();
  EXPECT_NE(first, 0);
  // Hold the next two keys (wrapping past 255 to 1): the one after them is given.
  const uint8_t next1 = uint8_t(first == 255 ? 1 : first + 1);
  const uint8_t next2 = uint8_t(next1 == 255 ? 1 : next1 + 1);
  const uint8_t next3 = uint8_t(next2 == 255 ? 1 : next2 + 1);
  // A key counts as held when a voice carries it, so writing the field is enough to reserve it.
  Voice(handles[0]).groupKey = next1;
  Voice(handles[1]).groupKey = next2;
  EXPECT_EQ(Snd::SNDBANKI_findfreekey(), next3);
}

}  // namespace
