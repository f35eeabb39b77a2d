// The allocator through which the VP6 decoder takes its memory from the movie
// library's hooks.
#pragma once

namespace Vorn::Allocator {
class IAllocator {
 public:
  virtual void* Alloc(int size, const char* const* tags) = 0;
  virtual void Free(void* p, int size) = 0;
  virtual int AddRef() = 0;
  virtual int Release() = 0;
  virtual ~IAllocator() = default;
};
}  // namespace Vorn::Allocator

namespace VIDP {
class MyAllocator : public Vorn::Allocator::IAllocator {
 public:
  void* Alloc(int size, const char* const* tags) override;
  void Free(void* p, int size) override;
  int AddRef() override { return ++mRefs; }
  int Release() override;

  int mRefs = 1;
  int mPeak = 0;
  int mCurrent = 0;
  int mCount = 0;
};
extern MyAllocator myalloc;
}  // namespace VIDP

namespace Vp6 {
extern Vorn::Allocator::IAllocator* gAllocator;
void SetAllocator(Vorn::Allocator::IAllocator* allocator);
void* Alloc(int size);
void Free(void* p);
}  // namespace Vp6
