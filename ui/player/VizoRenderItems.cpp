/*
 * Turns each kind of placed instance into host drawing calls. ForHandle picks a shared, stateless
 * item for an instance. Sprite-like items push their placement for the children drawn between the
 * push and the pop, while shapes, texts and custom controls push, draw and pop within Render
 * itself. Everything goes through the rendering context, whose two stacks must be left as they
 * were found, so the early returns come before the first push.
 */
#include "ui/player/VizoRenderItems.h"

#include <cmath>

#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacter.h"
#include "ui/player/VizoCustomControl.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoRenderContext.h"
#include "ui/player/VizoStageInput.h"
#include "ui/player/VizoTextField.h"

using namespace vizo_image;

VizoTextRenderSource gVizoTextRenderSource = {VizoFieldRenderedString};
VizoCustomControlSource gVizoCustomControlSource = {VizoDescribeCustomControl};

namespace {

// Null for a missing handle or instance; the push functions then use the identities.
const VizoRenderData* DataOf(const VizoCIH* h) {
  const VizoCharacterInst* inst = h != nullptr ? h->GetInstance() : nullptr;
  return inst != nullptr ? &inst->GetRenderData() : nullptr;
}

// The identity objects stand for data that leaves everything as it is, so the
// arithmetic is skipped for them.
const VizoMatrix* MatrixOf(const VizoRenderData& r) {
  const VizoMatrix& m = r.matrix;
  // The test is by value but the result is an address, since the context recognises the identity
  // by comparing pointers.
  if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == 0 && m.ty == 0) return &gIdentityMatrix;
  return &m;
}
const VizoCXForm* CXOf(const VizoRenderData& r) {
  // Neutral means all four multipliers at 255 and all four additions at 0, compared as packed
  // words.
  if (r.cx.multiply.GetUint32ARGB() == 0xFFFFFFFFu && r.cx.add.GetUint32ARGB() == 0) return &gIdentityCXForm;
  return &r.cx;
}

void DrawShape(const Character* c, int operation, int level) { VizoCharacter::render(c, operation, level); }

// The character of a movie's table at an id, or null.
const Character* CharacterAt(const Root* movie, int32_t id) {
  // The negative test must come before the cast, which would turn -1 into a huge unsigned id.
  if (movie == nullptr || id < 0 || static_cast<uint32_t>(id) >= movie->characterCount) return nullptr;
  return At<Character>(At<be_u32>(movie->characters)[id]);
}

int Truncate255(float ratio) {
  // Written as a negated comparison so that a NaN ratio also gives 0. In between, the fraction is
  // dropped: 0.5 gives 127.
  if (!(ratio > 0.0f)) return 0;
  if (ratio >= 1.0f) return 255;
  return static_cast<int>(255.0f * ratio);
}

// Inherits the empty push, pop and render, so a level adds no placement of its own.
class Level final : public VizoRenderItem {
 public:
  int Kind() const override { return 15; }
};

// Has no Render of its own: it only sets up the placement that its children are drawn under.
class Sprite : public VizoRenderItem {
 public:
  int Kind() const override { return 5; }
  void PushRenderData(VizoRenderingContext& cx, VizoCIH* h, int, int) const override { PushMatrices(cx, h); }
  void PushRenderDataAbsolute(VizoRenderingContext& cx, VizoCIH* h) const override { PushMatricesAbsolute(cx, h); }
  void PopRenderData(VizoRenderingContext& cx, VizoCIH* h, int, int) const override { PopMatrices(cx, h); }
};

class Animation final : public Sprite {
 public:
  int Kind() const override { return 9; }
};

// The records of the button's state are its children; the button itself only
// notes where it was drawn, for the next update's hit tests.
class Button final : public Sprite {
 public:
  int Kind() const override { return 4; }
  void Render(VizoRenderingContext& cx, VizoCIH* h, int, int) const override {
    // Takes the matrix current at the time of the call, so the place noted depends on what has
    // been pushed by then.
    VizoAnimationTarget::AppendButtonToBIL(h, cx.GetVertexMatrix());
  }
};

// The strings and handle are read from the control's own description, which
// outlives the draw.
class CustomControl final : public Sprite {
 public:
  int Kind() const override { return 16; }
  void Render(VizoRenderingContext& cx, VizoCIH* h, int operation, int level) const override {
    VizoCIH* child = h->GetFirstChild();
    uint32_t data = 0;
    // Without a child there is no content to place, and nothing has been pushed yet that would
    // need a pop.
    if (child == nullptr || gVizoCustomControlSource.describe == nullptr) return;
    const VizoCustomControl* d = gVizoCustomControlSource.describe(h, &data);
    if (d == nullptr) return;
    PushMatrices(cx, h);
    // The first child's placement is applied inside the control's own, so the host draws at the
    // content's position.
    PushMatrices(cx, child);
    const bool controlsOn = gVizoInitParms.flags[VizoInitParmsT::kCustomControls] != 0;
    // An empty type string means the control is known by its host handle. With a type, or with the
    // flag off, the host gets the three strings instead.
    if (controlsOn && d->type.c_str()[0] == 0) {
      if (gVizoFuncs.pCustomControlDraw != nullptr) gVizoFuncs.pCustomControlDraw(d->handle, &data, operation, level);
    } else if (gVizoFuncs.pCustomControlRender != nullptr) {
      gVizoFuncs.pCustomControlRender(d->type.c_str(), d->target.c_str(), &data, d->parameters.c_str(), operation,
                                      level);
    }
    PopMatrices(cx, child);
    PopMatrices(cx, h);
  }
};

