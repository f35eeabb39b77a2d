// The converter of old effect texts: the flat layout, whose top-level sections
// refer to each other by name, rewritten into the nested layout of today.
#pragma once

namespace Vorn::Allocator {
class ITaggedAllocator;
}

class cPyrelConvert {
 public:
  // A new zero-terminated text in the current layout, from the converter's
  // allocator (the caller frees it there); null when no memory could be had.
  static char* TextConvert(const char* text, unsigned int len);
  static void Free(char* text);

  static Vorn::Allocator::ITaggedAllocator* mAlloc;
};
