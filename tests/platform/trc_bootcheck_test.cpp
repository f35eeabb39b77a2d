// The start-up space check, and every flash call of the operations failed in
// turn.
#include "tests/platform/trc_fixture.h"

namespace trctest {
namespace {

class TRCBootTest : public TRCTest {
 protected:
  static bool GetFileType(int, bool& isOptions) {
    ++sTypeAsks;
    isOptions = false;
    return true;
  }
  void Adjust(TRC_InitInfo& info) override { info.GetFileType = GetFileType; }
  std::vector<Popup> Boot(bool ask = false) {
    results.clear();
    TRC_StartBootCheck(ask);
    return Run();
  }
  void SetUp() override {
    sTypeAsks = 0;
    TRCTest::SetUp();
  }
  static int sTypeAsks;
};
int TRCBootTest::sTypeAsks = 0;

TEST_F(TRCBootTest, AnEmptyFolderPassesWithoutAskingNames) {
  EXPECT_TRUE(Boot().empty());
  EXPECT_EQ(results, std::vector<std::string>{"boot 1"});
  EXPECT_EQ(sTypeAsks, 0);
  EXPECT_FALSE(TRCUtilityManager::Instance()->IsActive(TRC_UTIL_FLASH));
  PutHome("000", {1});
  PutHome("banner.bin", {1});
  EXPECT_EQ(Names(Boot(true)), std::vector<std::string>{"BootcheckAutosaveAsk"});
  EXPECT_EQ(sTypeAsks, 2);
  EXPECT_EQ(results, std::vector<std::string>{"boot 1"});
}

TEST_F(TRCBootTest, TheShortageLineShowsOneDisplayBlock) {
  // 192 + 9,984 bytes: 1 block and 1 entry; the missing banner 2 blocks and 1
  // entry more. Three blocks fit, two do not.
  NANDTestSetQuotas(3, 2, 1000, 1000);
  EXPECT_TRUE(Boot().empty());
  NANDTestSetQuotas(2, 2, 1000, 1000);
  const std::vector<Popup> p = Boot();
  ASSERT_EQ(Names(p), std::vector<std::string>{"BootCheckFailNoSpaceGameBlocks"});
  EXPECT_EQ(p[0].message, "Game: no room for Game.\n\n1 profile block\n\nDelete Game data from Main Menu.");
  EXPECT_EQ(p[0].labels, "Continue");
  EXPECT_EQ(p[0].extra, "5000");
  EXPECT_TRUE(results.empty());
  Answer(0);
  EXPECT_EQ(results, std::vector<std::string>{"boot 0"});
  NANDTestSetQuotas(3, 1, 1000, 1000);
  EXPECT_EQ(Names(Boot()), std::vector<std::string>{"BootCheckFailNoSpaceGameInodes"});
}

TEST_F(TRCBootTest, AFailedCountEndsWithSuccessAfterItsSystemError) {
  NANDTestFailCall(NANDTestCall::ReadDir, 0, NAND_RESULT_CORRUPT);
  const std::vector<Popup> p = Boot();
  ASSERT_EQ(Names(p), std::vector<std::string>{"SystemError"});
  EXPECT_EQ(p[0].message, "The memory is damaged.");
  EXPECT_EQ(results, std::vector<std::string>{"boot 1"});
}

// Each flash call of an operation, failed in turn with each code the library
// acts on (and a short write): the operation still reports, and the save that
// was there before loads byte for byte (or, for a save the failure did not
// stop, the new one).
class TRCTortureTest : public TRCTest {
 protected:
  void AnswerAll() {
    for (int i = 0; i < 12 && gTRCmsgdialogStack.Count() > 0; ++i) Answer(0);
  }
  void Reset() {
    gTRCmsgdialogStack = DialogStack();
    *TRCUtilityManager::Instance() = TRCUtilityManager();
    results.clear();
    NANDTestReset();
  }
  // The calls of one operation without faults.
  uint32_t CallsOf(void (*start)()) {
    Reset();
    start();
    Run();
    AnswerAll();
    return NANDTestCallCount(NANDTestCall::Any);
  }
  std::vector<uint8_t> Profile() const { return std::vector<uint8_t>(loaded.begin(), loaded.begin() + 9960); }
  void LoadBack() {
    Reset();
    TRC_Load(0, TRC_LOAD_UNATTENDED);
    Run();
    AnswerAll();
  }
};

TEST_F(TRCTortureTest, EveryFlashCallFailedInTurnLeavesALoadableSave) {
  TRC_Save(0, TRC_SAVE_UNATTENDED);
  Run();
  const std::vector<uint8_t> old(body.begin(), body.begin() + 9960);
  const std::vector<uint8_t> oldFile = HomeFile("000");
  struct Op {
    const char* name;
    void (*start)();
  } ops[] = {
      {"save", [] { TRC_Save(0, TRC_SAVE_ATTENDED); }},
      {"load", [] { TRC_Load(0, TRC_LOAD_ATTENDED); }},
      {"delete", [] { TRC_Delete(0, TRC_DELETE_ATTENDED, false); }},
      {"boot", [] { TRC_StartBootCheck(true); }},
  };
  const int32_t codes[] = {NAND_RESULT_CORRUPT,   NAND_RESULT_ECC_CRIT, NAND_RESULT_EXISTS, NAND_RESULT_MAXBLOCKS,
                           NAND_RESULT_MAXFILES,  NAND_RESULT_NOEXISTS, NAND_RESULT_AUTHENTICATION, 1};
  int runs = 0;
  for (const Op& op : ops) {
    for (size_t i = 0; i < 9960; ++i) body[i] = uint8_t(i * 5 + 1);
    const std::vector<uint8_t> fresh(body.begin(), body.begin() + 9960);
    PutHome("000", oldFile);
    const uint32_t calls = CallsOf(op.start);
    PutHome("000", oldFile);
    for (uint32_t call = 0; call < calls; ++call) {
      for (int32_t code : codes) {
        Reset();
        PutHome("000", oldFile);
        if (code == 1) NANDTestShortWrite(0, 100);
        else NANDTestFailCall(NANDTestCall::Any, int32_t(call), code);
        op.start();
        Run();
        AnswerAll();
        ++runs;
        ASSERT_EQ(results.size(), 1u) << op.name << " call " << call << " code " << code;
        if (std::string(op.name) == "delete") {
          if (results[0] == "delete 1") continue;  // the failure did not stop it: nothing left to load
        }
        LoadBack();
        ASSERT_EQ(results, std::vector<std::string>{"load 1 0"}) << op.name << " call " << call << " code " << code;
        const bool isNew = Profile() == fresh;
        EXPECT_TRUE(Profile() == old || (isNew && std::string(op.name) == "save"))
            << op.name << " call " << call << " code " << code;
      }
    }
  }
  EXPECT_GT(runs, 100);
}

}  // namespace
}  // namespace trctest