class ShapeItem final : public VizoRenderItem {
 public:
  int Kind() const override { return 1; }
  void Render(VizoRenderingContext& cx, VizoCIH* h, int operation, int level) const override {
    PushMatrices(cx, h);
    DrawShape(h->GetInstance()->GetCharacter(), operation, level);
    PopMatrices(cx, h);
  }
};

// A cross-fade of the start and end shapes by the ratio; the morph's own
// placement is not applied.
class Morph final : public VizoRenderItem {
 public:
  int Kind() const override { return 8; }
  void Render(VizoRenderingContext& cx, VizoCIH* h, int operation, int level) const override {
    const auto* m = static_cast<const vizo_image::Morph*>(h->GetInstance()->GetCharacter());
    if (m == nullptr || m->kind != kMorph) return;
    // A ratio of 0.25 gives 63, so the start shape is drawn with alpha 192 and the end shape with
    // alpha 63.
    const int end = Truncate255(h->GetInstance()->GetRenderData().ratio);
    cx.pushColourTransform();
    // The alpha multiplier is written over rather than multiplied in, while the other channels
    // stay as inherited. The host sees it only after SendColourTransform.
    cx.GetColourTransformWritable().multiply.SetValue(VizoColorHelper::kAlpha, 255 - end);
    cx.SendColourTransform();
    DrawShape(At<Character>(m->start), operation, level);
    cx.GetColourTransformWritable().multiply.SetValue(VizoColorHelper::kAlpha, end);
    cx.SendColourTransform();
    DrawShape(At<Character>(m->end), operation, level);
    cx.popColourTransform();
  }
};

// Glyph runs: records that start where the previous one started continue its
// advance; a glyph index outside its font, or a font id that names no font,
// draws nothing.
class StaticText final : public VizoRenderItem {
 public:
  int Kind() const override { return 10; }
  void Render(VizoRenderingContext& cx, VizoCIH* h, int operation, int level) const override {
    const VizoCharacterInst* inst = h->GetInstance();
    const auto* text = static_cast<const vizo_image::StaticText*>(inst->GetCharacter());
    if (text == nullptr || text->kind != kStaticText) return;
    const Root* movie = inst->GetMovie();
    PushMatrices(cx, h);
    // A second matrix level for the text's own matrix, inside the instance's placement; each glyph
    // then adds a third.
    cx.pushVertexMatrix();
    const VizoMatrix tm = {text->matrix.a, text->matrix.b, text->matrix.c, text->matrix.d, text->matrix.tx, text->matrix.ty};
    cx.appendVertexMatrix(&tm);
    const StaticTextRecord* records = At<StaticTextRecord>(text->records);
    float lastX = 0, lastY = 0, advance = 0;
    for (uint32_t k = 0; k < text->recordCount; ++k) {
      const StaticTextRecord& r = records[k];
      VizoFloatArrayCXForm f;
      for (int i = 0; i < 4; ++i) {
        // The first four values are the multipliers and the last four the additions, in the same
        // channel order.
        f.values[i] = r.cx.mult[i];
        f.values[4 + i] = r.cx.add[i];
      }
      const VizoCXForm rcx(&f);
      // The record's colour covers all its glyphs and is popped before the next record, so record
      // colours do not build up.
      cx.pushColourTransform();
      cx.appendColourTransform(&rcx);
      const float x = r.x, y = r.y, height = r.height;
      // With two records at x = 10 and a first run that advanced 30, the second starts drawing at
      // 40. Any change of x or y starts again from the record's own position.
      if (k == 0 || x != lastX || y != lastY) advance = 0;
      lastX = x;
      lastY = y;
      const Character* font = CharacterAt(movie, static_cast<int32_t>(r.font.get()));
      // The kind is checked before the cast, as the id may name a character that is not a font.
      const auto* f2 = (font != nullptr && font->kind == kFont) ? static_cast<const Font*>(font) : nullptr;
      const GlyphEntry* glyphs = At<GlyphEntry>(r.glyphs);
      for (uint32_t g = 0; g < r.glyphCount; ++g) {
        const int index = glyphs[g].index;
        if (f2 != nullptr && index >= 0 && static_cast<uint32_t>(index) < f2->glyphCount) {
          cx.pushVertexMatrix();
          // Scales the glyph outline by the text height and moves it along the line. It is
          // appended inside the text matrix, so the advance follows any rotation of the text.
          const VizoMatrix gm = {height, 0, 0, height, x + advance, y};
          cx.appendVertexMatrix(&gm);
          DrawShape(At<Character>(At<be_u32>(f2->glyphs)[index]), operation, level);
          cx.popVertexMatrix();
        }
        // Stored advances are in twentieths, so 240 moves on by 12. This also runs for a glyph
        // that was not drawn, which keeps the following ones in place.
        advance += static_cast<float>(glyphs[g].advance.get()) / 20.0f;
      }
      cx.popColourTransform();
    }
    cx.popVertexMatrix();
    PopMatrices(cx, h);
  }
};

