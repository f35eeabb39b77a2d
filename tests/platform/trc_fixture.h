// The requirement library over a test disc of its own strings and images, a
// flash folder, and a root movie that traces what its three dialog functions
// receive: "popup" and the seven arguments, "kill" and the name, "killsaveload".
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/requirements/TRCBootCheck.h"
#include "platform/requirements/TRCLocale.h"
#include "platform/requirements/TRCStateLoad.h"
#include "platform/requirements/TRCStateMachine.h"
#include "platform/requirements/TRCStateSave.h"
#include "platform/requirements/TRCUtility.h"
#include "platform/requirements/TRCVizo.h"
#include "platform/requirements/trcUtil.h"
#include "sdk/nand/nand_test_hooks.h"
#include "tests/platform/trc_forget.h"
#include "foundation/system/filesys.h"
#include "foundation/system/timerthread.h"
#include "sdk/dvd/dvd.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "tests/ui/player/stage_fixture.h"
#include "tools/loc/locwriter.h"
#include "ui/frontend/decomposer.h"

namespace trctest {

namespace fs = std::filesystem;

// Every key the library shows, with an English text; "%d" and "%s" mark the
// arguments.
inline const std::vector<std::pair<std::string, std::string>>& Keys() {
  // A pair's position becomes its string number in WriteDisc, for the index and the tables alike,
  // so the order is free. A key left out here has no text on the generated disc.
  static const std::vector<std::pair<std::string, std::string>> k = {
      {"TRC_CONTINUE", "Continue"}, {"TRC_CONTINUE_NOSAVE", "Continue without saving"},
      {"TRC_CONTINUE_NOLOAD", "Continue without loading"}, {"TRC_DELETE", "Delete"}, {"TRC_YES", "Yes"},
      {"TRC_NO", "No"}, {"TRC_OK", "OK"}, {"TRC_CANCEL", "Cancel"},
      {"TRC_RETURN_TO_WII_MENU", "Return to the menu"}, {"TRC_RETURN_TO_WII_MENU_CONFIRM", "Return to the menu?"},
      {"TRC_BLOCK", "block"}, {"TRC_BLOCKS", "blocks"},
      {"TRC_SAVE_WARNING", "Saving..."}, {"TRC_SAVE_SUCCESS", "Saved."}, {"TRC_SAVE_FAILED", "Could not save."},
      {"TRC_SAVEFAILED_NOSPACE_SYSTEM_BLOCKS", "Free %d %s."},
      {"TRC_SAVEFAILED_NOSPACE_SYSTEM_INODES", "Free a file."},
      {"TRC_SAVEFAILED_NOSPACE_GAME", "%s %s %s is full."}, {"TRC_SAVEFAIL_CONTINUE", "Continue anyway."},
      {"TRC_EXISTING_DATA", "Data of %s stays."}, {"TRC_REQUIRES_SB_BLOCK", "%d %s block"},
      {"TRC_REQUIRES_SB_BLOCKS", "%d %s blocks"}, {"TRC_AUTOSAVE_DISABLED", "Autosave off."},
      {"TRC_LOAD_WARNING", "Loading..."}, {"TRC_LOAD_SUCCESS", "Loaded."}, {"TRC_LOAD_FAILED", "Could not load."},
      {"TRC_LOADFAIL_CORRUPT", "The file is damaged."}, {"TRC_LOADFAIL_CONTINUE", "Continue without it?"},
      {"TRC_DELETE_WARNING", "Deleting..."}, {"TRC_DELETE_SUCCESS", "Deleted."},
      {"TRC_DELETE_FAILED", "Could not delete."}, {"TRC_SYSTEMCORRUPT", "The memory is damaged."},
      {"TRC_SYSTEMMAXBLOCKS", "Free %s %s of the memory."}, {"TRC_SYSTEMMAXFILES", "Too many files."},
      {"TRC_OVERWRITE_CONFIRM", "Overwrite?"}, {"TRC_LOAD_CONFIRM", "Load?"}, {"TRC_DELETE_CONFIRM", "Delete?"},
      {"TRC_START_AUTOSAVE_ENABLE_ASK_USER", "Turn autosave on?"}, {"TRC_START_AUTOSAVE_WARN", "Autosave is on."},
      {"TRC_BOOTCHECKFAILED_NOSPACE_SYSTEM", "The memory is full."},
      {"TRC_BOOTCHECKFAILED_NOSPACE_SYSTEM_INODES", "The memory has no file left."},
      {"TRC_BOOTCHECKFAILED_NOSPACE_GAME", "%s: no room for %s."},
      {"TRC_BOOTCHECK_DELETE_INSTRUCTIONS_SYSTEM", "Delete something."},
      {"TRC_BOOTCHECK_DELETE_INSTRUCTIONS_GAME", "Delete %s data from %s."},
      {"TRC_CONTROLLER_CORE", "Wii Remote"}, {"TRC_CONTROLLER_NUNCHUK", "Nunchuk"},
      {"TRC_CONTROLLER_CLASSIC", "Classic Controller"}, {"TRC_CONTROLLER_UNKNOWN", "accessory"},
      {"TRC_CONTROLLER_LOST_COMMUNICATION", "The remote is gone."},
      {"TRC_CONTROLLER_UNKNOWN_DEVICE", "Player %d's accessory cannot be used."},
      {"TRC_CONTROLLER_CONNECT_PROMPT", "Please connect the %s to the %s."},
      {"TRC_CONTROLLER_BATTERY_LOW", "The batteries are low."}, {"TRC_PROFILE_DAMAGED", "A profile was damaged."},
  };
  return k;
}

// The first function traces its tag and seven values, the second its tag and one value, the third
// its tag alone. Take steps through the log by these counts, so the two have to change together.
constexpr const char* kRootMovie = R"(movie ms 30
frame
  action asm "push \"_level0\"; GetVariable; push \"TRCDisplayPopup\"; function - a b c d e f g; push \"popup\"; Trace; push \"a\"; GetVariable; Trace; push \"b\"; GetVariable; Trace; push \"c\"; GetVariable; Trace; push \"d\"; GetVariable; Trace; push \"e\"; GetVariable; Trace; push \"f\"; GetVariable; Trace; push \"g\"; GetVariable; Trace; end; SetMember; push \"_level0\"; GetVariable; push \"TRCKillPopup\"; function - a; push \"kill\"; Trace; push \"a\"; GetVariable; Trace; end; SetMember; push \"_level0\"; GetVariable; push \"TRCKillSaveLoad\"; function -; push \"killsaveload\"; Trace; end; SetMember; Stop"
)";

