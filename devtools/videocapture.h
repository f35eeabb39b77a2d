// The capture parameters: where the files go and where the capture's frame
// and file buffers come from.
#pragma once

namespace VideoCapture {

struct TInitParams {
  const char* capturePath = nullptr;  // the folder prefix of every file name
  void* (*allocate)(const char* label, int size, int allocType) = nullptr;
  int (*free)(void* block) = nullptr;
};

extern TInitParams initParams;

void Init(const TInitParams& params);
// Null when no allocator is installed or it has no room.
void* VideoCaptureMemAlloc(const char* label, int size, int allocType);
void VideoCaptureMemFree(void* block);
const char* GetCapturePath();

}  // namespace VideoCapture
