// The platform side's drawing: textures bound to the level's models, the vertex
// matrix and colour transform, models drawn with the colour constants, and the
// masks, kept in the depth buffer: while masks are in force the whole viewport
// is covered nearer than the content, colour writes off, and every mask drawn
// again at its own depth with the depth test "always"; content, drawn
// less-or-equal, then shows only inside the masks.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/system/creates.h"
#include "foundation/system/locatbig.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/drawimmediate.h"
#include "graphics/runtime/model.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/renderobjects.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/transform.h"
#include "graphics/runtime/viewport.h"
#include "ui/frontend/VizoAuxVornGLHALXState.h"
#include "ui/player/VizoCXForm.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoMath.h"

namespace VizoAuxInternal {

// Laid out for row vectors: the 2D axes sit in rows 0 and 1 and the translation in row 3.
// SetVertexMatrix replaces it whole, and models, new mask entries and
// VizoAuxVornGLHALX_TransformPoint read it.
MATRIX4 gVertexMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
float gColourScale[4] = {1, 1, 1, 1};
float gColourTranslate[4] = {0, 0, 0, 0};
float* gfColourModulator = nullptr;
float* gfColourTranslate = nullptr;

}  // namespace VizoAuxInternal

using namespace VizoAuxInternal;

namespace {

// Size of aMaskInfo. A push beyond it is refused and leaves the masks already in force untouched.
constexpr int kMaxMasks = 64;
// Not seen on screen, since RebuildMasks turns colour writes off before the cover is drawn; the
// vertex format just needs a colour.
constexpr uint32_t kMaskColour = 0xFFFF00FFu;
// The cover's distance in front of the eye; content lies at the view's depth
// (5 in the layer's managed view), so the cover is nearer.
constexpr float kMaskDepth = 3.0f;
// Upper bound of the numbers BindTexture walks through; a model numbered 512 or higher, or below
// 0, gets no texture there.
constexpr int kMaxBoundModels = 512;
// If this were true, popping the last mask would leave the near cover in the depth buffer, and
// content behind it would stay hidden.
constexpr bool kNeverClearDepth = false;

// The object pointer is the key a pop searches for. The matrix is a copy taken at the push, so a
// mask stays in place when the vertex matrix changes later and can be redrawn at any time.
struct MaskEntry {
  VizoAuxMaskKind kind;
  const void* object;
  VornGL::Model* model;
  MATRIX4 matrix;
};
// Entries 0 to nMaskModels - 1 are in force, in push order without gaps; what lies above is stale
// and not read.
MaskEntry aMaskInfo[kMaxMasks];
int nMaskModels = 0;

// Prefers the viewport the current context is drawing into and falls back to the stored one; null
// when there is neither, which the callers check.
VornGL::ViewPort* CurrentViewPort() {
  if (VornGL::RenderContextBase* c = VornGL::Device::GetCurrentContextStatic())
    if (VornGL::ViewPort* vp = c->GetCurrentViewPort()) return vp;
  return gpViewPort;
}

// The stored context comes first here, the current one is the fallback. Null means there is no
// context to change state on or wait for.
VornGL::RenderContextExtension* Extension() {
  VornGL::RenderContextBase* c = gpRenderContext != nullptr ? gpRenderContext : VornGL::Device::GetCurrentContextStatic();
  return c != nullptr ? c->GetExtension() : nullptr;
}

// Both arrays are red, green, blue, alpha. Before InitDrawing and after ShutdownDrawing the
// buffers are null and the call does nothing.
void SetConstants(const float modulator[4], const float translate[4]) {
  if (gfColourModulator == nullptr || gfColourTranslate == nullptr) return;
  for (int i = 0; i < 4; ++i) {
    gfColourModulator[i] = modulator[i];
    gfColourTranslate[i] = translate[i];
  }
}

void SetBackgroundColourSlot(uint32_t colour) {
  // The swap reverses the byte order: 0xFF102030 becomes 0x302010FF, which puts the top byte last.
  if (gpViewPort != nullptr) gpViewPort->SetBackgroundColour(VornGL::Colour(__builtin_bswap32(colour)));
}

// Directory names are four bytes with no terminator, so they are copied and terminated before atoi
// reads them. "0012" gives 12, and reading stops at the first character that is not a digit.
int BitmapId(const char name[4]) {
  char text[5];
  std::memcpy(text, name, 4);
  text[4] = '\0';
  return std::atoi(text);
}

// Finds the bitmap in the level's own archive and returns a pointer into it, not a copy. The
// result is therefore valid only as long as the archive stays in memory, and FreeTexture has
// nothing to free.
void* LoadTexture(void* hostData, int id) {
  const auto* level = static_cast<const VizoAuxLayerInfo*>(hostData);
  if (level == nullptr || level->archive == nullptr) return nullptr;
  char name[160];
  std::snprintf(name, sizeof name, "%s.gsh", level->baseName);
  // The archive functions take a signed size, so a larger archive is capped rather than turning
  // negative.
  const int total = level->archiveSize > INT32_MAX ? INT32_MAX : static_cast<int>(level->archiveSize);
  int offset = 0, size = 0;
  if (BIG_locateentry(level->archive, total, name, 0, &offset, &size) == nullptr) return nullptr;
  if (!BIG_entryfits(offset, size, total)) return nullptr;
  void* file = level->archive + offset;
  // Must precede the count and name calls, which walk the directory inside the file data. The
  // entry's range was checked against the archive just before, so the size passed here stays
  // within it.
  if (SHAPE_check(file, static_cast<uint32_t>(size)) != 1) {
    Refuse("the bitmaps of \"%s\" are damaged; none is shown", level->baseName);
    return nullptr;
  }
  const int count = SHAPE_count(file);
  for (int i = 0; i < count; ++i) {
    char dirName[4];
    SHAPE_name(file, i, dirName);
    // The first entry with the id wins; later duplicates are not reached.
    if (BitmapId(dirName) == id) return SHAPE_image(file, i);
  }
  return nullptr;
}

void FreeTexture(void*) {}

// Attaches the bitmap to the level's models under the id as slot name, then rescales the matching
// texture matrices by the bitmap's size. With a bitmap 256 wide, a first-column entry of 1 becomes
// 1/256, so a coordinate of 128 maps to 0.5.
void BindTexture(void* hostData, int id, void* texture) {
  const auto* level = static_cast<const VizoAuxLayerInfo*>(hostData);
  auto* shape = static_cast<SHAPE*>(texture);
  if (level == nullptr || shape == nullptr || level->loader == nullptr) return;
  char slot[16];
  std::snprintf(slot, sizeof slot, "%d", id);
  char matrixName[48];
  std::snprintf(matrixName, sizeof matrixName, "Matrix::%d::TextureMatrix", id);
  const float w = shape->width.get(), h = shape->height.get();
  // Visits the models in ascending number, whatever their order in modelPtrs; several models
  // sharing a number are all bound.
  for (int number = 0; number < kMaxBoundModels; ++number) {
    for (int i = 0; i < level->modelCount; ++i) {
      if (level->modelPtrs[i].number != number) continue;
      VornGL::Model* model = level->modelPtrs[i].model;
      // A model its check refused has tables that cannot be trusted.
      if (model == nullptr || !model->IsDrawable()) continue;
      model->SetTexture(slot, shape);
      // A size of zero or less would make the divisions below meaningless; the texture stays bound
      // and the matrix is left alone.
      if (w <= 0 || h <= 0) continue;
      const auto& vars = model->mVariables;
      const auto* end = vars.find_end(matrixName);
      for (const auto* v = vars.find_first(matrixName); v != end; ++v) {
        // The name is compared again because the range from find_first to find_end is not relied
        // on to hold exact matches only.
        if (std::strcmp(v->GetName(), matrixName) != 0 || !v->IsModifiable()) continue;
        auto* m = static_cast<be_f32*>(v->GetValue());
        // File data: only a matrix inside the model file is written.
        if (!level->loader->Contains(m, 64)) continue;
        // Row vectors, variable matrix first: the first two columns scale.
        for (int r = 0; r < 4; ++r) {
          m[r * 4 + 0] = m[r * 4 + 0].get() / w;
          m[r * 4 + 1] = m[r * 4 + 1].get() / h;
        }
      }
    }
  }
}

// Spreads the 2D matrix over a 4x4 one for row vectors: x' = a*x + c*y + tx and y' = b*x + d*y +
// ty, with z unchanged. Null keeps the previous matrix.
void SetVertexMatrix(const VizoMatrix* m) {
  if (m == nullptr) return;
  gVertexMatrix = MATRIX4{{{m->a, m->b, 0, 0}, {m->c, m->d, 0, 0}, {0, 0, 1, 0}, {m->tx, m->ty, 0, 1}}};
}

// Copies both halves in the helper's channel order, alpha first; DrawRenderingUnit reorders them
// for the shader. Null keeps the previous transform.
void SetColourTransform(const VizoCXForm* cx) {
  if (cx == nullptr) return;
  for (int i = 0; i < 4; ++i) {
    gColourScale[i] = cx->multiply.GetValuef(i);
    gColourTranslate[i] = cx->add.GetValuef(i);
  }
}

// Operation 0 draws the model with the current matrix and colour transform; anything else goes to
// the mask list, where the model is both the search key and the shape to draw.
void DrawRenderingUnit(void* unit, int operation, int) {
  auto* model = static_cast<VornGL::Model*>(unit);
  if (model == nullptr) return;
  if (operation != 0) {
    VizoAuxVornGLHALX_MaskOperation(VizoAuxMaskKind::kModel, model, model, operation);
    return;
  }
  using C = VizoColorHelper;
  // Only alpha is capped at 1; the colour channels may brighten beyond it.
  const float modulator[4] = {gColourScale[C::kRed], gColourScale[C::kGreen], gColourScale[C::kBlue],
                              gColourScale[C::kAlpha] < 1.0f ? gColourScale[C::kAlpha] : 1.0f};
  const float translate[4] = {gColourTranslate[C::kRed], gColourTranslate[C::kGreen], gColourTranslate[C::kBlue],
                              gColourTranslate[C::kAlpha]};
  // Set again for each draw, because RebuildMasks overwrites the constants with neutral values and
  // does not restore them.
  SetConstants(modulator, translate);
  model->Draw(gVertexMatrix);
}

void CoverViewPort(VornGL::ViewPort* vp) {
  float x = 0, y = 0, w = 0, h = 0, n = 0, f = 0;
  vp->GetShape(x, y, w, h, n, f);
  VornGL::Transform inverse;
  // Using the inverse of the view matrix as the local matrix cancels the view, so the corners
  // below are given directly in eye space.
  inverse.BuildMatrix(&vp->GetViewMatrix());
  inverse.Inverse();
  auto* d = new VornGL::DrawImmediate();
  if (d == nullptr) return;
  VornGL::GeoPrimStateExtension state;
  state.SetPrimitiveType(VornGL::PRIM_TRIANGLES);
  state.SetCullEnable(false);
  // The cover must replace whatever depth is there, including nearer values; otherwise traces of a
  // removed mask would survive.
  state.SetDepthTestMethod(VornGL::DEPTH_ALWAYS);
  state.SetZWritesEnable(true);
  d->SetState(&state);
  d->SetLocalMatrix(inverse.AsMatrix());
  d->SetVertexType(VornGL::VT_POSITION_F32 | VornGL::VT_COLOUR_RGBA8);
  const float corners[6][2] = {{0, 0}, {w, 0}, {w, h}, {0, 0}, {w, h}, {0, h}};
  d->Begin(VornGL::PRIM_TRIANGLES);
  for (const auto& c : corners) {
    d->AddColour(kMaskColour);
    d->AddCoord(COORD3{c[0], c[1], -kMaskDepth});
  }
  d->End();
  delete d;
}

// Draws one mask with its saved matrix, switching the model's states to the "always" depth test
// for this draw, since an ordinary test would reject it behind the nearer cover.
void DrawMaskModel(const MaskEntry& e) {
  constexpr int kMaxStates = 16;
  VornGL::GeoPrimState* states[kMaxStates];
  uint32_t saved[kMaxStates];
  int count = 0;
  if (e.model == nullptr || !e.model->IsDrawable()) return;
  const auto& vars = e.model->mVariables;
  const auto* end = vars.find_end("GeoPrimState::State");
  for (const auto* v = vars.find_first("GeoPrimState::State"); v != end; ++v) {
    void* value = v->GetValue();
    // Only a state the linker made: the pointer is file data.
    if (!v->IsModifiable() || count == kMaxStates ||
        !VornGLInternal::IsRenderObject(value, sizeof(VornGL::GeoPrimState), VornGLInternal::RenderObjectKind::kState))
      continue;
    states[count] = static_cast<VornGL::GeoPrimState*>(value);
    // The whole state word is kept, so putting it back after the draw restores the model's own
    // depth test for when it is drawn as content.
    saved[count] = states[count]->mWord0;
    states[count]->SetDepthTestMethod(VornGL::DEPTH_ALWAYS);
    ++count;
  }
  e.model->Draw(e.matrix);
  for (int i = 0; i < count; ++i) states[i]->mWord0 = saved[i];
}

// Redraws the complete mask set after each change, because a single mask's depth cannot be taken
// out of the buffer. The cover has to come before the masks, which cut their areas back to content
// depth.
void RebuildMasks() {
  VornGL::RenderContextExtension* ext = Extension();
  VornGL::ViewPort* vp = CurrentViewPort();
  if (ext == nullptr || vp == nullptr) return;
  ext->SetColourWritesEnable(false);
  const float one[4] = {1, 1, 1, 1}, zero[4] = {0, 0, 0, 0};
  SetConstants(one, zero);
  CoverViewPort(vp);
  for (int i = 0; i < nMaskModels; ++i)
    if (aMaskInfo[i].kind == VizoAuxMaskKind::kModel) DrawMaskModel(aMaskInfo[i]);
  // A string entry leaves no depth of its own on the plain text path.
  ext->SetColourWritesEnable(true);
}

}  // namespace

