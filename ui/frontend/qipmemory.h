// The integration layer's memory hooks and debug print, which the command
// strings, the broker and the tween objects share. Until the layer starts they
// fall back to the C heap and a print that discards.
#pragma once

#include <cstddef>

namespace Qip {

using AllocFunc = void* (*)(size_t size, const char* label);
using FreeFunc = void (*)(void* block);
using PrintFunc = void (*)(const char* format, ...);

// Accepts its arguments and prints nothing.
void VizoDbgShutup(const char* format, ...) __attribute__((format(printf, 1, 2)));

void* Allocate(size_t size, const char* label);
void Free(void* block);
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installed by Qip::Initialize; null restores the fallbacks.
void SetMemoryHooks(AllocFunc allocate, FreeFunc free);
void SetDebugPrint(PrintFunc print);

}  // namespace Qip
