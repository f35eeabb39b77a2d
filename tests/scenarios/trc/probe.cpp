// The program with a watcher that drives the requirement library as a save
// screen would, once the title is up: at frame 400 the profile's save with the
// overwrite question, at 520 an attended load and at 600 an attended delete;
// the input script answers their dialogs; at 700 the name keyboard for a kid's
// name, on which the script types. It prints a line whenever the
// library's state, its dialog count or the dialog flag changes, when each
// operation ends, the flash folder's files after each, and the typed name.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Main.h"
#include "foundation/system/systask.h"
#include "platform/requirements/TRC.h"
#include "platform/requirements/TRCStateMachine.h"
#include "platform/requirements/TRCUtility.h"
#include "sdk/host/options/options.h"
#include "sdk/os/os.h"
#include "sdk/vi/vi.h"

namespace {

std::string gLast[3];
std::vector<char> gBlock(9960), gLoaded(9960);
int gStep = 0;

void Report(int slot, const std::string& line) {
  if (slot >= 0) {
    if (line == gLast[slot]) return;
    gLast[slot] = line;
  }
  std::printf("%u %s\n", unsigned(VIGetRetraceCount()), line.c_str());
  std::fflush(stdout);
}

void ListFlash() {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  const fs::path root = HostGetOptions().nandDir;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files.push_back(it->path().filename().string() + " " + std::to_string(it->file_size()));
  std::sort(files.begin(), files.end());
  std::string line = "files";
  for (const std::string& f : files) line += " " + f;
  Report(-1, line);
}

void Saved(bool ok) {
  Report(-1, std::string("save done ") + (ok ? "1" : "0"));
  ListFlash();
}

void (*gGlueLoadResults)(int, int) = nullptr;
void (*gGlueDeleteDone)(int) = nullptr;

// The glue's own callbacks run first; the lines come after.
void LoadEnded(int ok, int file) {
  gGlueLoadResults(ok, file);
  Report(-1, std::string("load done ") + (ok ? "1" : "0") + (gLoaded == gBlock ? " same" : " different"));
}

void DeleteEnded(int ok) {
  gGlueDeleteDone(ok);
  Report(-1, std::string("delete done ") + (ok ? "1" : "0"));
  ListFlash();
}

void Typed(bool ok) {
  std::string name;
  for (const char16_t* c = TRC::GetKeyboardOutput(); *c != 0; ++c) name += *c < 0x80 ? char(*c) : '?';
  Report(-1, std::string("keyboard done ") + (ok ? "1 " : "0 ") + name);
}

int Watch(int, int) {
  TRCStateMachine* sm = TRCStateMachine::GetSM();
  Report(0, "state " + std::to_string(int(sm->CurrentState())));
  Report(1, "dialogs " + std::to_string(gTRCmsgdialogStack.Count()));
  Report(2, std::string("dialog flag ") + (TRCUtilityManager::Instance()->IsActive(TRC_UTIL_DIALOG) ? "1" : "0"));
  const uint32_t frame = VIGetRetraceCount();
  if (gStep == 0 && frame >= 400) {
    gStep = 1;
    for (size_t i = 0; i < gBlock.size(); ++i) gBlock[i] = char(i * 7 + 3);
    TRC::DoSave(0, "probe", gBlock.data(), &Saved, true);
  } else if (gStep == 1 && frame >= 520) {
    gStep = 2;
    // The load goes into a block of its own, so that the line can tell
    // whether what came back is what was saved.
    gGlueLoadResults = gInitInfo.LoadResults;
    gInitInfo.LoadResults = &LoadEnded;
    TRC::gSaveFileBody = gLoaded.data();
    TRC_Load(0, TRC_LOAD_ATTENDED);
  } else if (gStep == 2 && frame >= 600) {
    gStep = 3;
    gGlueDeleteDone = gInitInfo.DeleteDone;
    gInitInfo.DeleteDone = &DeleteEnded;
    TRC_Delete(0, TRC_DELETE_ATTENDED, false);
  } else if (gStep == 3 && frame >= 700) {
    gStep = 4;
    // A kid's name: seven characters at most.
    TRC::OpenKeyboard(7, &Typed, u"Name", u"");
    Report(-1, std::string("keyboard ") + (TRCUtilityManager::Instance()->IsActive(TRC_UTIL_KEYBOARD) ? "open" : "closed"));
  }
  return 0;
}

void OnStep(const char* step) {
  if (std::string(step) == "screenshots") SYNCTASK_add(&Watch, -1, 0);
}

}  // namespace

int main(int argc, char** argv) {
  OSHostSetArgs(argc, argv);
  SetStartupTrace(&OnStep);
  MainThread(argc, argv);
  return 0;
}
