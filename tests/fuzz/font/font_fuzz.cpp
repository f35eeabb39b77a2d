// Bitmap fonts of arbitrary bytes, created through the graphics library's font
// driver and drawn by the graphics processor: a font is refused or laid out,
// measured and drawn, and neither the layout nor the driver nor the processor
// reading its page reads outside the file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/base/MemMgr.h"
#include "foundation/system/fontdraw.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/viewport.h"
#include "graphics/runtime/vornglfont.h"
#include "sdk/gx/gx.h"
#include "tests/support/fuzz_memory.h"
#include "sdk/os/clock.h"

namespace {

void* FuzzMalloc(unsigned size, const char* tag) {
  return MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, tag ? tag : "fuzz");
}
void FuzzFree(void* p, unsigned) { MemMgr::Free(p); }

bool SetUp() {
  FuzzBringUpMemory();
  VornGLInternal::SetMallocHooks(FuzzMalloc, nullptr);
  VornGLInternal::SetFreeHook(FuzzFree);
  OSHostSetClock(OSHostClock::Virtual);
  auto* device = new VornGL::Device();
  device->Init();
  VornGL::RenderContext* context = device->NewRenderContext();
  context->SetSize(640, 448);
  context->SetFifoSize(0x100000);
  VornGL::RenderContext::SetVolatileBufferSize(0x40000);
  context->SetupFrameBuffers();
  GXHostSetRasterThreads(1);
  context->BeginFrame();
  VornGL::ViewPort* viewport = context->NewViewPort();
  viewport->SetShape(0, 0, 64, 48, 0, 1);
  viewport->BeginView();
  FONT_installdriver(&VornGL::VornGLdriver);
  FONT_installdriverextensions(&VornGL::VornGLdriverext);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size > (1u << 18)) return 0;
  // An exactly sized bank copy: fonts are used in place, and the page must lie
  // where the processor reads.
  uint8_t* file = FuzzBankCopy(data, size, MemMgr::CHAR_POOL, 32, "fuzz font");
  if (file == nullptr) return 0;
  FONT* font = FONT_createsize(file, static_cast<uint32_t>(size));
  if (font != nullptr) {
    float left, top, width, height;
    FONT_getrecta(font, " !\"#$%&'()*+,-./Aa\x7F\n b", &left, &top, &width, &height);
    FONT_drawtexta(font, 4, 8, " !\"#$%&'()*+,-./AaZz\xE9\x7F\n!\x01");
    static const char16_t kWide[] = {0x20, 0x41, 0x61, 0x30FC, 0xFFFF, 10, 0x22, 0};
    FONT_drawtextw(font, 2, 30, kWide);
    font->xScale = 0.75f;
    FONT_drawtexta(font, 0, 0, "AA!!");
    // The processor reads the page before the file goes.
    GXDrawDone();
    FONT_destroy(font);
  }
  MemMgr::Free(file);
  return 0;
}