// Measured on the stored viewport, not the context's current one; 0 when none is set.
float VizoAuxStageDimension(bool height) {
  if (gpViewPort == nullptr) return 0.0f;
  float x = 0, y = 0, w = 0, h = 0, n = 0, f = 0;
  gpViewPort->GetShape(x, y, w, h, n, f);
  return height ? h : w;
}

namespace {
void SetBackgroundColour(uint32_t colour) { SetBackgroundColourSlot(colour); }
}  // namespace

namespace VizoAuxInternal {

void InstallDrawingSlots() {
  gVizoFuncs.pSetBackgroundColour = SetBackgroundColour;
  gVizoFuncs.pLoadTexture = LoadTexture;
  gVizoFuncs.pFreeTexture = FreeTexture;
  gVizoFuncs.pBindTexture = BindTexture;
  gVizoFuncs.pSetVertexMatrix = SetVertexMatrix;
  gVizoFuncs.pSetColourTransform = SetColourTransform;
  gVizoFuncs.pDrawRenderingUnit = DrawRenderingUnit;
}

// Can be called again: existing buffers are reused and the matrix, colour transform and masks
// return to neutral. On false, a buffer that was obtained stays allocated until ShutdownDrawing.
bool InitDrawing() {
  if (gfColourModulator == nullptr)
    gfColourModulator = static_cast<float*>(VornGLInternal::VornGLMalloc(16, "Vizo colour modulator"));
  if (gfColourTranslate == nullptr)
    gfColourTranslate = static_cast<float*>(VornGLInternal::VornGLMalloc(16, "Vizo colour translate"));
  // Nothing is registered unless both buffers exist, so no model can link against a null constant.
  if (gfColourModulator == nullptr || gfColourTranslate == nullptr) return false;
  const float one[4] = {1, 1, 1, 1}, zero[4] = {0, 0, 0, 0};
  // Each buffer is four floats, 16 bytes, and holds neutral values before its address is
  // published.
  SetConstants(one, zero);
  // Before any model links: the UI methods find the constants by these names.
  VornGL::DynamicLoader::RegisterVar("ColourModulator", gfColourModulator, 16);
  VornGL::DynamicLoader::RegisterVar("ColourTranslate", gfColourTranslate, 16);
  gVertexMatrix = MATRIX4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  for (int i = 0; i < 4; ++i) {
    gColourScale[i] = 1;
    gColourTranslate[i] = 0;
  }
  ResetMasks();
  return true;
}

void ShutdownDrawing() {
  if (gfColourModulator != nullptr || gfColourTranslate != nullptr) {
    // The names go before the memory does, so no later link can pick up a freed address.
    VornGL::DynamicLoader::UnRegisterVar("ColourModulator");
    VornGL::DynamicLoader::UnRegisterVar("ColourTranslate");
  }
  if (gfColourModulator != nullptr) VornGLInternal::VornGLFree(gfColourModulator, 16);
  if (gfColourTranslate != nullptr) VornGLInternal::VornGLFree(gfColourTranslate, 16);
  gfColourModulator = gfColourTranslate = nullptr;
  ResetMasks();
}

// Forgets the entries without touching the depth buffer; no cover is drawn or cleared here.
void ResetMasks() { nMaskModels = 0; }

void WaitForDraws() {
  // Without a render context nothing was drawn.
  if (VornGL::RenderContextExtension* ext = Extension()) ext->WaitForDrawsToComplete();
}

}  // namespace VizoAuxInternal

