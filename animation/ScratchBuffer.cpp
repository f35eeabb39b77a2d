/*
 * Hands out shared pose buffers by index and releases a record's memory when its last user leaves.
 */
#include "animation/ScratchBuffer.h"

#include "graphics/runtime/allocator.h"

namespace VornGLAnim {

ScratchBuffer ScratchBufferHelper::mScratchBuffers[ScratchBuffer::kNumBuffers];

ScratchBuffer* ScratchBuffer::GetScratchBuffer(int i) {
  return i >= 0 && i < kNumBuffers ? &ScratchBufferHelper::mScratchBuffers[i] : nullptr;
}

void ScratchBuffer::FreeBuffer() {
  --mUsers;
  // A record that was never filled has nothing to give back.
  if (mUsers <= 0 && mBuffer != nullptr) {
    VornGLInternal::VornGLFree(mBuffer, mSize);
    mBuffer = nullptr;
  }
}

}  // namespace VornGLAnim
