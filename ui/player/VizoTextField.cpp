/*
 * Gives a clip with a text instance its script text members and has the host lay out its text.
 * Setters store the new value and report through Changed what is affected; members that depend on
 * measurements trigger the layout when they are read. The layout passes the field's values to the
 * host and copies the returned handle and measurements back into the text instance, and the
 * kLaidOut bit keeps it from being repeated. The format methods work on one format object per
 * field, made on first use, whose set values win over the field's own during layout.
 */
#include "ui/player/VizoTextField.h"

#include <cstring>

#include "ui/player/TextFormat.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoDisplayList.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoNativeArgs.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoStageInput.h"
#include "ui/player/VizoString.h"
#include "ui/player/VizoTextFormat.h"

using namespace vizo_image;
using T = VizoCharacterTextInst;

namespace {

// The switches below compare these with the entry numbers from TextMembersIndex, so the order,
// counted from 1, must stay in step with that table.
enum Member {
  kMAutoSize = 1, kMBackground, kMBackgroundColor, kMBorder, kMBorderColor, kMHScroll, kMLength, kMMaxChars, kMMaxScroll,
  kMMultiline, kMScroll, kMText, kMTextColor, kMTextHeight, kMTextWidth, kMType, kMVariable, kMWordWrap, kMHeight, kMWidth,
  kMMouseWheelEnabled,
};
// Returned by TextMemberSet for names it does not know, but also after it has applied multiline,
// scroll or mouseWheelEnabled, so it does not mean that nothing changed.
constexpr int kPassOn = -1;

// The name of the font character at an index of a movie's table, or null.
const char* FontName(const Root* movie, int32_t index) {
  // The negative test must come before the cast, which would turn -1 into a huge unsigned index.
  if (movie == nullptr || index < 0 || static_cast<uint32_t>(index) >= movie->characterCount) return nullptr;
  const auto* c = At<Character>(At<be_u32>(movie->characters)[index]);
  if (c == nullptr || c->kind != kFont) return nullptr;
  return At<char>(static_cast<const Font*>(c)->name);
}

// The character's shared multiline and word-wrap words (on: non-zero low 24 bits).
be_u32* MultilineWord(const VizoCharacterInst* inst) {
  // A write through the returned pointer lands in the movie's character data, so it shows in every
  // field made from the same character.
  const Character* c = inst->GetCharacter();
  return (c != nullptr && c->kind == kText) ? &const_cast<Text*>(static_cast<const Text*>(c))->multiLine : nullptr;
}
be_u32* WordWrapWord(const VizoCharacterInst* inst) {
  const Character* c = inst->GetCharacter();
  return (c != nullptr && c->kind == kText) ? &const_cast<Text*>(static_cast<const Text*>(c))->further : nullptr;
}
uint32_t Word(const be_u32* w) { return w != nullptr ? static_cast<uint32_t>(*w) : 0u; }
// A word of 0x01000000 is therefore off, and 0x00000001 is on.
bool On(const be_u32* w) { return (Word(w) & 0xFFFFFF) != 0; }

VizoValue* Undefined() { return gpUndefinedValue; }
// String creation gives null when the pool is exhausted; a script then sees undefined.
VizoValue* OrUndefined(VizoValue* v) { return v != nullptr ? v : gpUndefinedValue; }

// The this-value of a format method can be of any kind, so the kind is checked before the cast and
// the text instance before anyone uses it.
VizoCIH* AsField(VizoValue* v) {
  if (v == nullptr || v->GetKind() != VizoValue::kCIH || !v->IsDefined()) return nullptr;
  auto* c = static_cast<VizoCIH*>(v);
  return (c->GetInstance() != nullptr && c->GetInstance()->GetTextInst() != nullptr) ? c : nullptr;
}

// The values a format read from a field reports for what the field holds itself.
void FillFromField(TextFormat& f, const VizoCharacterInst* inst, uint32_t colour) {
  // Only the colour respects what the format already holds. Font, alignment and size are
  // overwritten in any case, and a character without a font name gives an empty font.
  const T* t = inst->GetTextInst();
  if (f.mColour == 0xFFFFFFFFu) f.mColour = colour;
  const char* font = t->mpCharacter != nullptr ? FontName(inst->GetMovie(), t->mpCharacter->font) : nullptr;
  f.mFont.InitFromBuffer(font != nullptr ? font : "");
  f.mAlign = t->mAlignment;
  f.mSize = t->mFontSize;
}

}  // namespace