// The fields stand in the order of the movie's arguments a to g, because Take fills them by
// position. Numbers stay as the text that was traced.
struct Popup {
  std::string name, message, count, labels, indices, focus, extra;
};

// SetUp calls DiscDir, WriteDisc and Adjust, so a derived class changes the disc or the start-up
// record by overriding them. A test then starts an operation, turns the library with Frame or Run,
// replies with Answer, and reads the popups, the recorded results and the files in Home.
class TRCTest : public StageTest {
 protected:
  // The library's callbacks are plain functions without an object, so they find the running test
  // through this pointer. It is valid from SetUp to the end of TearDown.
  static TRCTest*& Me() {
    static TRCTest* me = nullptr;
    return me;
  }
  void SetUp() override {
    StageTest::SetUp();
    Me() = this;
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/brisko_trc_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    WriteDisc();
    const std::string disc = DiscDir();
    // Static, so that the argument pointers stay valid after SetUp returns.
    static char name[] = "brisko_platform_tests";
    static char headless[] = "--headless";
    static char* argv[] = {name, headless, nullptr};
    OSHostSetArgs(2, argv);
    OSInit();
    OSHostSetClock(OSHostClock::Virtual);
    OSHostSetMainThread();
    THREAD_init();
    // Starts from the current options so that the others keep their values. The folders are set
    // before the drive, the file system and the library start.
    HostOptions o = HostGetOptions();
    o.discDir = disc;
    o.hostDir = root_.string();
    o.nandDir = (root_ / "nand").string();
    HostSetOptions(o);
    DVDInit();
    FILESYSOPTS opts;
    opts.size = sizeof opts;
    FILESYS_getopts(&opts);
    // Uses 32-byte alignment whatever was asked for. Memory from HeapAlign may be released with
    // free, which is what HeapDelete does.
    opts.alloc = [](const char*, int size, int) { return HeapAlign(size_t(size), 32); };
    opts.free = [](void* p) { HeapDelete(p); };
    FILESYS_setopts(&opts);
    ASSERT_EQ(FILESYS_init(48, 0, 48), 1);
    NANDTestReset();
    // The library's singletons outlive a test, so what the previous one left is dropped before
    // this one starts.
    ForgetLibrary();
    // The movie is shown and updated before StartLibrary, so its three functions exist by the time
    // a dialog needs them.
    ASSERT_TRUE(Show(kRootMovie));
    Update();
    StartLibrary();
  }
  // The library goes first, while the file system and the stage still stand. The folder is removed
  // once nothing reads it, and the pointer for the callbacks is cleared last.
  void TearDown() override {
    NANDTestReset();
    TRCVizo::Destroy();
    ForgetLibrary();
    FILESYS_restore();
    StageTest::TearDown();
    fs::remove_all(root_);
    Me() = nullptr;
  }

