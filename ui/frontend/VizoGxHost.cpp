/*
 * Plugs drawing callbacks into the player's gVizoFuncs table so that its rendering units are drawn
 * as graphics-library models. SetMatrix and SetCX only store the current state; DrawUnit later
 * turns it into a world matrix and eight shader floats, or passes the call on to the mask list
 * when an operation is given. Install begins by calling Uninstall, which empties the unit table,
 * so AddUnit belongs after Install and before the player loads its units.
 */
#include "ui/frontend/VizoGxHost.h"

#include "graphics/runtime/allocator.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/model.h"
#include "graphics/runtime/rendercontext.h"
#include "ui/player/VizoCharacterInst.h"
#include "ui/frontend/VizoGxHostState.h"
#include "ui/player/VizoHost.h"

namespace VizoGxHostInternal {

VizoMatrix gMatrix = {1, 0, 0, 1, 0, 0};
VizoCXForm gCX = VizoCXForm::Unit();
int gDraws = 0;
float* gpModulator = nullptr;
float* gpTranslate = nullptr;

void BeginScreenView() {
  if (VornGL::RenderContextBase* c = VornGL::Device::GetCurrentContextStatic())
    c->GetExtension()->BeginScreenSpaceOrthographicView();
}
void EndScreenView() {
  if (VornGL::RenderContextBase* c = VornGL::Device::GetCurrentContextStatic())
    c->GetExtension()->EndScreenSpaceOrthographicView();
}

// A unit-square corner (x, y) is taken as a row vector, stretched to (left + x * w, top + y * h)
// and then put through m. With the identity, left 10, top 20, w 100 and h 50, corner (1, 1) lands
// on (110, 70).
MATRIX4 WorldOf(const VizoMatrix& m, float left, float top, float w, float h, float z) {
  return MATRIX4{{{m.a * w, m.b * w, 0, 0},
                  {m.c * h, m.d * h, 0, 0},
                  {0, 0, 1, 0},
                  {m.a * left + m.c * top + m.tx, m.b * left + m.d * top + m.ty, z, 1}}};
}

}  // namespace VizoGxHostInternal

namespace VizoGxHost {

using namespace VizoGxHostInternal;

namespace {

struct Unit {
  int id;
  VornGL::Model* model;
  VizoRect bounds;
};

Unit gUnits[kMaxUnits];
int gUnitCount = 0;

void* LoadUnit(void*, int id) {
  // Handles point straight into gUnits, which is why FreeUnit has nothing to release. When an id
  // was added twice, the first entry wins.
  for (int i = 0; i < gUnitCount; ++i)
    if (gUnits[i].id == id) return &gUnits[i];
  return nullptr;
}
void FreeUnit(void*) {}
void SetMatrix(const VizoMatrix* m) { gMatrix = *m; }
void SetCX(const VizoCXForm* cx) { gCX = *cx; }

void DrawUnit(void* handle, int operation, int) {
  auto* u = static_cast<Unit*>(handle);
  if (u == nullptr || u->model == nullptr) return;
  // The unit square over the bounds, then the player's matrix.
  const MATRIX4 world = WorldOf(gMatrix, u->bounds.left, u->bounds.top, u->bounds.right - u->bounds.left,
                                u->bounds.bottom - u->bounds.top, kContentZ);
  if (operation != 0) {
    // The unit's address serves as the mask's identity: the removing call has to arrive with the
    // same handle to find its entry.
    MaskOperation(MaskKind::kModel, u, u->model, world, operation);
    return;
  }
  // Red, green, blue, alpha, as the UI methods read them; alpha at most 1.
  const int order[4] = {VizoColorHelper::kRed, VizoColorHelper::kGreen, VizoColorHelper::kBlue, VizoColorHelper::kAlpha};
  for (int i = 0; i < 4; ++i) {
    gpModulator[i] = gCX.multiply.GetValuef(order[i]);
    gpTranslate[i] = gCX.add.GetValuef(order[i]);
  }
  BeginScreenView();
  u->model->Draw(world);
  EndScreenView();
  ++gDraws;
}

}  // namespace

bool Install() {
  Uninstall();
  gpModulator = static_cast<float*>(VornGLInternal::VornGLMalloc(16, "Vizo colour modulator"));
  gpTranslate = static_cast<float*>(VornGLInternal::VornGLMalloc(16, "Vizo colour translate"));
  if (gpModulator == nullptr || gpTranslate == nullptr) {
    Uninstall();
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    gpModulator[i] = 1;
    gpTranslate[i] = 0;
  }
  VornGL::DynamicLoader::RegisterVar("ColourModulator", gpModulator, 16);
  VornGL::DynamicLoader::RegisterVar("ColourTranslate", gpTranslate, 16);
  gVizoFuncs.pLoadRenderingUnit = LoadUnit;
  gVizoFuncs.pFreeRenderingUnit = FreeUnit;
  gVizoFuncs.pSetVertexMatrix = SetMatrix;
  gVizoFuncs.pSetColourTransform = SetCX;
  gVizoFuncs.pDrawRenderingUnit = DrawUnit;
  InstallText();
  gMatrix = VizoMatrix{1, 0, 0, 1, 0, 0};
  gCX = VizoCXForm::Unit();
  gDraws = 0;
  return true;
}

void Uninstall() {
  if (gpModulator != nullptr || gpTranslate != nullptr) {
    // Unregistered before the memory goes, since the loader was handed these very pointers.
    VornGL::DynamicLoader::UnRegisterVar("ColourModulator");
    VornGL::DynamicLoader::UnRegisterVar("ColourTranslate");
  }
  if (gpModulator != nullptr) VornGLInternal::VornGLFree(gpModulator, 16);
  if (gpTranslate != nullptr) VornGLInternal::VornGLFree(gpTranslate, 16);
  gpModulator = gpTranslate = nullptr;
  gUnitCount = 0;
  ResetMasks();
  ResetText();
}

void AddUnit(int characterId, VornGL::Model* model, const VizoRect& bounds) {
  // A full table drops the unit silently, and LoadUnit then returns null for its id unless that id
  // was added before.
  if (gUnitCount >= kMaxUnits) return;
  gUnits[gUnitCount++] = Unit{characterId, model, bounds};
}

int DrawCount() { return gDraws; }

// The result is packed red, green, blue, alpha from the top byte down, unlike the ARGB input. With
// multiply 128 and add 10, a channel of 200 gives 200 * 128 / 255 = 100, then 110.
uint32_t TransformColour(uint32_t argb) {
  // In whole numbers: the rule's float form can lose the last unit to
  // rounding before it truncates.
  auto channel = [&](int i, int shift) {
    const uint32_t c = (argb >> shift) & 0xFF;
    const uint32_t v =
        c * static_cast<uint32_t>(gCX.multiply.GetValue(i)) / 255 + static_cast<uint32_t>(gCX.add.GetValue(i));
    return v > 255 ? 255u : v;
  };
  return channel(VizoColorHelper::kRed, 16) << 24 | channel(VizoColorHelper::kGreen, 8) << 16 |
         channel(VizoColorHelper::kBlue, 0) << 8 | channel(VizoColorHelper::kAlpha, 24);
}

}  // namespace VizoGxHost