// Refreshes the text and lays it out unless that is already done. The parent serves only to find
// the font: the character's font index is looked up in the parent's movie, so with a null parent
// only a format can name a font.
void VizoCIH::EnsureStringAllocated(VizoCIH* parent) {
  T* t = mpInst != nullptr ? mpInst->GetTextInst() : nullptr;
  if (t == nullptr) return;
  // This comes before the kLaidOut test so that the test sees the pending bits as the refresh
  // leaves them.
  t->UpdateText(this);
  if (t->mPending & T::kLaidOut) return;
  void* previous = t->HoldsHostHandle() ? t->GetZID() : nullptr;
  // Empty text never reaches the host. It gets the shared empty marker and zero measurements, and
  // an auto-sized box shrinks to 4 by 4 at its top left corner: with mLeft 10, mRight becomes 14.
  if (t->mText.IsEmpty()) {
    t->SetZID(T::sEmptyAssetString);
    if (t->mAutoSize != T::kAutoNone) {
      t->mRight = t->mLeft + 4;
      t->mBottom = t->mTop + 4;
    }
    t->mTextWidth = t->mTextHeight = 0;
    t->mMaxScroll = 1;
    t->mPending |= T::kLaidOut;
    return;
  }
  VizoAllocateStringParameters p{};
  const TextFormat* f = t->mpFormat;
  const Text* c = t->mpCharacter;
  const VizoCharacterInst* pi = parent != nullptr ? parent->GetInstance() : nullptr;
  p.fontName = nullptr;
  // The format's font name comes first, then the character's font; with neither, the host gets a
  // null name.
  if (f != nullptr && !f->mFont.IsEmpty()) {
    p.fontName = f->mFont.c_str();
  } else if (c != nullptr && c->font >= 0 && pi != nullptr) {
    p.fontName = FontName(pi->GetMovie(), c->font);
  }
  p.left = t->mLeft;
  p.top = t->mTop;
  p.right = t->mRight;
  p.bottom = t->mBottom;
  // A format's own size and alignment win over the field's.
  p.alignment = (f != nullptr && f->mAlign != TextFormat::kAlignNotSet) ? f->mAlign : t->mAlignment;
  p.autoSize = t->mAutoSize;
  p.multiline = static_cast<int>(Word(MultilineWord(mpInst)));
  p.wordWrap = static_cast<int>(Word(WordWrapWord(mpInst)));
  p.textColour = (f != nullptr && f->mColour != 0xFFFFFFFFu) ? (f->mColour | 0xFF000000u) : t->mTextColour;
  p.backgroundColour = t->mBackgroundColour | 0xFF000000u;
  p.borderColour = t->mBorderColour | 0xFF000000u;
  p.background = t->mBackground ? 1 : 0;
  p.border = t->mBorder ? 1 : 0;
  p.fontSize = (f != nullptr && f->mSize > 0.0f) ? f->mSize : t->mFontSize;
  p.scroll = t->mScroll;
  // Points into the field's own string, so mText must not change before the host call returns.
  p.text = t->mText.c_str();
  p.pending = t->mPending;
  p.formatFlags = (f != nullptr && f->mStyle != TextFormat::kStyleNotSet) ? f->mStyle : 0u;
  p.indent = f != nullptr ? f->mIndent : -1;
  p.leftMargin = f != nullptr ? f->mLeftMargin : -1;
  p.rightMargin = f != nullptr ? f->mRightMargin : -1;
  p.textWidth = t->mTextWidth;
  p.textHeight = t->mTextHeight;
  p.thirdMetric = t->mThirdMetric;
  p.maxScroll = t->mMaxScroll;
  p.previous = previous;
  // The previous text is freed once the host has seen it, so the handle it is
  // given is still live (it may hand the same one back).
  void* handle = gVizoFuncs.pAllocateString != nullptr ? gVizoFuncs.pAllocateString(&p) : nullptr;
  // Without a host callback the handle is null and the measurements sent in p are read back
  // unchanged.
  t->SetZID(handle);
  // The host may move the box edges in p, but only an auto-sized field takes them over; a fixed
  // one keeps its box.
  if (t->mAutoSize != T::kAutoNone) {
    if (p.left != t->mLeft) t->mLeft = p.left;
    if (p.top != t->mTop) t->mTop = p.top;
    if (p.right != t->mRight) t->mRight = p.right;
    if (p.bottom != t->mBottom) t->mBottom = p.bottom;
  }
  t->mMaxScroll = p.maxScroll;
  // New text can be shorter than the old: a scroll of 9 with a new maximum of 4 becomes 4.
  if (t->mScroll > t->mMaxScroll) t->mScroll = t->mMaxScroll;
  t->mTextWidth = p.textWidth;
  t->mTextHeight = p.textHeight;
  t->mThirdMetric = p.thirdMetric;
  t->mPending |= T::kLaidOut;
}

