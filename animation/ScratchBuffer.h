// The library's three shared scratch pose buffers. The run blender uses record
// 0 and the turn blender record 1; whoever configures a blender fills the record
// with a pose buffer for the skeleton and counts itself as a user.
#pragma once

namespace VornGLAnim {

class ScratchBuffer {
 public:
  static constexpr int kNumBuffers = 3;

  static ScratchBuffer* GetScratchBuffer(int i);
  // One user fewer; the last one gives the buffer back through the graphics
  // library's free hook.
  void FreeBuffer();

  float* mBuffer = nullptr;
  unsigned mSize = 0;  // bytes
  int mUsers = 0;
};

struct ScratchBufferHelper {
  static ScratchBuffer mScratchBuffers[ScratchBuffer::kNumBuffers];
};

}  // namespace VornGLAnim
