// The library's start-up, block arithmetic, strings and dialog protocol.
#include "tests/platform/trc_fixture.h"

namespace trctest {
namespace {

// The pairs around a limit carry the test: 16,384 bytes fill exactly one block, and one byte more
// needs a second.
TEST(TRCBlocks, RoundEveryQuotientUp) {
  struct Case {
    int (*f)(int);
    int in, out;
  } cases[] = {
      {TRC_CalculateBlocksFromBytes, 16384, 1},
      {TRC_CalculateBlocksFromBytes, 16385, 2},
      {TRC_CalculateBlocksFromBytes, 10176, 1},            // a save: header and body
      {TRC_CalculateBlocksFromBytes, 29344, 2},            // the banner
      {TRC_CalculateDisplayBlocksFromBytes, 262145, 2},
      {TRC_CalculateDisplayBlocksFromBytes, 10176, 1},
      {TRC_CalculateDisplayBlocksFromBlocks, 3, 1},        // a save with its banner
      {TRC_CalculateDisplayBlocksFromBlocks, 9, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.in;
}

// Read as -1 modulo 2^32, the seed keeps the sum small: -33 + 97 = 64, then 64 * 33 + 98 = 2,210,
// then 2,210 * 33 + 99 = 73,029, which is 0x11D45.
TEST(TRCLocaleHash, MatchesTheHandWorkedValues) {
  EXPECT_EQ(TRCLocale::ComputeHash(""), 0xFFFFFFFFu);
  // ((0xFFFFFFFF * 33 + 97) * 33 + 98) * 33 + 99 mod 2^32
  EXPECT_EQ(TRCLocale::ComputeHash("abc"), 0x00011D45u);
}

TEST_F(TRCTest, StartsOnceAndFollowsTheConsoleLanguage) {
  const uint8_t* header = gpSaveFileHeader;
  ASSERT_NE(header, nullptr);
  // This file is a marker: it has to survive the second TRC_InitTRCSystem call below, just as the
  // header pointer has to stay the same.
  ASSERT_EQ(NANDCreate("/tmp/x", 0x34, 0), NAND_RESULT_OK);
  TRC_InitInfo again = gInitInfo;
  TRC_InitTRCSystem(again);
  EXPECT_EQ(gpSaveFileHeader, header);
  NANDStatus st;
  EXPECT_EQ(NANDGetStatus("/tmp/x", &st), NAND_RESULT_OK) << "the flash library was started again";
  HostOptions o = HostGetOptions();
  struct Case {
    HostLanguage console;
    TRC_LANG_DEF expected;
  } cases[] = {{HostLanguage::Japanese, TRC_LANG_JAPANESE}, {HostLanguage::German, TRC_LANG_GERMAN},
               {HostLanguage::Dutch, TRC_LANG_DUTCH}, {HostLanguage::Italian, TRC_LANG_ITALIAN},
               {HostLanguage(7), TRC_LANG_ENGLISH}};  // Korean: no code of its own
  // The library is not restarted between cases, so TRC_GetOSLanguage has to follow the host option
  // as it stands at each call.
  for (const Case& c : cases) {
    o.language = c.console;
    HostSetOptions(o);
    EXPECT_EQ(TRC_GetOSLanguage(), c.expected);
  }
}

TEST_F(TRCTest, StringsComeFromTheLanguageFileThroughTheIndex) {
  TRCLocale* loc = TRCLocale::GetLoc();
  EXPECT_TRUE(TRCLocale::IsLocaleLoaded());
  EXPECT_STREQ(TRCLocale::strLocaleFileName, "ENG_US.loc");
  EXPECT_EQ(std::u16string(loc->GetWideLocalizedString("TRC_YES")), u"Yes");
  // A key that is not in the index comes back as its own text, so a missing string shows on screen
  // instead of failing.
  EXPECT_EQ(std::u16string(loc->GetWideLocalizedString("TRC_NOTHING")), u"TRC_NOTHING");
  EXPECT_EQ(std::u16string(loc->GetWideLocalizedString("")), u"");
  const uint8_t empty[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(TRCLocale::FindStringIndex(empty, 8, "TRC_YES"), -1);
  const uint8_t cut[8] = {0, 0, 0, 0, 0, 0, 0, 5};  // five entries promised, none there
  EXPECT_EQ(TRCLocale::FindStringIndex(cut, 8, "TRC_YES"), -1);
  // The key ends in bytes above 0x7F, which are negative where char is signed; the lookup must
  // still end in a plain miss.
  EXPECT_EQ(TRCLocale::FindStringIndex(TRCLocale::stringIndex, TRCLocale::stringIndexSize, "TRC_\xC3\xA9"), -1);
}

TEST_F(TRCTest, ADamagedIndexLeavesEveryKeyShowingAsItself) {
  ForgetLibrary();
  // The count is stored with its high byte first, so the closing bytes 0x10, 0 read as 0x1000. The
  // file is put in place before StartLibrary, which has to turn it down.
  Put("data/locale/trc/string.idx", {0, 0, 0, 0, 0, 0, 0x10, 0});  // 4,096 entries in 8 bytes
  StartLibrary();
  EXPECT_EQ(TRCLocale::stringIndex, nullptr);
  EXPECT_EQ(std::u16string(TRCLocale::GetLoc()->GetWideLocalizedString("TRC_YES")), u"TRC_YES");
}

TEST_F(TRCTest, AFolderWithoutItsBackslashGetsOne) {
  ForgetLibrary();
  // The folder's own name ends in a backslash only when one is appended.
  TRCLocale::GetLoc()->SetLanguage(TRC_LANG_ENGLISH);
  TRCLocale::GetLoc()->SetPath("data\\locale\\trc");
  // The load comes last because it works from the language and folder set above.
  TRCLocale::GetLoc()->LoadLocaleFile();
  EXPECT_TRUE(TRCLocale::IsLocaleLoaded());
  EXPECT_EQ(std::u16string(TRCLocale::GetLoc()->GetWideLocalizedString("TRC_NO")), u"No");
}

TEST_F(TRCTest, PopupsReachTheRootMovieWithTheirSevenArguments) {
  TRCDialogInfo info;
  info.message = u"Hello";
  // Only the message is filled in, so the values checked below are the defaults, among them the
  // name given to a dialog without one.
  EXPECT_TRUE(TRCUtilityManager::Instance()->OpenDialog(info));
  std::vector<Popup> p = Take();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].name, "Anonymous");
  EXPECT_EQ(p[0].message, "Hello");
  EXPECT_EQ(p[0].count, "0");
  EXPECT_EQ(p[0].labels, "");
  EXPECT_EQ(p[0].indices, "");
  EXPECT_EQ(p[0].focus, "0");
  EXPECT_EQ(p[0].extra, "0");
  const char* buttons[] = {"TRC_YES", "TRC_NO"};
  TRCOpenKeyDialog("Ask", u"Sure?", nullptr, 1, buttons, 2, 5000);
  p = Take();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].name, "Ask");
  EXPECT_EQ(p[0].count, "2");
  // Button labels travel as one string with the byte 0x7F between them, and the indices are joined
  // the same way. The keys have already been turned into the language's text.
  EXPECT_EQ(p[0].labels, "Yes\x7FNo");
  // The literal is split because a hex escape takes in every hex digit that follows: "\x7F1" would
  // be read as a single, larger escape. The labels above need no split, since N is not a hex
  // digit.
  EXPECT_EQ(p[0].indices, "0\x7F" "1");
  EXPECT_EQ(p[0].focus, "1");
  EXPECT_EQ(p[0].extra, "5000");
  TRCUtilityManager::Instance()->CloseDialog("Ask");
  EXPECT_EQ(Names(Take()), std::vector<std::string>{"kill:Ask"});
}

// The callbacks below capture nothing, so they record here. The list outlives a test, which is why
// it is cleared first.
std::vector<std::string> gAnswers;

TEST_F(TRCTest, AnswersGoToTheNewestDialogAndClosingRemovesAnEntry) {
  gAnswers.clear();
  TRCUtilityManager* u = TRCUtilityManager::Instance();
  const char* ok[] = {"TRC_OK"};
  TRCOpenKeyDialog("First", u"1", [](int b) { gAnswers.push_back("first " + std::to_string(b)); }, 0, ok, 1);
  TRCOpenKeyDialog("Second", u"2", [](int b) { gAnswers.push_back("second " + std::to_string(b)); }, 0, ok, 1);
  // The dialog has a single button, yet 3 reaches the callback unchanged: the answer is not
  // checked against the button count.
  Answer(3);
  EXPECT_EQ(gAnswers, std::vector<std::string>{"second 3"});
  // "First" still waits for its answer, so the dialog flag must stay set.
  EXPECT_TRUE(u->IsActive(TRC_UTIL_DIALOG));
  // A progress dialog closed unanswered leaves nothing for the next answer.
  TRCOpenKeyDialog("Progress", u"...", nullptr, 0, nullptr, 0);
  u->CloseDialog("Progress");
  Answer(0);
  EXPECT_EQ(gAnswers, (std::vector<std::string>{"second 3", "first 0"}));
  EXPECT_FALSE(u->IsActive(TRC_UTIL_DIALOG));
  Answer(1);  // nothing waits: no call, and the flag stays clear
  EXPECT_EQ(gAnswers.size(), 2u);
  EXPECT_FALSE(u->IsActive(TRC_UTIL_DIALOG));
  // Five dialogs under one name are all accepted, so entries are counted singly and not merged by
  // name.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(TRCOpenKeyDialog("Keep", u"k", nullptr, 0, ok, 1));
  // Empties the queue of the five popups, so that the check after the refused sixth sees only what
  // that call sent.
  Take();
  EXPECT_FALSE(TRCOpenKeyDialog("Sixth", u"6", nullptr, 0, ok, 1));
  EXPECT_TRUE(Take().empty()) << "a sixth dialog would answer into another's callback";
}

}  // namespace
}  // namespace trctest

namespace trctest {
namespace {

TEST_F(TRCTest, DatesFollowTheLanguage) {
  // The fields run year, month, day, hour, minute. Day 7 and month 3 differ, so a swapped order
  // shows: German gives 07.03, English 03/07.
  const TTimeStamp stamp = {2009, 3, 7, 9, 5, 0, 0};
  struct Case {
    TRC_LANG_DEF language;
    const char* text;
  } cases[] = {{TRC_LANG_GERMAN, "09:05 07.03.2009"}, {TRC_LANG_DUTCH, "09:05 07-03-2009"},
               {TRC_LANG_FRENCH, "09:05 07/03/2009"}, {TRC_LANG_LATAM_SPANISH, "09:05 07/03/2009"},
               {TRC_LANG_ENGLISH, "09:05 03/07/2009"}, {TRC_LANG_KOREAN, "09:05 03/07/2009"}};
  for (const Case& c : cases) {
    // DateToString takes no language argument, so each case sets the current language before the
    // call.
    language = c.language;
    char out[32];
    DateToString(out, sizeof out, &stamp);
    EXPECT_STREQ(out, c.text);
  }
}

}  // namespace
}  // namespace trctest