void* VizoFieldRenderedString(VizoCIH* field) {
  T* t = field->GetInstance() != nullptr ? field->GetInstance()->GetTextInst() : nullptr;
  if (t == nullptr) return nullptr;
  t->UpdateText(field);
  // Reading the variable may run a getter that changes the clip.
  t = field->GetInstance() != nullptr ? field->GetInstance()->GetTextInst() : nullptr;
  if (t == nullptr) return nullptr;
  if (!t->HoldsHostHandle() || (t->mPending & T::kLaidOut) == 0) field->EnsureStringAllocated(field->GetParent());
  // The layout refreshes the text a second time and may run the getter again, so the instance is
  // fetched once more before use.
  t = field->GetInstance() != nullptr ? field->GetInstance()->GetTextInst() : nullptr;
  return (t != nullptr && t->HoldsHostHandle()) ? t->GetZID() : nullptr;
}

// Drops the host handles of this field, or of all fields below this clip. Clearing kLaidOut and
// setting kMetrics makes the next read or render request lay the text out again. Fields that hold
// no host handle are left as they are.
void VizoCIH::DeallocAssetStringRecursive() {
  if (mpInst == nullptr) return;
  if (T* t = mpInst->GetTextInst()) {
    if (t->HoldsHostHandle()) {
      t->mPending = (t->mPending | T::kCreated | T::kMetrics) & ~T::kLaidOut;
      t->SetZID(nullptr);
    }
    return;
  }
  if (VizoDisplayList* list = mpInst->GetDisplayList()) {
    for (VizoCIH* c = list->GetFirst(); c != nullptr; c = c->GetNextSibling()) c->DeallocAssetStringRecursive();
  }
}

void VizoDeallocateAllStrings() {
  // Covers levels 0 to 24; a level without a movie is skipped.
  for (int level = 0; level < 25; ++level) {
    if (VizoCIH* clip = _VizoGetAnimationAtLevel(level)) clip->DeallocAssetStringRecursive();
  }
}

// Called by the getters before they read a measurement. Only the kMetrics bit triggers the layout
// here, so a setter whose change affects the measurements must report that bit too.
void VizoCIH::LayOutIfPending() {
  const T* t = mpInst != nullptr ? mpInst->GetTextInst() : nullptr;
  if (t != nullptr && (t->mPending & T::kMetrics)) EnsureStringAllocated(mpParent);
}

