// Fade-box tables on arbitrary bytes: up to 64 geometries' boxes are read,
// their matrices and boxes filled; nothing reads past the text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/fuzz_memory.h"
#include "world/areadrawmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = FuzzBringUpMemory();
  (void)ready;
  if (size > (1u << 16)) return 0;
  // An exactly sized copy, so any read past the end is caught.
  std::vector<char> text(data, data + size);
  std::vector<AreaDrawManager::FadeableGeometry> boxes(64);
  const int read = ReadFadeBoxes(text.empty() ? nullptr : text.data(), static_cast<int>(text.size()), boxes.data(),
                                 static_cast<int>(boxes.size()));
  // Touch what was written so the sanitizers see every field.
  volatile float sum = 0.0f;
  for (int i = 0; i < read; ++i) sum = sum + boxes[size_t(i)].mInverseBoxMatrix(3, 0) + boxes[size_t(i)].mBox.mExtents.x;
  return 0;
}
