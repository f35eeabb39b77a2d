// hostfiles: writes sample settings files and recorded input scripts into a folder.
//   hostfiles settings DIR | hostfiles scripts DIR
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tools/hostfiles/hostfiles.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "settings") != 0 && std::strcmp(argv[1], "scripts") != 0)) {
    std::fprintf(stderr, "usage: hostfiles settings|scripts DIR\n");
    return 2;
  }
  const bool settings = std::strcmp(argv[1], "settings") == 0;
  for (const HostFileSample& s : settings ? WriteSettingsSamples() : WriteInputScriptSamples()) {
    const std::string path = std::string(argv[2]) + "/" + s.name;
    std::ofstream out(path, std::ios::binary);
    out << s.text;
    if (!out) {
      std::fprintf(stderr, "hostfiles: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
