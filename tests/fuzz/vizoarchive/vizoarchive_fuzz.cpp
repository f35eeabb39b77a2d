// Movie archives on arbitrary bytes, resolved into a level as a finished load
// resolves them, with every piece the player asks the platform side for: the
// models by shape id, the images by bitmap id bound to a draw, the sounds and
// streams of the sound table; the level is released as a freed movie's is.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/runtime/device.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/viewport.h"
#include "sdk/gx/gx.h"
#include "sdk/os/clock.h"
#include "tests/support/fuzz_link.h"
#include "ui/frontend/VizoAuxVornGLHALX.h"
#include "ui/player/VizoHost.h"

namespace {

VornGL::RenderContext* gContext = nullptr;
VornGL::ViewPort* gViewport = nullptr;

void* ArchiveAlloc(size_t size, const char*) {
  return MemMgr::Alloc(static_cast<unsigned long>(size == 0 ? 1 : size), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32,
                       0, "fuzz archive");
}
void ArchiveFree(void* block) { MemMgr::Free(block); }

bool SetUp() {
  fuzzlink::SetUpMemory();
  OSHostSetClock(OSHostClock::Virtual);
  auto* device = new VornGL::Device();
  device->Init();
  gContext = device->NewRenderContext();
  gContext->SetSize(64, 48);
  gContext->SetSyncToVBL(false);
  gContext->SetFifoSize(0x100000);
  VornGL::RenderContext::SetVolatileBufferSize(0x40000);
  gContext->SetupFrameBuffers();
  GXHostSetRasterThreads(1);
  gViewport = gContext->NewViewPort();
  gViewport->SetShape(0, 0, 64, 48, 0, 1);
  gViewport->SetOrthographicScreenSpace(1.0f, 10.0f);
  const MATRIX4 view = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}}};
  gViewport->SetViewMatrix(view);
  VizoAuxVornGLHALX_SetupCallbacks();
  VizoAuxVornGLHALX_SetAllocatorPair(ArchiveAlloc, ArchiveFree);
  return VizoAuxVornGLHALX_Initialize(gViewport, gContext, "", nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  if (!ready || size > (1u << 20)) return 0;
  // An exactly sized copy in bank memory, as a finished load leaves it.
  auto* archive = static_cast<uint8_t*>(ArchiveAlloc(size, "fuzz input"));
  if (size > 0) std::memcpy(archive, data, size);
  uint8_t *movie = nullptr, *constants = nullptr;
  uint32_t movieSize = 0, constantsSize = 0;
  VizoAuxLayerInfo* level = VizoAuxVornGLHALX_ResolveData(archive, static_cast<uint32_t>(size), "panel", &movie,
                                                          &movieSize, &constants, &constantsSize);
  if (level != nullptr) {
    gContext->BeginFrame();
    gViewport->BeginView();
    VizoAuxVornGLHALX_BeginRender();
    for (int id = 0; id < 24; ++id) {
      void* unit = gVizoFuncs.pLoadRenderingUnit(level, id);
      void* texture = gVizoFuncs.pLoadTexture(level, id);
      if (texture != nullptr) gVizoFuncs.pBindTexture(level, id, texture);
      if (unit != nullptr) {
        gVizoFuncs.pDrawRenderingUnit(unit, 1, 0);  // as a mask, then drawn inside it
        gVizoFuncs.pDrawRenderingUnit(unit, 0, 0);
        gVizoFuncs.pDrawRenderingUnit(unit, 2, 0);
        gVizoFuncs.pFreeRenderingUnit(unit);
      }
      if (texture != nullptr) gVizoFuncs.pFreeTexture(texture);
      if (void* sound = gVizoFuncs.pLoadSound(level, id, nullptr)) gVizoFuncs.pFreeSound(sound);
      VizoAuxVornGLHALX_FindStream(level, id);
    }
    VizoAuxVornGLHALX_EndRender();
    gViewport->EndView();
    gContext->EndFrame();
    GXDrawDone();
    VizoAuxVornGLHALX_ReleaseLayerInfo(level);
  }
  // Textures freed above wait a frame before they go.
  VizoAuxVornGLHALX_TimerStartFrame();
  VizoAuxVornGLHALX_TimerStartFrame();
  ArchiveFree(archive);
  return 0;
}