// Gives the left edge of the visible text rather than of the box. The clip must have a text
// instance, as nothing here checks for one.
float VizoCIH::TextFieldX() {
  T* t = mpInst->GetTextInst();
  const bool shifts = t->mAutoSize == T::kAutoRight || t->mAutoSize == T::kAutoCentre;
  // The layout can change both mRight and mTextWidth, so it has to run before the free room is
  // computed.
  if (shifts) LayOutIfPending();
  float x = GetProceduralProperty(kX) + t->mLeft;
  if (shifts && static_cast<int32_t>(Word(WordWrapWord(mpInst))) <= 0) {
    // With mLeft 0, mRight 100 and a text width of 40, the room is 60: right alignment moves x by
    // 60, centring by 30.
    const float room = t->mRight - t->mTextWidth;
    x += t->mAutoSize == T::kAutoRight ? room : room * 0.5f;
  }
  return x;
}

float VizoCIH::TextFieldY() const { return GetProceduralProperty(kY) + mpInst->GetTextInst()->mTop; }

// Null means the name is not answered here, whereas the undefined value is an answer in itself, as
// for maxChars. The caller must make sure that mpInst is set.
VizoValue* VizoCIH::TextMemberLookup(const VornStringC* name) {
  T* t = mpInst->GetTextInst();
  const VizoMemberEntry* e = TextMembersIndex::in_word_set(name->c_str(), name->GetLength());
  if (t == nullptr || e == nullptr) return nullptr;
  switch (e->number) {
    case kMAutoSize: {
      static constexpr const char* kModes[3] = {"left", "right", "center"};
      // The mode is used as an index, so kModes must follow the numbering of the auto-size
      // constants; a mode outside 0 to 2 reads as "none".
      const int m = t->mAutoSize;
      return OrUndefined(VizoString::Create(m >= 0 && m <= 2 ? kModes[m] : "none"));
    }
    case kMBackground: return VizoBoolean::Get(t->mBackground);
    case kMBackgroundColor: return OrUndefined(VizoInteger::Create(static_cast<int>(t->mBackgroundColour)));
    case kMBorder: return VizoBoolean::Get(t->mBorder);
    case kMBorderColor: return OrUndefined(VizoInteger::Create(static_cast<int>(t->mBorderColour)));
    case kMHScroll: return nullptr;
    case kMLength:
      // Brings in the current value of a bound variable before the text is measured.
      t->UpdateText(this);
      return OrUndefined(VizoInteger::Create(static_cast<int>(t->mText.GetLength())));
    case kMMaxChars: return Undefined();
    case kMMaxScroll:
      LayOutIfPending();
      return OrUndefined(VizoInteger::Create(static_cast<int>(t->mMaxScroll)));
    case kMMultiline: return VizoBoolean::Get(On(MultilineWord(mpInst)));
    case kMScroll:
      LayOutIfPending();
      return OrUndefined(VizoInteger::Create(static_cast<int>(t->mScroll)));
    case kMText:
      t->UpdateText(this);
      return OrUndefined(VizoString::Create(t->mText));
    // The colour is stored with an opaque alpha byte that scripts do not see: 0xFF336699 reads as
    // 0x336699.
    case kMTextColor: return OrUndefined(VizoInteger::Create(static_cast<int>(t->mTextColour & 0xFFFFFF)));
    case kMTextHeight:
    case kMTextWidth:
      // Empty text measures 0 without asking for a layout.
      if (t->mText.IsEmpty()) return OrUndefined(VizoFloat::Create(0.0f));
      LayOutIfPending();
      return OrUndefined(VizoFloat::Create(e->number == kMTextWidth ? t->mTextWidth : t->mTextHeight));
    case kMType: return OrUndefined(VizoString::Create("dynamic"));
    case kMVariable: return t->mVariable.IsEmpty() ? Undefined() : OrUndefined(VizoString::Create(t->mVariable));
    case kMWordWrap: return VizoBoolean::Get(On(WordWrapWord(mpInst)));
    case kMHeight:
    case kMWidth: {
      LayOutIfPending();
      // A fixed field reports its clip's size property, an auto-sized one the measured size of its
      // text.
      if (t->mAutoSize == T::kAutoNone)
        return OrUndefined(VizoFloat::Create(GetProceduralProperty(e->number == kMWidth ? kWidth : kHeight)));
      return OrUndefined(VizoFloat::Create(e->number == kMWidth ? t->mTextWidth : t->mTextHeight));
    }
    case kMMouseWheelEnabled: return VizoBoolean::Get(t->mMouseWheel);
    default: return nullptr;
  }
}

