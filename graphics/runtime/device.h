// The graphics library's singleton: the render contexts, the memory hooks and
// the start-up registrations that asset files link against (built-in link
// names, loader types, render methods).
#pragma once

#include <cstddef>

#include "graphics/runtime/allocator.h"

namespace VornGL {

class RenderContext;
class RenderContextBase;

class Device {
 public:
  Device();
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);

  bool Init();
  static Device* Get() { return gpDevice; }
  RenderContextBase* GetCurrentContext() const { return gpCurrentContext; }
  RenderContext* GetCurrentRenderContext() const { return gpCurrentRenderContext; }
  RenderContextBase* GetCurrentTextureRenderContext() const { return nullptr; }
  // The same, without a device at hand.
  static RenderContextBase* GetCurrentContextStatic() { return gpCurrentContext; }
  static RenderContext* GetCurrentRenderContextStatic() { return gpCurrentRenderContext; }
  static void SetCurrent(RenderContext* context);

  RenderContext* NewRenderContext();
  void DeleteRenderContext(RenderContext* context);
  void RemoveRenderContext(RenderContextBase* context);
  bool IsInitialised() const { return mInitialised; }
  RenderContext* GetFirstRenderContext() const { return mpContexts; }

  // Installed before the device is constructed. A null temporary hook means
  // the first.
  static void SetNewOverride(VornGLInternal::MallocHook allocate, VornGLInternal::MallocHook allocateTemporary);
  static void SetDeleteOverride(VornGLInternal::FreeHook free);

 private:
  void Unlink(RenderContextBase* context);

  void* mpPrivate;  // unused on this platform
  RenderContext* mpContexts;
  bool mInitialised;

  static Device* gpDevice;
  static RenderContextBase* gpCurrentContext;
  static RenderContext* gpCurrentRenderContext;
};

using AbortHandler = void (*)();
extern AbortHandler gAbortHandler;
extern int gPrintVerboseness;
void CallAbortHandler();
void SetPrintVerboseness(int verboseness);

// The built-in link names; the device calls it from Init, and UnSymbolInit
// from its destructor.
void SymbolInit();
void UnSymbolInit();

}  // namespace VornGL
