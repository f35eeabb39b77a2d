// The host's masks: a list of what is drawn into the mask, rebuilt into the
// depth buffer after every change.
#include "foundation/system/printstr.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/drawimmediate.h"
#include "graphics/runtime/model.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/renderobjects.h"
#include "graphics/runtime/transform.h"
#include "graphics/runtime/viewport.h"
#include "ui/frontend/VizoGxHost.h"
#include "ui/frontend/VizoGxHostState.h"

namespace VizoGxHostInternal {

namespace {

struct MaskEntry {
  MaskKind kind;
  const void* object;
  VornGL::Model* model;
  MATRIX4 world;
};

MaskEntry gMasks[VizoGxHost::kMaxMasks];
int gMaskCount = 0;

VornGL::RenderContextExtension* Extension() {
  VornGL::RenderContextBase* c = VornGL::Device::GetCurrentContextStatic();
  return c != nullptr ? c->GetExtension() : nullptr;
}
VornGL::ViewPort* CurrentViewPort() {
  VornGL::RenderContextBase* c = VornGL::Device::GetCurrentContextStatic();
  return c != nullptr ? c->GetCurrentViewPort() : nullptr;
}

// The whole viewport, nearer than the content, so content fails the depth test
// wherever no mask is drawn again.
void CoverViewPort() {
  VornGL::ViewPort* vp = CurrentViewPort();
  if (vp == nullptr) return;
  float x = 0, y = 0, w = 0, h = 0, n = 0, f = 0;
  vp->GetShape(x, y, w, h, n, f);
  // The rectangle is given in screen space: undo the view.
  VornGL::Transform inverse;
  inverse.BuildMatrix(&vp->GetViewMatrix());
  inverse.Inverse();
  auto* d = new VornGL::DrawImmediate();
  if (d == nullptr) return;
  VornGL::GeoPrimStateExtension state;
  state.SetPrimitiveType(VornGL::PRIM_TRIANGLES);
  state.SetCullEnable(false);
  state.SetDepthTestMethod(VornGL::DEPTH_ALWAYS);
  state.SetZWritesEnable(true);
  d->SetState(&state);
  d->SetLocalMatrix(inverse.AsMatrix());
  d->SetVertexType(VornGL::VT_POSITION_F32 | VornGL::VT_COLOUR_RGBA8);
  const float corners[6][2] = {{0, 0}, {w, 0}, {w, h}, {0, 0}, {w, h}, {0, h}};
  d->Begin(VornGL::PRIM_TRIANGLES);
  for (const auto& c : corners) {
    d->AddColour(VizoGxHost::kMaskColour);
    d->AddCoord(COORD3{c[0], c[1], VizoGxHost::kMaskCoverZ});
  }
  d->End();
  delete d;
}

// A model drawn into the mask: its states compare "always" for the draw, so it
// writes its depth over the cover, and are put back afterwards.
void DrawMaskModel(const MaskEntry& e) {
  constexpr int kMaxStates = 16;
  VornGL::GeoPrimState* states[kMaxStates];
  uint32_t saved[kMaxStates];
  int count = 0;
  const auto& vars = e.model->mVariables;
  for (const auto* v = vars.find_first("GeoPrimState::State"); v != vars.find_end("GeoPrimState::State"); ++v) {
    void* value = v->GetValue();
    // Only a state the linker made: the pointer is file data.
    if (!v->IsModifiable() || count == kMaxStates ||
        !VornGLInternal::IsRenderObject(value, sizeof(VornGL::GeoPrimState), VornGLInternal::RenderObjectKind::kState))
      continue;
    states[count] = static_cast<VornGL::GeoPrimState*>(value);
    saved[count] = states[count]->mWord0;
    states[count]->SetDepthTestMethod(VornGL::DEPTH_ALWAYS);
    ++count;
  }
  e.model->Draw(e.world);
  for (int i = 0; i < count; ++i) states[i]->mWord0 = saved[i];
}

void Rebuild() {
  VornGL::RenderContextExtension* ext = Extension();
  if (ext == nullptr) return;
  ext->SetColourWritesEnable(false);
  for (int i = 0; i < 4; ++i) {
    gpModulator[i] = 1;
    gpTranslate[i] = 0;
  }
  BeginScreenView();
  CoverViewPort();
  for (int i = 0; i < gMaskCount; ++i)
    if (gMasks[i].kind == MaskKind::kModel) DrawMaskModel(gMasks[i]);
  // A string drawn into the mask leaves no depth of its own.
  EndScreenView();
  ext->SetColourWritesEnable(true);
}

void Print(const char* text) { PRINT_string(PRINT_CH_GRAPHICS, "%s", text); }

}  // namespace

// The player gives 1 for drawing into the mask and -1 for removing from it;
// 2 also removes.
void MaskOperation(MaskKind kind, const void* object, VornGL::Model* model, const MATRIX4& world, int operation) {
  if (operation == 1) {
    if (gMaskCount == VizoGxHost::kMaxMasks) {
      Print("VizoGxHost: too many masks in force; this one is not drawn\n");
      return;
    }
    gMasks[gMaskCount++] = MaskEntry{kind, object, model, world};
  } else if (operation < 0 || operation == 2) {
    int i = 0;
    while (i < gMaskCount && gMasks[i].object != object) ++i;
    if (i == gMaskCount) {
      Print("VizoGxHost: a mask removed that is not in force\n");
      return;
    }
    for (; i + 1 < gMaskCount; ++i) gMasks[i] = gMasks[i + 1];
    --gMaskCount;
  } else {
    return;
  }
  if (gMaskCount > 0) {
    Rebuild();
  } else if (VornGL::ViewPort* vp = CurrentViewPort()) {
    vp->ClearViewPort(VornGL::CLEAR_DEPTH);
  }
}

void ResetMasks() { gMaskCount = 0; }

}  // namespace VizoGxHostInternal

int VizoGxHost::MaskCount() { return VizoGxHostInternal::gMaskCount; }
