// Ctrl+C and SIGTERM. A signal handler may not finish files, so the signals are
// blocked in every thread and one thread of the host waits for them, then ends
// the program through the exit handlers with the shell's codes (128 + signal).
#include <pthread.h>
#include <signal.h>

#include <thread>

#include "sdk/os/internal.h"

namespace osi {

void StartSignalThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // Threads started later inherit the mask, so only the waiting thread sees them.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    OSHostExit(128 + signal);
  }).detach();
}

}  // namespace osi