// Returns 1 when the assignment is finished here, 0 when an undefined width or height is refused,
// and kPassOn otherwise. A null value is treated as undefined.
int VizoCIH::TextMemberSet(const VornStringC* name, VizoValue* value) {
  T* t = mpInst->GetTextInst();
  const VizoMemberEntry* e = TextMembersIndex::in_word_set(name->c_str(), name->GetLength());
  if (t == nullptr || e == nullptr) return kPassOn;
  VizoValue* v = value != nullptr ? value : gpUndefinedValue;
  switch (e->number) {
    case kMAutoSize: {
      VornStringC s;
      v->toString(s);
      s.MakeLower();
      const char* m = s.c_str();
      const bool off = std::strcmp(m, "false") == 0 || std::strcmp(m, "none") == 0;
      // Compares with the old mode, so it must run before mAutoSize is assigned: leaving "none"
      // reports kAutoSizeOn, any other assignment kAutoSize.
      t->Changed(t->mAutoSize == T::kAutoNone && !off ? T::kAutoSizeOn : T::kAutoSize);
      if (std::strcmp(m, "left") == 0 || std::strcmp(m, "true") == 0) {
        t->mAutoSize = T::kAutoLeft;
      } else if (std::strcmp(m, "center") == 0) {
        t->mAutoSize = T::kAutoCentre;
      } else if (std::strcmp(m, "right") == 0) {
        t->mAutoSize = T::kAutoRight;
      } else if (off) {
        t->mAutoSize = T::kAutoNone;
      }
      t->Changed(T::kMetrics);
      return 1;
    }
    case kMBackground: t->mBackground = v->toBool(); t->Changed(T::kBackground); return 1;
    case kMBackgroundColor:
      // The mask keeps the low 24 bits, so -1 becomes 0xFFFFFF; the layout adds the alpha byte.
      t->mBackgroundColour = static_cast<uint32_t>(v->toInteger()) & 0xFFFFFF;
      t->Changed(T::kBackgroundColour);
      return 1;
    case kMBorder: t->mBorder = v->toBool(); t->Changed(T::kBorder); return 1;
    case kMBorderColor:
      t->mBorderColour = static_cast<uint32_t>(v->toInteger()) & 0xFFFFFF;
      t->Changed(T::kBorderColour);
      return 1;
    // These assignments are accepted and dropped, so that scripts may set them without effect.
    case kMHScroll: case kMMaxChars: case kMType: return 1;
    case kMMultiline:
      if (be_u32* w = MultilineWord(mpInst)) *w = static_cast<uint32_t>(v->toInteger());
      return kPassOn;
    case kMScroll: {
      const uint32_t n = static_cast<uint32_t>(v->toInteger());
      // Brings mMaxScroll up to date before the clamp to 1 up to the maximum: with a maximum of 5,
      // 9 becomes 5 and 0 becomes 1.
      LayOutIfPending();
      uint32_t s = n > t->mMaxScroll ? t->mMaxScroll : n;
      if (s < 1) s = 1;
      if (s != t->mScroll) {
        t->mScroll = s;
        t->Changed(T::kText | T::kMetrics);
      }
      return kPassOn;
    }
    case kMText: {
      VornStringC s;
      v->toString(s);
      // Equal text ends here, which saves a new layout and a store to the bound variable.
      if (s == t->mText) return 1;
      t->mText = s;
      if (!t->mVariable.IsEmpty()) {
        int n = 0;
        // The variable belongs to the nearest sprite-based clip, searched from the field upwards;
        // the step limit ends the walk even if the parent chain were to loop.
        VizoCIH* owner = this;
        while (owner != nullptr && !owner->IsSpriteBased() && n++ < 4096) owner = owner->mpParent;
        if (owner != nullptr) {
          if (VizoString* text = VizoString::Create(s)) {
            // The new string starts with count 0, and the store can run scripts that remove this
            // field, so both are held by a reference until the store is done.
            text->AddRef();
            AddRef();
            gVizoActionInterpreter.setVariable(owner, nullptr, t->mVariable, text, true, true, false);
            Release();
            text->Release();
          }
        }
      }
      // The store above may have run scripts; the field may be gone.
      if (mpInst != nullptr && mpInst->GetTextInst() == t) t->Changed(T::kText | T::kMetrics);
      return 1;
    }
    case kMTextColor:
      t->mTextColour = (static_cast<uint32_t>(v->toInteger()) & 0xFFFFFF) | 0xFF000000u;
      t->Changed(T::kTextColour);
      // The format's colour wins during layout, so it has to follow the field's. Without the alpha
      // byte, white is kept as 0xFFFFFF and not as 0xFFFFFFFF, which would mean unset.
      if (t->mpFormat != nullptr) t->mpFormat->mColour = t->mTextColour & 0xFFFFFF;
      return 1;
    case kMVariable: {
      VornStringC s;
      v->toString(s);
      if (s == t->mVariable) return 1;
      t->mVariable = s;
      // Fetching the text of the newly bound variable may run a getter. The reference keeps the
      // clip alive meanwhile, and the next test finds out whether it still has the same text
      // instance.
      AddRef();
      t->SetText(this);
      if (mpInst != nullptr && mpInst->GetTextInst() == t) t->Changed(T::kText | T::kMetrics);
      Release();
      return 1;
    }
    case kMWordWrap:
      if (be_u32* w = WordWrapWord(mpInst)) *w = static_cast<uint32_t>(v->toInteger());
      t->Changed(T::kWordWrap | T::kMetrics);
      return 1;
    case kMHeight:
    case kMWidth: {
      // An undefined size is refused with 0, while a negative one is ignored but counts as
      // handled; the box stays as it was in both cases.
      if (value == nullptr || !value->IsDefined() || value->GetKind() == VizoValue::kUndefined) return 0;
      const float f = v->toFloat();
      if (f < 0) return 1;
      if (e->number == kMHeight) {
        // The size moves only the far edge: with mTop 2, a height of 50 puts mBottom at 52.
        t->mBottom = t->mTop + f;
        t->Changed(T::kHeight | T::kMetrics);
      } else {
        t->mRight = t->mLeft + f;
        t->Changed(T::kWidth | T::kMetrics);
      }
      return 1;
    }
    case kMMouseWheelEnabled:
      t->mMouseWheel = v->toBool();
      VizoAnimationTarget::SetMouseWheelMember(this, t->mMouseWheel);
      return kPassOn;
    default: return kPassOn;
  }
}

