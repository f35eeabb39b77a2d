// Saves, loads and deletions of the save file, with their dialogs, through the
// flash folder.
#include "platform/requirements/TRC.h"
#include "platform/requirements/TRCWiiCoreHandlers.h"
#include "tests/platform/trc_fixture.h"

namespace trctest {
namespace {

// CRC-32/BZIP2, bit by bit: register from all ones, polynomial 0x04C11DB7 most
// significant bit first, complemented at the end.
uint32_t Bzip2(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    // The polynomial is applied most significant bit first, so each byte enters at the top of the
    // register, in bits 24 to 31.
    crc ^= uint32_t(p[i]) << 24;
    // Bit 31 is tested before the shift, which drops it; when it was set, the polynomial is folded
    // into what remains.
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return ~crc;
}
// The library's checksum in terms of it: the first n - 4 bytes, then the last
// four folded in as they stand.
uint32_t Checksum(const uint8_t* p, size_t n) { return n < 4 ? 0 : Bzip2(p, n - 4) ^ TRCReadBE32(p + n - 4); }

// Helpers for whole operations. SaveBody and LoadNow empty the results before they start, so what
// a test finds there belongs to that operation alone. LoadNow leaves its dialogs open, so a test
// that loops over cases calls ClearDialogs first.
class TRCSaveTest : public TRCTest {
 protected:
  // Answers the newest dialog with button 0 until the operation reported.
  void AnswerUntilReported() {
    // An unattended save that succeeds has reported already and skips the loop. The limit of 10
    // ends a test whose dialogs keep opening without a report.
    for (int i = 0; i < 10 && results.empty() && gTRCmsgdialogStack.Count() > 0; ++i) Answer(0);
  }
  void SaveBody(uint8_t seed, TRC_SAVETYPE type = TRC_SAVE_UNATTENDED) {
    // The cast keeps the low byte, so with seed 1 the bytes run 1, 8, 15 and wrap at i = 37 (260
    // gives 4). Two different seeds differ in each of these bytes. The last 24 of the body's 9984
    // bytes are left alone.
    for (size_t i = 0; i < 9960; ++i) body[i] = uint8_t(i * 7 + seed);
    results.clear();
    TRC_Save(0, type);
    Run();
    AnswerUntilReported();
  }
  // What an unattended load of "000" gives, and the popups it showed.
  std::vector<Popup> LoadNow(TRC_LOADTYPE type = TRC_LOAD_UNATTENDED) {
    results.clear();
    TRC_Load(0, type);
    return Run();
  }
  void ClearDialogs() {
    // The stack and the manager are replaced together, so that neither remembers a dialog the case
    // before left unanswered.
    gTRCmsgdialogStack = DialogStack();
    *TRCUtilityManager::Instance() = TRCUtilityManager();
    results.clear();
  }
};

// The save is stepped a frame at a time, because reset and power are held off only between its
// first frame and its last. The core handlers are created here so that those two flags can be
// watched.
TEST_F(TRCSaveTest, ASaveWritesTheFileAndBannerWithEveryFieldInPlace) {
  TRCWiiInit heap;
  heap.alloc = [](const char*, size_t n) { return HeapNew(n); };
  heap.allocAlign = [](const char*, size_t n, int a) { return HeapAlign(n, a); };
  heap.release = HeapDelete;
  gpTrcCorehandlers = TRCCoreHandlers::Create(&heap);
  TRC_Save(0, TRC_SAVE_UNATTENDED);
  EXPECT_TRUE(Frame().empty());
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(gpTrcCorehandlers->mResetEnabled) << "reset waits while the save is written";
  EXPECT_FALSE(gpTrcCorehandlers->mPowerEnabled);
  EXPECT_TRUE(Frame().empty()) << "an unattended save that succeeds opens no dialog";
  EXPECT_EQ(results, std::vector<std::string>{"save 1 0"}) << "reported in the frame of its last step";
  EXPECT_EQ(TRCStateMachine::GetSM()->CurrentState(), TRC_STATE_STANDBY);
  EXPECT_TRUE(gpTrcCorehandlers->mResetEnabled);
  EXPECT_TRUE(gpTrcCorehandlers->mPowerEnabled);
  TRCCoreHandlers::Destroy();
  gpTrcCorehandlers = nullptr;
  const std::vector<uint8_t> f = HomeFile("000");
  // 192 bytes of header and 9984 of body.
  ASSERT_EQ(f.size(), 10176u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data())), summary);
  EXPECT_EQ(TRCReadBE32(&f[0x88]), 192u);
  EXPECT_EQ(TRCReadBE32(&f[0x8C]), 9984u);
  EXPECT_EQ(TRCReadBE32(&f[0x90]), 2000u) << "the virtual clock starts on 2000-01-01";
  EXPECT_EQ(TRCReadBE32(&f[0x94]), 1u);
  EXPECT_EQ(TRCReadBE32(&f[0x98]), 1u);
  for (int i = 0xAC; i < 0xC0; ++i) EXPECT_EQ(f[i], 0) << i;
  EXPECT_TRUE(std::equal(body.begin(), body.end(), f.begin() + 192));
  std::vector<uint8_t> header(f.begin(), f.begin() + 192);
  // Both checksum fields, 0x80 to 0x87, count as zero in the header's own sum. The header sum
  // therefore doesn't cover the stored body sum.
  std::fill(header.begin() + 0x80, header.begin() + 0x88, 0);
  EXPECT_EQ(TRCReadBE32(&f[0x80]), Checksum(header.data(), 192));
  EXPECT_EQ(TRCReadBE32(&f[0x84]), Checksum(body.data(), body.size()));

