// The whole game's start-up owns the memory pools and comes up once per
// process, so benchmarks that run the program's own loop run each time in a
// child process: on the processors of a mask, with a home folder of its own
// (its flash-memory folder "nand" inside), handing its result back through a
// pipe.
#pragma once

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchgame {

// The processors this process may use, or the first of them alone.
inline cpu_set_t Processors(bool oneCore) {
  cpu_set_t mask;
  sched_getaffinity(0, sizeof mask, &mask);
  if (!oneCore) return mask;
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &mask)) {
      CPU_SET(c, &one);
      break;
    }
  return one;
}

// run(home, &result) in a child on the processors of mask; false when the
// child failed or run answered false. Result is copied as bytes.
template <typename Result, typename Run>
bool RunInChild(const cpu_set_t& mask, const char* name, Run run, Result* out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    // Threads the game starts inherit the mask of the thread that starts them.
    sched_setaffinity(0, sizeof mask, &mask);
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / (std::string(name) + "." + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "nand");
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    Result r{};
    const bool ran = run(home, &r);
    std::filesystem::remove_all(home);
    const bool sent = ran && write(fds[1], &r, sizeof r) == ssize_t(sizeof r);
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  Result r{};
  const bool got = read(fds[0], &r, sizeof r) == ssize_t(sizeof r);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  *out = r;
  return true;
}

}  // namespace benchgame
