/*
 * Holds the replaceable allocate, free and copy functions that the codec code calls, starting with
 * C library versions; a setter given null goes back to its default.
 */
#include "audio/engine/codec/plim.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Snd {
namespace {
void* CAlloc(size_t bytes) { return std::calloc(1, bytes); }
void* CopyBytes(void* dst, const void* src, size_t bytes) { return std::memcpy(dst, src, bytes); }
}  // namespace

PlimNewFn PlimNew = CAlloc;
PlimDeleteFn PlimDelete = std::free;
void PlimSetNew(PlimNewFn fn) { PlimNew = fn != nullptr ? fn : CAlloc; }
void PlimSetDelete(PlimDeleteFn fn) { PlimDelete = fn != nullptr ? fn : std::free; }

namespace Plim {
PlimMemCpyFn gpMemCpy = CopyBytes;
void System::SetMemCpy(PlimMemCpyFn fn) { gpMemCpy = fn != nullptr ? fn : CopyBytes; }

// A null from the hook becomes an exception, because an operator new that may throw must not
// return null.
void* Object::operator new(size_t bytes) {
  void* p = PlimNew(bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void Object::operator delete(void* block) {
  if (block != nullptr) PlimDelete(block);
}
}  // namespace Plim

}  // namespace Snd