class DynamicText final : public VizoRenderItem {
 public:
  int Kind() const override { return 2; }
  void Render(VizoRenderingContext& cx, VizoCIH* h, int operation, int level) const override {
    if (gVizoTextRenderSource.renderedString == nullptr) return;
    // Asked for before any push, so a field with nothing to draw leaves the stacks alone.
    void* string = gVizoTextRenderSource.renderedString(h);
    if (string == nullptr) return;
    PushMatrices(cx, h);
    if (gVizoFuncs.pDrawString != nullptr) gVizoFuncs.pDrawString(string, operation, level);
    PopMatrices(cx, h);
  }
};

// One object per kind serves all instances. They hold no data, so everything a draw needs must
// come from the handle and the context.
const Level gItemLevel;
const Sprite gItemSprite;
const Animation gItemAnimation;
const Button gItemButton;
const CustomControl gItemCustomControl;
const ShapeItem gItemShape;
const Morph gItemMorph;
const StaticText gItemStaticText;
const DynamicText gItemDynamicText;

}  // namespace

// The defaults do nothing, so an item overrides only the steps its kind takes part in.
void VizoRenderItem::PushRenderData(VizoRenderingContext&, VizoCIH*, int, int) const {}
void VizoRenderItem::PushRenderDataAbsolute(VizoRenderingContext&, VizoCIH*) const {}
void VizoRenderItem::PopRenderData(VizoRenderingContext&, VizoCIH*, int, int) const {}
void VizoRenderItem::Render(VizoRenderingContext&, VizoCIH*, int, int) const {}

// The case numbers must match what each item's Kind returns. The result points to a static object
// and must not be deleted.
const VizoRenderItem* VizoRenderItem::Manager_CreateItem(int instanceKind) {
  switch (instanceKind) {
    case 15: return &gItemLevel;
    case 5: return &gItemSprite;
    case 9: return &gItemAnimation;
    case 4: return &gItemButton;
    case 16: return &gItemCustomControl;
    case 1: return &gItemShape;
    case 8: return &gItemMorph;
    case 10: return &gItemStaticText;
    case 2: return &gItemDynamicText;
    default: return nullptr;
  }
}

// The result is null for a null handle or a kind without an item, so callers must test it.
const VizoRenderItem* VizoRenderItem::ForHandle(const VizoCIH* handle) {
  if (handle == nullptr) return nullptr;
  // A sprite found to be a custom control draws through the control's item.
  const VizoCharacterInst* inst = handle->GetInstance();
  if (inst != nullptr && inst->PeekCustomControl() != nullptr && handle->IsSpriteBased()) return &gItemCustomControl;
  return Manager_CreateItem(handle->GetInstanceKind());
}

// Pushes both stacks even when there is no render data, so that one PopMatrices matches in every
// case.
void PushMatrices(VizoRenderingContext& context, const VizoCIH* handle) {
  const VizoRenderData* r = DataOf(handle);
  context.pushColourTransform();
  context.appendColourTransform(r != nullptr ? CXOf(*r) : &gIdentityCXForm);
  context.pushVertexMatrix();
  context.appendVertexMatrix(r != nullptr ? MatrixOf(*r) : &gIdentityMatrix);
}

void PushMatricesAbsolute(VizoRenderingContext& context, const VizoCIH* handle) {
  const VizoRenderData* r = DataOf(handle);
  context.pushColourTransform();
  context.appendColourTransform(r != nullptr ? CXOf(*r) : &gIdentityCXForm);
  context.pushVertexMatrix();
  // Setting the matrix makes no host call; the append that follows sends the final one, even when
  // it is the identity. What was current is already saved and comes back with the pop.
  context.setVertexMatrix(gIdentityMatrix);
  const VizoMatrix* mask = r != nullptr ? r->GetMaskMatrix() : nullptr;
  context.appendVertexMatrix(mask != nullptr ? mask : &gIdentityMatrix);
}

// Needs no handle, since both push functions add exactly one entry to each stack. The order of the
// two pops does not matter because the stacks are separate.
void PopMatrices(VizoRenderingContext& context, const VizoCIH*) {
  context.popColourTransform();
  context.popVertexMatrix();
}
