// gesturec: writes a gesture data file from its readable form, or dumps one.
//   gesturec OUT.gsm IN.txt...      every text's definitions into one file
//   gesturec --dump IN.gsm          the file as text on standard output
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "input/gestures/serializer.h"
#include "input/gestures/zemba.h"
#include "tools/gesture/gesturetext.h"
#include "tools/gesture/hostplatform.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: gesturec OUT.gsm IN.txt...\n       gesturec --dump IN.gsm\n");
    return 2;
  }
  HostZembaPlatform platform;
  Vorn::Zemba::Initialize(&platform);
  int rc = 0;
  if (std::strcmp(argv[1], "--dump") == 0) {
    if (!Vorn::Zemba::LoadFromFiles(argv[2])) {
      std::fprintf(stderr, "gesturec: %s is not a valid gesture data file\n", argv[2]);
      rc = 1;
    } else {
      std::fputs(GestureTool::DumpGestureText().c_str(), stdout);
    }
  } else {
    for (int i = 2; i < argc && rc == 0; ++i) {
      std::string text, error;
      if (!GestureTool::ReadFile(argv[i], text)) {
        std::fprintf(stderr, "gesturec: cannot read %s\n", argv[i]);
        rc = 1;
      } else if (!GestureTool::ParseGestureText(text, &error)) {
        std::fprintf(stderr, "gesturec: %s: %s\n", argv[i], error.c_str());
        rc = 1;
      }
    }
    std::vector<uint8_t> bytes;
    if (rc == 0 && (!GestureTool::WriteGestureFile(bytes) || !GestureTool::WriteFile(argv[1], bytes))) {
      std::fprintf(stderr, "gesturec: cannot write %s\n", argv[1]);
      rc = 1;
    }
  }
  Vorn::Zemba::Shutdown();
  return rc;
}