  // The qualified name is needed: a bare ForgetLibrary would find this member and recurse for
  // ever.
  static void ForgetLibrary() { trctest::ForgetLibrary(); }

  // Depends on root_, so it can be called only after SetUp has made the folder.
  virtual std::string DiscDir() const { return (root_ / "disc").string(); }
  virtual void WriteDisc() {
    std::vector<std::u16string> english, german, italian;
    std::vector<std::pair<std::string, uint32_t>> numbers;
    for (const auto& [key, text] : Keys()) {
      // The number is taken before the text is added, so it equals the text's index; the first key
      // gets 0.
      numbers.emplace_back(key, uint32_t(english.size()));
      english.push_back(brisko::tools::Utf8ToUcs2(text));
    }
    // All three languages carry the English texts, so the messages a test expects do not depend on
    // which of them is chosen.
    german = italian = english;
    std::string error;
    Put("data/locale/trc/string.idx", brisko::tools::WriteStringIdx(numbers, &error));
    ASSERT_TRUE(error.empty()) << error;
    Put("data/locale/trc/ENG_US.loc", brisko::tools::WriteLocFile({english}));
    Put("data/locale/trc/GER_DE.loc", brisko::tools::WriteLocFile({german}));
    Put("data/locale/trc/ITA_IT.loc", brisko::tools::WriteLocFile({italian}));
    // The two images have different seeds, so an icon put in the banner's place would show.
    Put("data/saveicons/icon0.tpl", Image(0x40 + 0x1200, 1));
    Put("data/saveicons/banner.tpl", Image(0x40 + 0x6000, 2));
    // The same code names the title folder in Home. The disc folder exists by now because Put has
    // created it.
    std::ofstream(root_ / "disc/disc.ini") << "productcode=RSKE00\n";
  }
  // Byte i is i * 13 + seed, cut to eight bits. With seed 2, byte 0x40 is 64 * 13 + 2 = 834,
  // stored as 66.
  static std::vector<uint8_t> Image(size_t n, int seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + seed);
    return v;
  }
  void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
    const fs::path p = root_ / "disc" / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // The game's side: a body of 9,984 bytes, results recorded.
  static void GetDataSave(void** data, int* size, const char** summary, const char**, const char16_t** typeName) {
    *data = Me()->body.data();
    *size = int(Me()->body.size());
    *summary = Me()->summary.c_str();
    *typeName = u"profile";
  }
  static void SetDataLoad(void** data, int* size) {
    // Each request starts from zeros. If the library never asks for a buffer, loaded stays empty.
    Me()->loaded.assign(9984, 0);
    *data = Me()->loaded.data();
    *size = 9984;
  }
  // A successful save of file 0 is recorded as "save 1 0".
  static void SaveResults(int ok, int file) { Me()->results.push_back("save " + std::to_string(ok) + " " + std::to_string(file)); }
  static void LoadResults(int ok, int file) { Me()->results.push_back("load " + std::to_string(ok) + " " + std::to_string(file)); }
  static void DeleteDone(int ok) { Me()->results.push_back("delete " + std::to_string(ok)); }
  static void BootcheckDone(int ok) { Me()->results.push_back("boot " + std::to_string(ok)); }
  static TRC_LANG_DEF GetLanguage() { return Me()->language; }
  static int GetAutoEnabled() { return 0; }

  // Separate from SetUp so that a test can call ForgetLibrary, change the language and start
  // again.
  void StartLibrary() {
    TRC_InitInfo info;
    info.stringFolder = "data\\locale\\trc";
    info.fileTypeCount = 1;
    info.fileTypeSizes[0] = 9960;
    info.fileTypeNames[0] = u"profile";
    info.iconFile = "data/saveicons/icon0.tpl";
    info.bannerFile = "data/saveicons/banner.tpl";
    info.bannerTitle = u"Game";
    info.bannerComment = u"Profiles";
    info.gameName = u"Game";
    info.mainMenuName = u"Main Menu";
    info.mentionExistingData = false;
    info.New = HeapNew;
    info.Delete = HeapDelete;
    info.AllocAlign = HeapAlign;
    info.GetDataSave = GetDataSave;
    info.SetDataLoad = SetDataLoad;
    info.SaveResults = SaveResults;
    info.LoadResults = LoadResults;
    info.DeleteDone = DeleteDone;
    info.BootcheckDone = BootcheckDone;
    info.GetLanguage = GetLanguage;
    info.GetAutoEnabled = GetAutoEnabled;
    // Comes after all the defaults, so an override can replace any field.
    Adjust(info);
    // The record goes in first, because the strings and icons are loaded from the paths it names.
    TRC_InitTRCSystem(info);
    TRC_LoadLocale();
    TRC_LoadIcons();
    // 9984 is 9960 rounded up to a multiple of 32 (312 * 32). The 24 bytes after the profile stay
    // zero.
    body.assign(9984, 0);
    for (size_t i = 0; i < 9960; ++i) body[i] = uint8_t(i * 7 + 3);
  }
  virtual void Adjust(TRC_InitInfo&) {}

  // One frame of the library and one retrace; what the movie received.
  std::vector<Popup> Frame() {
    // Discards what was traced before this frame. A popup shown directly by a starting call has to
    // be fetched with Take first.
    log.clear();
    TRC_Update(16);
    OSHostAdvanceRetrace();
    return Take();
  }
  // Frames until the machine rests (at most n).
  std::vector<Popup> Run(int n = 10) {
    std::vector<Popup> all;
    for (int i = 0; i < n; ++i) {
      for (const Popup& p : Frame()) all.push_back(p);
      // Tested after the frame, so even a resting machine gets one. If it does not rest within n
      // frames, the loop ends without reporting a failure.
      if (TRCStateMachine::GetSM()->CurrentState() == TRC_STATE_STANDBY) break;
    }
    return all;
  }
  // The popups (and closings, as name "kill:NAME") in the trace so far.
  std::vector<Popup> Take() {
    std::vector<Popup> out;
    for (size_t i = 0; i < log.size(); ++i) {
      // A record needs its tag and seven more entries, so a tag at 0 needs at least eight in the
      // log. Skipping the arguments keeps a text such as "kill" inside one from being read as a
      // tag.
      if (log[i] == "popup" && i + 7 < log.size()) {
        out.push_back({log[i + 1], log[i + 2], log[i + 3], log[i + 4], log[i + 5], log[i + 6], log[i + 7]});
        i += 7;
      } else if (log[i] == "kill" && i + 1 < log.size()) {
        out.push_back({"kill:" + log[i + 1], "", "", "", "", "", ""});
        ++i;
      } else if (log[i] == "killsaveload") {
        out.push_back({"killsaveload", "", "", "", "", "", ""});
      }
    }
    // Emptied so that each popup is handed out once.
    log.clear();
    return out;
  }
  // Closings are included, with their "kill:" prefix.
  static std::vector<std::string> Names(const std::vector<Popup>& p) {
    std::vector<std::string> n;
    for (const Popup& x : p) n.push_back(x.name);
    return n;
  }
  // The movie's answer to the newest dialog.
  std::vector<Popup> Answer(int button) {
    log.clear();
    // The popup name is a fixed "x"; only the button value differs between answers. Answer(1)
    // sends iButtonValue=1.
    const std::string text = "TRCSetPopupOption?strPopupName=x&iButtonValue=" + std::to_string(button);
    // Built from a named string, so the characters outlive the command.
    Qip::CmdDecomposer command(text.c_str());
    Vizo().DoJobFS(TRCVizo::SetPopupOption, command);
    return Take();
  }
  // Creates the instance if nothing has done so yet; TearDown destroys it.
  static TRCVizo& Vizo() {
    if (TRCVizo::s_pInstance == nullptr) TRCVizo::Create();
    return *TRCVizo::s_pInstance;
  }

  fs::path Home() const { return root_ / "nand/title/RSKE00/data"; }
  // A missing file gives an empty vector, which lets a test check that nothing was written.
  std::vector<uint8_t> HomeFile(const char* name) const {
    std::ifstream in(Home() / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  void PutHome(const char* name, const std::vector<uint8_t>& bytes) {
    // Unlike Put, this creates no folders, so Home must already exist, for example from an earlier
    // save.
    std::ofstream(Home() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  fs::path root_;
  // The first is what a save hands over, the second what a load has delivered.
  std::vector<uint8_t> body, loaded;
  std::string summary = "Profile summary";
  // In the order the callbacks came. Each test has a fixture object of its own, so the list starts
  // empty.
  std::vector<std::string> results;
  // Read whenever the library asks, so set it before StartLibrary to choose the strings that are
  // loaded.
  TRC_LANG_DEF language = TRC_LANG_ENGLISH;
};

}  // namespace trctest
