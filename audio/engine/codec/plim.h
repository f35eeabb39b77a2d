// The codec library's memory and copy hooks. Every decoder allocates through
// these, so the mixer can point them at the sound heap.
#pragma once

#include <cstddef>

namespace Snd {

using PlimNewFn = void* (*)(size_t bytes);
using PlimDeleteFn = void (*)(void* block);
using PlimMemCpyFn = void* (*)(void* dst, const void* src, size_t bytes);

// Zeroing allocation and its free; both start as the C heap's.
extern PlimNewFn PlimNew;
extern PlimDeleteFn PlimDelete;
void PlimSetNew(PlimNewFn fn);
void PlimSetDelete(PlimDeleteFn fn);

namespace Plim {
extern PlimMemCpyFn gpMemCpy;
namespace System {
void SetMemCpy(PlimMemCpyFn fn);
}  // namespace System

// Base of every decoder class: class-level new and delete through the hooks.
struct Object {
  static void* operator new(size_t bytes);
  static void operator delete(void* block);
};
}  // namespace Plim

}  // namespace Snd
