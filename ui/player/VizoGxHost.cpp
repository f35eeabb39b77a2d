/*
 * Connects the player's drawing callbacks to graphics models. The player looks up a unit by
 * character id, sets the current matrix and colour transform, and then asks for a draw, which
 * combines that shared state with the unit's bounds. Colours reach the models through two blocks
 * of graphics memory registered under link names, so Install must run before the models are linked
 * and before AddUnit.
 */
#include "ui/player/VizoGxHost.h"

#include "graphics/runtime/allocator.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/model.h"
#include "ui/player/VizoCharacterInst.h"
#include "ui/player/VizoHost.h"

namespace VizoGxHost {

namespace {

struct Unit {
  int id;
  VornGL::Model* model;
  VizoRect bounds;
};

Unit gUnits[kMaxUnits];
int gUnitCount = 0;
int gDraws = 0;
VizoMatrix gMatrix = {1, 0, 0, 1, 0, 0};
VizoCXForm gCX = VizoCXForm::Unit();
// In the graphics library's memory: the linker stores their bank addresses.
float* gpModulator = nullptr;
// Four floats each, rewritten by every draw; the address must not change between Install and
// Uninstall.
float* gpTranslate = nullptr;

// Returns a pointer into gUnits, or null for an unknown id, which DrawUnit then ignores. Nothing
// is allocated, so FreeUnit has nothing to do.
void* LoadUnit(void*, int id) {
  for (int i = 0; i < gUnitCount; ++i)
    if (gUnits[i].id == id) return &gUnits[i];
  return nullptr;
}
void FreeUnit(void*) {}
void SetMatrix(const VizoMatrix* m) { gMatrix = *m; }
void SetCX(const VizoCXForm* cx) { gCX = *cx; }

void DrawUnit(void* handle, int operation, int) {
  auto* u = static_cast<Unit*>(handle);
  if (u == nullptr || u->model == nullptr || operation != 0) return;
  // Red, green, blue, alpha, as the UI methods read them; alpha at most 1.
  const int order[4] = {VizoColorHelper::kRed, VizoColorHelper::kGreen, VizoColorHelper::kBlue, VizoColorHelper::kAlpha};
  // Scales by 255, so a multiplier of 255 becomes 1 and leaves the channel unchanged.
  for (int i = 0; i < 4; ++i) {
    gpModulator[i] = static_cast<float>(gCX.multiply.GetValue(order[i])) / 255.0f;
    gpTranslate[i] = static_cast<float>(gCX.add.GetValue(order[i])) / 255.0f;
  }
  // The unit square over the bounds, then the player's matrix, at depth -1.
  const float w = u->bounds.right - u->bounds.left, h = u->bounds.bottom - u->bounds.top;
  const VizoMatrix& m = gMatrix;
  // Rows are the images of the axes, with the translation last. With an identity matrix and bounds
  // from (10, 5) to (30, 15), w is 20 and h is 10, so corner (0, 0) lands on (10, 5) and corner
  // (1, 1) on (30, 15).
  MATRIX4 world = {{{m.a * w, m.b * w, 0, 0},
                    {m.c * h, m.d * h, 0, 0},
                    {0, 0, 1, 0},
                    {m.a * u->bounds.left + m.c * u->bounds.top + m.tx, m.b * u->bounds.left + m.d * u->bounds.top + m.ty,
                     -1, 1}}};
  u->model->Draw(world);
  ++gDraws;
}

}  // namespace

bool Install() {
  // Frees the blocks of an earlier Install and empties the unit table, so units have to be added
  // again afterwards.
  Uninstall();
  gpModulator = static_cast<float*>(VornGLInternal::VornGLMalloc(16, "Vizo colour modulator"));
  gpTranslate = static_cast<float*>(VornGLInternal::VornGLMalloc(16, "Vizo colour translate"));
  if (gpModulator == nullptr || gpTranslate == nullptr) {
    Uninstall();
    return false;
  }
  // Multiply by one and add zero: colours pass unchanged until the first draw writes its own.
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
  gDraws = 0;
  return true;
}

// Also cleans up after a partly failed Install. The names are unregistered before the memory
// behind them is freed.
void Uninstall() {
  if (gpModulator != nullptr || gpTranslate != nullptr) {
    VornGL::DynamicLoader::UnRegisterVar("ColourModulator");
    VornGL::DynamicLoader::UnRegisterVar("ColourTranslate");
  }
  if (gpModulator != nullptr) VornGLInternal::VornGLFree(gpModulator, 16);
  if (gpTranslate != nullptr) VornGLInternal::VornGLFree(gpTranslate, 16);
  gpModulator = gpTranslate = nullptr;
  gUnitCount = 0;
}

// Units beyond kMaxUnits are dropped silently. With a repeated id the first entry is the one
// found. The model stays the caller's and must outlive its use here.
void AddUnit(int characterId, VornGL::Model* model, const VizoRect& bounds) {
  if (gUnitCount >= kMaxUnits) return;
  gUnits[gUnitCount++] = Unit{characterId, model, bounds};
}

int DrawCount() { return gDraws; }

}  // namespace VizoGxHost
