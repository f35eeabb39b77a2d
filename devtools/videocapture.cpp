/*
 * Holds one shared copy of the capture parameters and passes buffer requests to its two callbacks,
 * so before Init an allocation gives null and the path is empty.
 */
#include "devtools/videocapture.h"

namespace VideoCapture {

TInitParams initParams;

void Init(const TInitParams& params) { initParams = params; }

void* VideoCaptureMemAlloc(const char* label, int size, int allocType) {
  return initParams.allocate != nullptr ? initParams.allocate(label, size, allocType) : nullptr;
}

void VideoCaptureMemFree(void* block) {
  if (initParams.free != nullptr && block != nullptr) initParams.free(block);
}

const char* GetCapturePath() { return initParams.capturePath != nullptr ? initParams.capturePath : ""; }

}  // namespace VideoCapture
