// The folders the options name, checked before the console starts, so a typo
// is one clear line instead of a white screen or a run that writes nothing.
#include <unistd.h>

#include <cctype>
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

// The path below the folder whose components match `rel`'s without regard to
// case, as the disc's names are matched; "" when one is missing.
std::string FindNoCase(const fs::path& folder, const fs::path& rel) {
  fs::path at = folder;
  for (const fs::path& part : rel) {
    std::error_code ec;
    std::string want = part.string();
    for (char& c : want) c = char(std::tolower(static_cast<unsigned char>(c)));
    bool found = false;
    for (fs::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (name == want) {
        at = it->path();
        found = true;
        break;
      }
    }
    if (!found) return "";
  }
  return at.string();
}

// The files the boot reads before anything else can show: the attribute
// database. A folder without them holds no game.
constexpr const char* kBootFiles[] = {"data/db/db.vlt", "data/db/db.bin"};

// Creates the folders above a file to be written; the reason it cannot, or "".
std::string MakeParentFolders(const std::string& file) {
  const fs::path parent = fs::path(file).parent_path();
  if (parent.empty()) return "";
  std::error_code ec;
  fs::create_directories(parent, ec);
  return ec ? ec.message() : "";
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
  for (const char* file : kBootFiles) {
    if (FindNoCase(o.discDir, file).empty()) {
      Stop(1, "the disc folder " + Quoted(o.discDir) + " holds no game: " + file + " is missing");
    }
  }

  if (!fs::exists(o.hostDir, ec)) {
    Stop(kHostExitUsage, "the --host-dir folder " + Quoted(o.hostDir) + " does not exist");
  }
  if (!fs::is_directory(o.hostDir, ec)) {
    Stop(kHostExitUsage, "the --host-dir " + Quoted(o.hostDir) + " is not a folder");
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
    std::string why = MakeParentFolders(o.wavFile);
    if (!why.empty() || !wav.Open(o.wavFile, 32000, 2, &why)) {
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
