// The allocator interfaces the sound engine takes from the game: the reference-
// counted allocator with tagged requests and the core allocator with names and
// alignment.
#pragma once

namespace Vorn {

// What an allocation asks for beyond its size.
struct TagValuePair {
  const char* name = nullptr;
  unsigned int flags = 0;
  unsigned int alignment = 0;        // 0: the allocator's own
  unsigned int alignmentOffset = 0;
};

namespace Allocator {

class IAllocator {
 public:
  virtual void* Alloc(unsigned long size, const TagValuePair& tags) = 0;
  virtual void Free(void* block, unsigned long size) = 0;
  virtual int AddRef() = 0;
  virtual int Release() = 0;
  virtual ~IAllocator() = default;
};

class ICoreAllocator {
 public:
  virtual void* Alloc(unsigned long size, const char* name, unsigned int flags) = 0;
  virtual void* Alloc(unsigned long size, const char* name, unsigned int flags,
                      unsigned int alignment, unsigned int alignmentOffset) = 0;
  virtual void Free(void* block, unsigned long size) = 0;
  virtual ~ICoreAllocator() = default;
};

}  // namespace Allocator
}  // namespace Vorn
