/*
 * Keeps the library's global state: the one device, its linked list of render contexts, and the
 * pointers to the current context. Init fills the shared tables that asset files are linked
 * against, and the destructor empties them again after deleting the contexts. Contexts are chained
 * through the mpNext pointer in their private part, newest first, so a context has to be unlinked
 * before it is deleted.
 */
#include "graphics/runtime/device.h"

#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/rendermethod.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/tevstage.h"

namespace VornGL {

Device* Device::gpDevice = nullptr;
RenderContextBase* Device::gpCurrentContext = nullptr;
RenderContext* Device::gpCurrentRenderContext = nullptr;
AbortHandler gAbortHandler = nullptr;
int gPrintVerboseness = 0;

namespace {
constexpr const char* kGeoPrimStateType = "VornGL::GeoPrimState";
constexpr const char* kTARType = "VornGL::TAR";
}  // namespace

void CallAbortHandler() {
  if (gAbortHandler != nullptr) gAbortHandler();
}
void SetPrintVerboseness(int verboseness) { gPrintVerboseness = verboseness; }

// Being noexcept, this may return null, in which case the new expression yields null and the
// constructor does not run.
void* Device::operator new(std::size_t size) noexcept {
  return VornGLInternal::VornGLMalloc(static_cast<unsigned>(size), "VornGL::Device");
}
void Device::operator delete(void* p, std::size_t size) { VornGLInternal::VornGLFree(p, static_cast<unsigned>(size)); }

void Device::SetNewOverride(VornGLInternal::MallocHook allocate, VornGLInternal::MallocHook allocateTemporary) {
  VornGLInternal::SetMallocHooks(allocate, allocateTemporary);
}
void Device::SetDeleteOverride(VornGLInternal::FreeHook free) { VornGLInternal::SetFreeHook(free); }

Device::Device() : mpPrivate(nullptr), mpContexts(nullptr), mInitialised(false) { gpDevice = this; }

bool Device::Init() {
  mInitialised = true;
  // The console sets its quantised-load formats here; the host decodes
  // compressed vertex data without them.
  SymbolInit();
  // The constructor has set this too; setting it again makes the device initialised last the
  // current one.
  gpDevice = this;
  // The vertex description cache outlives a device; what a new device's
  // processor holds is unknown, so its first draw sends its own.
  GeoPrimStateExtension::gVertexFormatKnown = false;
  TevStage::InvalidateCachedTevStages();
  // The type names must be in the pools before the first asset file is linked, because the loader
  // looks constructors up while it links.
  DynamicLoader::gConsPool.AddType(DynamicLoader::ModelType, VornGLInternal::ModelTypeConstructor,
                                   VornGLInternal::ModelTypeDestructor);
  DynamicLoader::gRuntimeAllocConsPool.AddType(kGeoPrimStateType, VornGLInternal::RuntimeAllocGeoPrimStateConstructor,
                                               VornGLInternal::RuntimeAllocGeoPrimStateDestructor);
  DynamicLoader::gRuntimeAllocConsPool.AddType(kTARType, VornGLInternal::RuntimeAllocTARConstructor,
                                               VornGLInternal::RuntimeAllocTARDestructor);
  VornGLInternal::RegisterRenderMethodLinkNames();
  return true;
}

Device::~Device() {
  // Unlink moves mpContexts on to the next context, which is what ends the loop.
  while (mpContexts != nullptr) {
    RenderContext* head = mpContexts;
    Unlink(head);
    if (gpCurrentContext == head) gpCurrentContext = nullptr;
    delete head;
  }
  gpCurrentRenderContext = nullptr;
  gpCurrentContext = nullptr;
  DynamicLoader::gConsPool.RemoveType(DynamicLoader::ModelType);
  DynamicLoader::gRuntimeAllocConsPool.RemoveType(kGeoPrimStateType);
  DynamicLoader::gRuntimeAllocConsPool.RemoveType(kTARType);
  VornGLInternal::UnregisterRenderMethodLinkNames();
  UnSymbolInit();
  // The pools are shared by the loaders, so freeing them also drops names registered by other
  // code.
  DynamicLoader::gSymbolPool.FreeMemory();
  DynamicLoader::gConsPool.FreeMemory();
  DynamicLoader::gRuntimeAllocConsPool.FreeMemory();
  VornGLInternal::FreeFailedShape();
  // Another device may have taken over the pointer since, and it then keeps it.
  if (gpDevice == this) gpDevice = nullptr;
}

void Device::SetCurrent(RenderContext* context) {
  gpCurrentRenderContext = context;
  gpCurrentContext = context;
}

RenderContext* Device::NewRenderContext() {
  auto* context = new RenderContext(this);
  if (context == nullptr) return nullptr;
  context->GetPrivate()->mpNext = mpContexts;
  mpContexts = context;
  SetCurrent(context);
  return context;
}

void Device::Unlink(RenderContextBase* context) {
  // Walks the addresses of the links and not the contexts, so removing the head needs no case of
  // its own. The cast relies on RenderContextBase lying at the start of RenderContext.
  RenderContextBase** link = reinterpret_cast<RenderContextBase**>(&mpContexts);
  while (*link != nullptr && *link != context) link = &(*link)->GetPrivate()->mpNext;
  if (*link == context) *link = context->GetPrivate()->mpNext;
  context->GetPrivate()->mpNext = nullptr;
}

void Device::RemoveRenderContext(RenderContextBase* context) {
  if (context == nullptr) return;
  Unlink(context);
  if (gpCurrentContext == context) gpCurrentContext = nullptr;
  delete context;
}

void Device::DeleteRenderContext(RenderContext* context) {
  if (context == nullptr) return;
  // Noted first, since the context is gone after the removal.
  const bool wasCurrent = gpCurrentRenderContext == context;
  RemoveRenderContext(context);
  // The head is the newest remaining context, or null when none is left.
  if (wasCurrent) gpCurrentRenderContext = mpContexts;
}

}  // namespace VornGL