// Changes the mask list, then brings the depth buffer in line with it. A refused or unknown
// operation returns early and leaves both as they were.
void VizoAuxVornGLHALX_MaskOperation(VizoAuxMaskKind kind, const void* object, VornGL::Model* model, int operation) {
  if (operation == 1) {
    if (nMaskModels == kMaxMasks) {
      Refuse("%d masks are in force; this one is not drawn", kMaxMasks);
      return;
    }
    aMaskInfo[nMaskModels++] = MaskEntry{kind, object, model, gVertexMatrix};
  } else if (operation == 2 || operation == -1) {
    // Finds the oldest entry for the object, so an object pushed twice needs two pops.
    int i = 0;
    while (i < nMaskModels && aMaskInfo[i].object != object) ++i;
    if (i == nMaskModels) {
      Refuse("i != nMaskModels: a mask was removed that is not in force");
      return;
    }
    // Closes the gap and keeps the push order: removing A from A, B, C leaves B, C.
    for (; i + 1 < nMaskModels; ++i) aMaskInfo[i] = aMaskInfo[i + 1];
    --nMaskModels;
  } else {
    return;
  }
  if (nMaskModels > 0) {
    RebuildMasks();
  } else if (!kNeverClearDepth) {
    // With no masks left, clearing the depth removes the cover so content shows everywhere again.
    if (VornGL::ViewPort* vp = CurrentViewPort()) vp->ClearViewPort(VornGL::CLEAR_DEPTH);
  }
}

