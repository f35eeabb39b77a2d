// The exit list and the fatal-error path.
#include "foundation/system/abortmsg.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "foundation/system/printstr.h"
#include "sdk/os/os.h"

namespace {

HALXEXITFN exitfunctions[HALX_MAXEXITS];
constexpr int kAbortBufferSize = 512;

void FormatAbort(char (&buffer)[kAbortBufferSize], const char* format, va_list args) {
  buffer[0] = '\0';
  if (format != nullptr) std::vsnprintf(buffer, sizeof buffer, format, args);
}

}  // namespace

HALXABORTFN HALXabortmessage = SYSTEM_abortmessage;
const char* HALXabortfilename = nullptr;
int HALXabortlinenum = 0;

void HALX_addexit(HALXEXITFN fn) {
  for (HALXEXITFN f : exitfunctions)
    if (f == fn) return;
  for (HALXEXITFN& slot : exitfunctions) {
    if (slot == nullptr) {
      slot = fn;
      return;
    }
  }
}

void HALX_removeexit(HALXEXITFN fn) {
  for (HALXEXITFN& slot : exitfunctions) {
    if (slot == fn) {
      slot = nullptr;
      return;
    }
  }
}

void HALX_restore() {
  for (int i = HALX_MAXEXITS - 1; i >= 0; --i) {
    HALXEXITFN fn = exitfunctions[i];
    if (fn != nullptr) {
      exitfunctions[i] = nullptr;
      fn();
    }
  }
}

void HALX_exit() {
  HALX_restore();
  // The console simply halts here; on the host the exit status tells whoever
  // started the program that it stopped on a fatal error.
  std::exit(OS_EXIT_FATAL);
}

void HALX_abortmessage(const char* format, ...) {
  char buffer[kAbortBufferSize];
  va_list args;
  va_start(args, format);
  FormatAbort(buffer, format, args);
  va_end(args);
  HALXabortmessage("%s", buffer);
  HALX_exit();  // a hook that returns still stops the program
}

void SYSTEM_abortmessage(const char* format, ...) {
  char buffer[kAbortBufferSize];
  va_list args;
  va_start(args, format);
  FormatAbort(buffer, format, args);
  va_end(args);
  PRINT_string(PRINT_CH_ALERT, "ERROR: %s", buffer);
  if (HALXabortfilename != nullptr)
    PRINT_string(PRINT_CH_ALERT, "FILE %s LINE %d\n", HALXabortfilename, HALXabortlinenum);
  // The print devices discard their text, so the reason for stopping would be
  // lost on the host; the developer's console gets it too.
  std::fprintf(stderr, "ERROR: %s\n", buffer);
  std::fflush(stderr);
  HALX_exit();
}

void DEBUG_break() {}