  const std::vector<uint8_t> b = HomeFile("banner.bin");
  // 0xA0 bytes come before the pictures, then 0x6000 of banner and 0x1200 of icon: 160 + 24576 +
  // 4608 = 29344. The icon therefore starts at 0x60A0.
  ASSERT_EQ(b.size(), 29344u);
  const std::vector<uint8_t> bannerImage = Image(0x40 + 0x6000, 2), icon = Image(0x40 + 0x1200, 1);
  EXPECT_TRUE(std::equal(bannerImage.begin() + 0x40, bannerImage.end(), b.begin() + 0xA0));
  EXPECT_TRUE(std::equal(icon.begin() + 0x40, icon.end(), b.begin() + 0x60A0));
  EXPECT_EQ(b[9] & 3, 0) << "icon speed";
  EXPECT_EQ(b[0x21], 'G') << "the banner title";
  EXPECT_FALSE(fs::exists(root_ / "nand/tmp/000"));
}

TEST_F(TRCSaveTest, ADamagedFileLoadsAsCorruptAndCanBeDeleted) {
  SaveBody(1);
  const std::vector<uint8_t> good = HomeFile("000");
  // Signs a changed header again, so that the size cases below fail for the size and not for a
  // stale checksum. The file is taken by value and the caller's copy stays as it was.
  auto withHeaderSum = [](std::vector<uint8_t> f) {
    std::vector<uint8_t> h(f.begin(), f.begin() + 192);
    TRCWriteBE32(&f[0x80], TRCHeaderChecksum(h.data()));
    return f;
  };
  struct Case {
    const char* why;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  cases.push_back({"header checksum", good});
  cases.back().file[0x80] ^= 1;
  cases.push_back({"body checksum", good});
  // Offset 500 lies past the 192-byte header, so this flips a bit of body byte 308 and leaves the
  // header intact.
  cases.back().file[500] ^= 1;
  cases.push_back({"a byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  cases.push_back({"header alone", std::vector<uint8_t>(good.begin(), good.begin() + 192)});
  cases.push_back({"header size", good});
  TRCWriteBE32(&cases.back().file[0x88], 193);
  cases.back().file = withHeaderSum(cases.back().file);
  cases.push_back({"body size", good});
  TRCWriteBE32(&cases.back().file[0x8C], 9983);
  cases.back().file = withHeaderSum(cases.back().file);
  // The last case's two dialogs stay open after the loop; the deletion below starts from them.
  for (const Case& c : cases) {
    ClearDialogs();
    PutHome("000", c.file);
    EXPECT_EQ(Names(LoadNow()), (std::vector<std::string>{"LoadFail", "LoadFailCorrupt"})) << c.why;
  }
  // Deleting from the corrupt dialog shows its own progress and result, then
  // the failure beneath ends the load.
  EXPECT_EQ(Names(Answer(1)), std::vector<std::string>{});
  EXPECT_EQ(Names(Run()), (std::vector<std::string>{"TRCDeleting", "kill:TRCDeleting", "DeleteSuccess"}));
  EXPECT_FALSE(fs::exists(Home() / "000"));
  // Answers go to the newest dialog: this one closes the deletion's result and reports it, the
  // next reaches LoadFail beneath and ends the load. That order gives "delete 1" before "load 0
  // 0".
  Answer(0);
  EXPECT_EQ(results, std::vector<std::string>{"delete 1"});
  Answer(0);
  EXPECT_EQ(results, (std::vector<std::string>{"delete 1", "load 0 0"}));
  EXPECT_FALSE(TRCUtilityManager::Instance()->IsActive(TRC_UTIL_DIALOG));
  EXPECT_FALSE(TRCUtilityManager::Instance()->IsActive(TRC_UTIL_FLASH));
}

TEST_F(TRCSaveTest, ASaveCutAnywhereLoadsAsCorruptNeverAsData) {
  SaveBody(1);
  const std::vector<uint8_t> good = HomeFile("000");
  // Lengths run from 0 to one byte short of the whole, so an empty file must also count as
  // corrupt.
  for (size_t n = 0; n < good.size(); ++n) {
    ClearDialogs();
    PutHome("000", std::vector<uint8_t>(good.begin(), good.begin() + long(n)));
    ASSERT_EQ(Names(LoadNow()), (std::vector<std::string>{"LoadFail", "LoadFailCorrupt"})) << n;
  }
  ClearDialogs();
  // The uncut file has to load, which shows that the cuts alone made the loads above fail.
  PutHome("000", good);
  EXPECT_TRUE(LoadNow().empty());
  EXPECT_EQ(results, std::vector<std::string>{"load 1 0"});
  EXPECT_EQ(loaded, body);
}

// Three blocks and two entries are just enough either way. Without a banner the save writes both
// files; with one, 3 - 2 = 1 block and 2 - 1 = 1 entry remain, which is what "000" takes.
TEST_F(TRCSaveTest, TheBannerDecidesWhatASaveNeeds) {
  struct Case {
    bool banner;
    uint32_t homeBlocks, homeEntries;
    bool saves;
  } cases[] = {
      {false, 3, 2, true}, {false, 2, 2, false}, {false, 3, 1, false},
      {true, 3, 2, true},  {true, 2, 2, false},  {true, 3, 1, false},  // the banner holds 2 blocks, 1 entry
  };
  for (const Case& c : cases) {
    ClearDialogs();
    NANDDelete("/title/RSKE00/data/000");
    NANDDelete("/title/RSKE00/data/banner.bin");
    if (c.banner) PutHome("banner.bin", std::vector<uint8_t>(29344, 1));
    // The test puts and deletes the file behind the library's back, so it sets the flag to match.
    gMemCard.bannerExists = c.banner;
    // The last two limits are ample, so only the home folder's can stop the save.
    NANDTestSetQuotas(c.homeBlocks, c.homeEntries, 1000, 1000);
    SaveBody(3);
    EXPECT_EQ(results, std::vector<std::string>{c.saves ? "save 1 0" : "save 0 0"})
        << c.banner << " " << c.homeBlocks << " " << c.homeEntries;
  }
}

TEST_F(TRCSaveTest, ShortagesShowTheirClassesAndKeepThePreviousSave) {
  SaveBody(1);
  const std::vector<uint8_t> previous = body;
  NANDDelete("/title/RSKE00/data/banner.bin");
  gMemCard.bannerExists = false;
  // Used: the folders title, RSKE00, data and tmp, and "000" (1 block). This
  // save needs its 1 block and the banner's 2, and 2 entries.
  struct Case {
    uint32_t homeBlocks, homeEntries, blocks, entries;
    TRC_LANG_DEF language;
    const char* name;
    const char* message;
    // Labels are joined by the byte 0x7F. A hex escape takes in every hex digit after it, so a
    // label starting with A to F or a digit would need the string split after \x7F.
    const char* buttons;
  } cases[] = {
      {1000, 1000, 3, 1000, TRC_LANG_ENGLISH, "SaveFailNoSpaceSystemBlocks", "Free 1 block.",
       "Continue without saving\x7FReturn to the menu"},
      {1000, 1000, 3, 1000, TRC_LANG_GERMAN, "SaveFailNoSpaceSystemBlocks", "Free blocks 1.",
       "Continue without saving\x7FReturn to the menu"},
      {1000, 1000, 3, 1000, TRC_LANG_ITALIAN, "SaveFailNoSpaceSystemBlocks", "Free Blocks 1.",
       "Continue without saving\x7FReturn to the menu"},
      {1000, 1000, 1000, 6, TRC_LANG_ENGLISH, "SaveFailNoSpaceSystemInodes", "Free a file.",
       "Continue without saving\x7FReturn to the menu"},
      {2, 1000, 1000, 1000, TRC_LANG_ENGLISH, "SaveFailNoSpaceGame", "Game Game Game is full.\n\n1 profile block",
       "Continue without saving"},
      {2, 1000, 1000, 1000, TRC_LANG_GERMAN, "SaveFailNoSpaceGame", "Game Game Game is full.\n\nprofile 1 block",
       "Continue without saving"},
      {2, 1000, 3, 1000, TRC_LANG_ENGLISH, "SaveFailNoSpaceGame", "Game Game Game is full.\n\n1 profile block",
       "Continue without saving"},  // both block bits: the home folder's case
      {1000, 1, 1000, 1000, TRC_LANG_ENGLISH, "SaveFailNoSpaceGame", "Game Game Game is full.",
       "Continue without saving"},
  };
  for (const Case& c : cases) {
    ClearDialogs();
    language = c.language;
    NANDTestSetQuotas(c.homeBlocks, c.homeEntries, c.blocks, c.entries);
    // These bytes differ from the first save's, so the load at the end would show it if a failed
    // save had touched the old file.
    for (size_t i = 0; i < 9960; ++i) body[i] = uint8_t(i * 7 + 9);
    TRC_Save(0, TRC_SAVE_ATTENDED);
    const std::vector<Popup> p = Run();
    // An attended save shows its progress window first, so the failure is the third popup. The
    // assertion must stop the test on a shorter list, because p[2] is read next.
    ASSERT_EQ(Names(p), (std::vector<std::string>{"TRCSaving", "kill:TRCSaving", c.name})) << c.message;
    EXPECT_EQ(p[2].message, c.message);
    EXPECT_EQ(p[2].labels, c.buttons);
    // Giving up takes two answers, and the failed save is checked for only after the second.
    Answer(0);
    EXPECT_EQ(Names(Take()), std::vector<std::string>{});
    Answer(0);  // "continue anyway"
    EXPECT_EQ(results, std::vector<std::string>{"save 0 0"}) << c.message;
  }
  // The shortages are lifted and the file from the first save must still load, byte for byte.
  NANDTestSetQuotas(1000, 1000, 1000, 1000);
  ClearDialogs();
  LoadNow();
  EXPECT_EQ(results, std::vector<std::string>{"load 1 0"});
  EXPECT_EQ(loaded, previous);
}

TEST_F(TRCSaveTest, SystemErrorsFollowTheirCodes) {
  struct Case {
    int32_t code;
    std::vector<std::string> dialogs;
  } cases[] = {
      {NAND_RESULT_CORRUPT, {"SaveFail", "SystemError"}},
      {NAND_RESULT_ECC_CRIT, {"SaveFail", "LoadFailCorrupt"}},
      {NAND_RESULT_MAXBLOCKS, {"SaveFail", "SystemError"}},
      {NAND_RESULT_MAXFILES, {"SaveFail", "SystemError"}},
      {NAND_RESULT_AUTHENTICATION, {"SaveFail", "LoadFailCorrupt"}},
      {NAND_RESULT_NOEXISTS, {"SaveFail"}},
  };
  for (const Case& c : cases) {
    ClearDialogs();
    // Clears the failure set for the case before, so that only this case's code is in force.
    NANDTestReset();
    // The failure is placed on the first Create call, so the save meets the code there.
    NANDTestFailCall(NANDTestCall::Create, 0, c.code);
    TRC_Save(0, TRC_SAVE_UNATTENDED);
    EXPECT_EQ(Names(Run()), c.dialogs) << c.code;
  }
}

TEST_F(TRCSaveTest, TenAttendedOperationsInARowEachReachTheirOwnCallbacks) {
  // Each round ends by deleting the file, so the next save starts without one. The results are
  // emptied once a round, so the three reports must arrive in order and none twice.
  for (int round = 0; round < 10; ++round) {
    results.clear();
    TRC_Save(0, TRC_SAVE_ATTENDED);
    ASSERT_EQ(Names(Run()), (std::vector<std::string>{"TRCSaving", "kill:TRCSaving", "SaveSuccess"})) << round;
    Answer(0);
    TRC_Load(0, TRC_LOAD_ATTENDED);
    ASSERT_EQ(Names(Run()), (std::vector<std::string>{"TRCLoading", "kill:TRCLoading", "LoadSuccess"})) << round;
    Answer(0);
    TRC_Delete(0, TRC_DELETE_ATTENDED, false);
    ASSERT_EQ(Names(Run()), (std::vector<std::string>{"TRCDeleting", "kill:TRCDeleting", "DeleteSuccess"})) << round;
    Answer(0);
    ASSERT_EQ(results, (std::vector<std::string>{"save 1 0", "load 1 0", "delete 1"})) << round;
    EXPECT_FALSE(TRCUtilityManager::Instance()->IsActive(TRC_UTIL_DIALOG)) << round;
    // A dialog left over would be found by the next round's answers, so the stack has to be empty
    // after each round.
    EXPECT_EQ(gTRCmsgdialogStack.Count(), 0) << round;
  }
}

}  // namespace
}  // namespace trctest