int VizoAuxVornGLHALX_MaskCount() { return nMaskModels; }

// Applies the current vertex matrix to a 2D point. With a scale of 2 and a translation of 10 in x,
// 3 becomes 16. Either output may be null.
void VizoAuxVornGLHALX_TransformPoint(float x, float y, float* outX, float* outY) {
  const auto& m = gVertexMatrix.m;
  if (outX != nullptr) *outX = x * m[0][0] + y * m[1][0] + m[3][0];
  if (outY != nullptr) *outY = x * m[0][1] + y * m[1][1] + m[3][1];
}

// Points at the live matrix, so its contents change with the next SetVertexMatrix; a caller that
// needs this value later has to copy it.
const MATRIX4* VizoAuxVornGLHALX_GetCustomControlMatrix() { return &gVertexMatrix; }

uint32_t VizoAuxVornGLHALX_TransformColour(uint32_t argb) {
  auto channel = [&](int i, int shift) -> uint32_t {
    const float c = static_cast<float>((argb >> shift) & 0xFF);
    // Works in the 0-1 range, where the translation is defined. Channel 128 with scale 0.5 and
    // translation 0.25 gives about 127.75, cut to 127.
    const float v = (c / 255.0f * gColourScale[i] + gColourTranslate[i]) * 255.0f;
    // Written as a negation so that a NaN also ends up as 0 instead of reaching the integer cast.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint32_t>(v);
  };
  using C = VizoColorHelper;
  return channel(C::kRed, 16) << 24 | channel(C::kGreen, 8) << 16 | channel(C::kBlue, 0) << 8 |
         channel(C::kAlpha, 24);
}
