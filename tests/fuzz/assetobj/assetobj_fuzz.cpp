// Asset object files on arbitrary bytes, linked and drawn as the game does it:
// the device registers the real model constructor and the render-state and
// texture-object creators, every model the file defines is checked by that
// constructor, given its textures and drawn into an open viewport, so what a
// model hands to the graphics processor is fuzzed too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "graphics/runtime/device.h"
#include "graphics/runtime/lights.h"
#include "graphics/runtime/model.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/viewport.h"
#include "sdk/gx/gx.h"
#include "sdk/os/clock.h"
#include "tests/support/fuzz_link.h"

namespace {

VornGL::RenderContext* gContext = nullptr;
VornGL::ViewPort* gViewport = nullptr;

// What the engine registers for models to link against: lights, a bone palette.
void RegisterEngineNames() {
  auto* lights = new (fuzzlink::HookMalloc(sizeof(VornGL::PositionalLightBlock), "fuzz lights")) VornGL::PositionalLightBlock();
  lights->SetAmbientColour(VornGL::FloatColour(0.25f, 0.25f, 0.25f, 1));
  lights->SetPosition(0, COORD3(2, 2, 2));
  lights->SetColour(0, VornGL::FloatColour(1, 0.9f, 0.7f, 1));
  lights->Enable(0, true);
  VornGL::DynamicLoader::RegisterVar("PositionalLights", lights, sizeof *lights);
  auto* palette = static_cast<float*>(fuzzlink::HookMalloc(64 * 64, "fuzz palette"));
  for (int b = 0; b < 64; ++b)
    for (int i = 0; i < 16; ++i) palette[b * 16 + i] = (i % 5 == 0) ? 1.0f : 0.0f;
  auto* palettePtr = static_cast<uint32_t*>(fuzzlink::HookMalloc(4, "fuzz palette pointer"));
  *palettePtr = MEMHostToWord(palette);
  VornGL::DynamicLoader::RegisterVar("AnimationBufferPtr", palettePtr, 4);
}

bool SetUp() {
  fuzzlink::SetUpMemory();
  OSHostSetClock(OSHostClock::Virtual);
  auto* device = new VornGL::Device();
  device->Init();
  gContext = device->NewRenderContext();
  gContext->SetSize(64, 48);
  gContext->SetSyncToVBL(false);  // as many frames as inputs, not one per retrace
  gContext->SetFifoSize(0x100000);
  VornGL::RenderContext::SetVolatileBufferSize(0x40000);
  gContext->SetupFrameBuffers();
  GXHostSetRasterThreads(1);
  gViewport = gContext->NewViewPort();
  gViewport->SetShape(0, 0, 64, 48, 0, 1);
  gViewport->SetPerspective(60.0f, 64.0f / 48.0f, 0.5f, 100.0f);
  const MATRIX4 view = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -3, 1}}};
  gViewport->SetViewMatrix(view);
  RegisterEngineNames();
  return true;
}

void DrawModels(VornGL::DynamicLoader* loader) {
  static const MATRIX4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  gContext->BeginFrame();
  gViewport->BeginView();
  // First as linked, with the textures of the file's own images.
  fuzzlink::EachObject(*loader, VornGL::DynamicLoader::ModelType,
                       [](void* object) { static_cast<VornGL::Model*>(object)->Draw(kIdentity); });
  fuzzlink::EachObject(*loader, VornGL::DynamicLoader::ModelType, [](void* object) {
    auto* model = static_cast<VornGL::Model*>(object);
    model->SetTextures(nullptr);
    model->SetTexture("tex0", nullptr);
    model->GetGeometry(0);
    model->GetGeometry("quad");
    model->Draw(kIdentity);
  });
  gViewport->EndView();
  gContext->EndFrame();
  GXDrawDone();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  fuzzlink::LinkInput(data, size, [](VornGL::DynamicLoader& loader) {
    for (int i = 0; i < loader.GetSymbolCount(); ++i) {
      const VornGL::DynamicLoader::SymbolInfo info = loader.GetSymbol(i);
      void* p = nullptr;
      if (info.name != nullptr) loader.GetAddr(info.type, info.name, p);
    }
    if (loader.IsLinked()) DrawModels(&loader);
  });
  return 0;
}