// Prepares a field created by a script; a clip without a text instance is left alone.
void VizoCIH::InitScriptTextField(float x, float y, float width, float height) {
  T* t = mpInst != nullptr ? mpInst->GetTextInst() : nullptr;
  if (t == nullptr) return;
  VizoRenderData& r = mpInst->GetRenderDataWritable();
  r.SetCreatedDynamic(true);
  r.SetIsVisible(true);
  t->Changed(T::kCreated | T::kMetrics);
  // The clip is placed 2 units in from the requested point on both axes, so x 10 becomes 12, while
  // the box keeps the full width and height.
  SetProceduralProperty(kX, x + 2, false);
  SetProceduralProperty(kY, y + 2, false);
  t->mRight = t->mLeft + width;
  t->mBottom = t->mTop + height;
  if (gVizoInitParms.flags[VizoInitParmsT::kDefaultMouseWheel] != 0)
    VizoAnimationTarget::SetMouseWheelMember(this, true);
}

// ---- the text-format methods

namespace {

// The text instance keeps the format made here, so merely reading a field's format also creates
// one, and a later setTextFormat then merges into it.
TextFormat* FieldFormat(T* t) {
  if (t->mpFormat == nullptr) t->mpFormat = new TextFormat(static_cast<const TextFormat*>(nullptr));
  return t->mpFormat;
}

}  // namespace

