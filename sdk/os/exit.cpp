// Leaving the program: back to the menu, power off, a fatal error, a restart.
//
// Each ends the process without running static destructors: worker threads
// (graphics, audio, disc) may still be inside the objects they would destroy.
// Modules that must finish a file register with OSHostAtExit instead.
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "sdk/host/options/options.h"
#include "sdk/os/internal.h"

namespace {

struct ExitHandlers {
  std::mutex lock;
  std::vector<void (*)()> handlers;
};

ExitHandlers& Handlers() {
  static ExitHandlers* h = new ExitHandlers;
  return *h;
}

void RunExitHandlers() {
  std::vector<void (*)()> handlers;
  {
    ExitHandlers& h = Handlers();
    std::lock_guard<std::mutex> lk(h.lock);
    handlers.swap(h.handlers);
  }
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) (*it)();
  std::fflush(nullptr);
}

[[noreturn]] void End(int code) {
  RunExitHandlers();
  _exit(code);
}

}  // namespace

void OSHostAtExit(void (*fn)()) {
  ExitHandlers& h = Handlers();
  std::lock_guard<std::mutex> lk(h.lock);
  // A run that ends by returning from main finishes its files too.
  static bool atExit = (std::atexit(&RunExitHandlers), true);
  (void)atExit;
  h.handlers.push_back(fn);
}

void OSHostExit(int code) { End(code); }

void OSRestart(uint32_t /*resetCode*/) {
  int argc = 0;
  char** argv = osi::ProgramArgs(&argc);
  RunExitHandlers();
  execv("/proc/self/exe", argv);
  std::fprintf(stderr, "brisko: cannot run the program again: %s\n", std::strerror(errno));
  _exit(OS_EXIT_FATAL);
}

void OSReturnToMenu() { End(OS_EXIT_RETURN_TO_MENU); }

void OSShutdownSystem() { End(OS_EXIT_SHUTDOWN); }

void OSFatal(const char* message) {
  const size_t n = message ? std::strlen(message) : 0;
  std::fprintf(stderr, "brisko: fatal error: %s%s", n ? message : "OSFatal", n && message[n - 1] == '\n' ? "" : "\n");
  End(OS_EXIT_FATAL);
}

// The console's debug output: a person sees it with --verbose only, so that
// every line of an ordinary run is the program's own.
void OSReport(const char* format, ...) {
  if (!HostGetOptions().verbose) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}
