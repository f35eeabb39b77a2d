/*
 * Sends allocations, frees and debug text through three replaceable pointers that are never null,
 * so callers need not test them.
 */
#include "ui/frontend/qipmemory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace Qip {

namespace {

// malloc(0) may return null, which a caller would take for a failure, so one byte is requested.
void* HeapAllocate(size_t size, const char*) { return std::malloc(size != 0 ? size : 1); }
void HeapFree(void* block) { std::free(block); }

AllocFunc gAllocate = HeapAllocate;
FreeFunc gFree = HeapFree;
PrintFunc gDebugPrint = VizoDbgShutup;

}  // namespace

void VizoDbgShutup(const char*, ...) {}

void* Allocate(size_t size, const char* label) { return gAllocate(size, label); }
void Free(void* block) {
  if (block != nullptr) gFree(block);
}

// Blocks should be freed before the pair changes, or they reach another allocator.
void SetMemoryHooks(AllocFunc allocate, FreeFunc free) {
  gAllocate = allocate != nullptr ? allocate : HeapAllocate;
  gFree = free != nullptr ? free : HeapFree;
}
void SetDebugPrint(PrintFunc print) { gDebugPrint = print != nullptr ? print : VizoDbgShutup; }

void DebugPrint(const char* format, ...) {
  if (gDebugPrint == VizoDbgShutup) return;
  // The hook is printf-style with no va_list form: format here, hand on the text.
  char text[1024];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 1023 characters.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Passed as an argument, so a '%' in the finished text is not read as a format.
  gDebugPrint("%s", text);
}

}  // namespace Qip