// Takes no arguments. The script gets a new object built from the field's format, so it is not
// handed the field's own one.
VizoValue* VizoMethod_getNewTextFormat(VizoValue* self, int argc) {
  VizoCIH* c = AsField(self);
  if (c == nullptr || argc != 0) return Undefined();
  T* t = c->GetInstance()->GetTextInst();
  const TextFormat* field = FieldFormat(t);
  if (field == nullptr) return Undefined();
  VizoTextFormat* o = new VizoTextFormat(field);
  if (o == nullptr) return Undefined();
  FillFromField(o->GetFormat(), c->GetInstance(), t->mTextColour);
  return o;
}

VizoValue* VizoMethod_getTextFormat(VizoValue* self, int argc) {
  VizoCIH* c = AsField(self);
  if (c == nullptr || argc >= 3) return Undefined();
  T* t = c->GetInstance()->GetTextInst();
  // The result starts from explicit plain values and left alignment; the field's format is copied
  // over these, and the field's own font, size and alignment come last.
  TextFormat base(nullptr, 0.0f, 0xFFFFFFFFu, 0, 0, 0, 0, 0, nullptr, 0, 0, 0, 0);
  base.mAlign = TextFormat::kLeft;
  VizoTextFormat* o = new VizoTextFormat(&base);
  if (o == nullptr) return Undefined();
  TextFormat& f = o->GetFormat();
  f.copyTextFormatObj(FieldFormat(t));
  // Marks bold, italic and underline as given even where the field's format does not state them.
  f.mStyle |= TextFormat::kBoldGiven | TextFormat::kItalicGiven | TextFormat::kUnderlineGiven;
  FillFromField(f, c->GetInstance(), t->mTextColour & 0xFFFFFF);
  return o;
}

VizoValue* VizoMethod_setTextFormat(VizoValue* self, int argc) {
  VizoCIH* c = AsField(self);
  VizoValue* a = argc >= 1 && argc <= 3 ? VizoNativeArg(0, argc) : nullptr;
  if (c == nullptr || a == nullptr || !a->IsDefined() || a->GetKind() != VizoValue::kTextFormat) return Undefined();
  T* t = c->GetInstance()->GetTextInst();
  TextFormat& given = static_cast<VizoTextFormat*>(a)->GetFormat();
  // A size of -1 means unset and is kept; any other size of 0 or less becomes 1. This changes the
  // script's own format object, as given is a reference to it.
  if (given.mSize != -1.0f && given.mSize <= 0.0f) given.mSize = 1.0f;
  if (t->mpFormat == nullptr) {
    t->mpFormat = new TextFormat(&given);
    if (t->mpFormat == nullptr) return Undefined();
    t->mpFormat->mStyle = given.mStyle;
  } else {
    // The field's style bits are saved before the copy and joined with the given ones afterwards:
    // bits 1 and 4 give 5.
    const uint32_t mine = t->mpFormat->mStyle;
    t->mpFormat->copyTextFormatObj(&given);
    t->mpFormat->mStyle = mine | given.mStyle;
  }
  // Only values that the given format sets are reported as changes; an unset colour, size or
  // alignment leaves the field's own in place.
  if (given.mColour != 0xFFFFFFFFu) t->Changed(T::kFormatColourSize | T::kTextColour);
  if (given.mSize != -1.0f) {
    // Size and alignment are also stored in the field itself, because FillFromField reports them
    // from there.
    t->mFontSize = given.mSize;
    t->Changed(T::kFormatColourSize | T::kMetrics);
  }
  if (given.mAlign != TextFormat::kAlignNotSet) {
    t->mAlignment = given.mAlign;
    t->Changed(T::kFormatAlign | T::kMetrics);
  }
  return Undefined();
}
