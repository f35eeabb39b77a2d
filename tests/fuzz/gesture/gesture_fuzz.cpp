// The gesture data file reader on arbitrary bytes. A file that loads is run
// against a swing and a pointer sweep, then written back and read again, which
// must give the same bytes; a refused one must leave nothing defined. Nothing
// may crash, read outside the file or leave a block behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "input/gestures/callbacks.h"
#include "input/gestures/definitions.h"
#include "input/gestures/serializer.h"
#include "input/gestures/zemba.h"
#include "tools/gesture/gesturetext.h"
#include "tools/gesture/hostplatform.h"

namespace {

using namespace Vorn::Zemba;

int gCalls = 0;
void Count(const ZembaOutput*, void*) { ++gCalls; }

void Drive() {
  CallbackManager::GetInstance()->RegisterCallback("TB_ServeToss", &Count, nullptr);
  static const int kSwing[] = {0, 0, 0, 0, 0, 0, -100, -250, -400, -300, -150, 0, 200, 420, 0, 0};
  for (int f = 0; f < 40; ++f) {
    Input in;
    in.accX = int16_t(kSwing[f % 16]);
    in.accY = int16_t(f % 5 == 0 ? 300 : 0);
    in.accZ = 100;
    in.nunAccZ = int16_t(f % 3 == 0 ? 50 : 0);
    in.numPoints = f % 4;
    for (int p = 0; p < in.numPoints; ++p) {
      in.points[p].x = 100 + 200 * p + 10 * f;
      in.points[p].y = 384;
    }
    Update(f % 2, in);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 10)) return 0;
  HostZembaPlatform platform;
  Initialize(&platform);
  const std::vector<uint8_t> file(data, data + size);
  if (LoadFromImage(file.data(), uint32_t(file.size()))) {
    Drive();
    std::vector<uint8_t> again;
    if (!GestureTool::WriteGestureFile(again)) std::abort();
    Shutdown();
    Initialize(&platform);
    if (!LoadFromImage(again.data(), uint32_t(again.size()))) std::abort();
    std::vector<uint8_t> third;
    if (!GestureTool::WriteGestureFile(third) || third != again) std::abort();
  } else if (MachineDefinitionManager::Peek()->definitions.size() != 0 ||
             SequenceDefinitionManager::Peek()->definitions.size() != 0) {
    std::abort();
  }
  Shutdown();
  if (platform.Outstanding() != 0) std::abort();
  return 0;
}
