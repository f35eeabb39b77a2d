// Start-up of the stand-in and the program's arguments.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "sdk/os/internal.h"

namespace {

// Keeps one copy of the program's arguments and runs the one-time start-up that reads them. The
// copy comes from OSHostSetArgs or, if ProgramArgs is called first, from the kernel's record.
// OSInit parses options from it, and OSRestart hands the same array to execv.
struct Args {
  std::mutex lock;
  bool known = false;
  std::vector<std::string> text;
  std::vector<char*> argv;  // into text, null-terminated
};

Args& TheArgs() {
  static Args* a = new Args;
  return *a;
}

// Holding the lock.
void Store(Args& a, std::vector<std::string> text) {
  a.text = std::move(text);
  a.argv.clear();
  // These pointers reach into a.text, so a later Store leaves any array handed out earlier
  // dangling.
  for (std::string& s : a.text) a.argv.push_back(s.data());
  a.argv.push_back(nullptr);
  a.known = true;
}

// The arguments as the kernel keeps them: each one followed by a zero byte.
std::vector<std::string> ReadCommandLine() {
  std::vector<std::string> args;
  if (std::FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
    std::string current;
    for (int c; (c = std::fgetc(f)) != EOF;) {
      if (c == 0) {
        // Two zero bytes in a row give an empty argument, which is kept.
        args.push_back(std::move(current));
        current.clear();
      } else {
        current.push_back(char(c));
      }
    }
    if (!current.empty()) args.push_back(std::move(current));
    std::fclose(f);
  }
  if (args.empty()) args.push_back("brisko");
  return args;
}

}  // namespace

namespace osi {

char** ProgramArgs(int* argc) {
  Args& a = TheArgs();
  std::lock_guard<std::mutex> lk(a.lock);
  // For "prog -v" argv holds three entries with the closing null, so argc is 2.
  if (!a.known) Store(a, ReadCommandLine());
  *argc = int(a.argv.size()) - 1;
  return a.argv.data();
}

}  // namespace osi

void OSHostSetArgs(int argc, char** argv) {
  std::vector<std::string> text;
  for (int i = 0; i < argc && argv[i]; ++i) text.emplace_back(argv[i]);
  if (text.empty()) text.push_back("brisko");
  Args& a = TheArgs();
  std::lock_guard<std::mutex> lk(a.lock);
  Store(a, std::move(text));
}

void OSInit() {
  static std::once_flag once;
  // Concurrent callers wait here until the first has finished.
  std::call_once(once, [] {
    int argc = 0;
    char** argv = osi::ProgramArgs(&argc);
    HostOptionsParse(argc, argv);
    HostOptionsCheck();
    osi::StartSignalThread();
    MEMHostInitBanks();
    if (HostGetOptions().headless) OSHostSetClock(OSHostClock::Virtual);
    // The first caller's thread becomes the one whose waits advance the virtual clock.
    OSHostSetMainThread();
  });
}
