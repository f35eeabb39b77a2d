// The folders the options name, checked before the console starts, so a typo
// is one clear line instead of a white screen or a run that writes nothing.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "sdk/host/audio/wavfile.h"
#include "sdk/host/options/options.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Stop(int code, const std::string& message) {
  std::fprintf(stderr, "brisko: %s\n", message.c_str());
  std::exit(code);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Creates the folder and its parents; the reason it cannot be written, or "".
std::string MakeWritableFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return ec.message();
  if (!fs::is_directory(path, ec)) return "it is not a folder";
  if (access(path.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

}  // namespace

void HostOptionsCheck() {
  const HostOptions& o = HostGetOptions();
  std::error_code ec;

  const fs::file_status disc = fs::status(o.discDir, ec);
  if (!fs::exists(disc)) Stop(1, "the disc folder " + Quoted(o.discDir) + " does not exist");
  if (!fs::is_directory(disc)) Stop(1, "the disc " + Quoted(o.discDir) + " is not a folder");
  if (fs::directory_iterator(o.discDir, ec) == fs::directory_iterator()) {
    Stop(1, "the disc folder " + Quoted(o.discDir) +
                (ec ? " cannot be read: " + ec.message() : " is empty"));
  }

  if (!fs::is_directory(o.hostDir, ec)) {
    Stop(kHostExitUsage, "the --host-dir folder " + Quoted(o.hostDir) + " does not exist");
  }
  // The default flash folder is made when the first save is written; one named
  // on the command line is made now, so a wrong path shows at once.
  if (o.nandDir != HostDefaultOptions().nandDir) {
    const std::string nand = MakeWritableFolder(o.nandDir);
    if (!nand.empty()) {
      Stop(kHostExitUsage, "cannot use " + Quoted(o.nandDir) + " for saves: " + nand);
    }
  }
  // The WAV file exists, valid and empty, from the start; the sound output fills it
  // once it runs.
  if (!o.wavFile.empty()) {
    HostWavFile wav;
    std::string why;
    if (!wav.Open(o.wavFile, 32000, 2, &why)) {
      Stop(kHostExitUsage, "cannot write the WAV file " + Quoted(o.wavFile) + ": " + why);
    }
  }
  if (!o.screenshotDir.empty()) {
    const std::string shots = MakeWritableFolder(o.screenshotDir);
    if (!shots.empty()) {
      Stop(kHostExitUsage, "cannot write screenshots into " + Quoted(o.screenshotDir) + ": " + shots);
    }
  }
}
