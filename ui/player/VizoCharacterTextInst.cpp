/*
 * Fills a dynamic text field from its character record and keeps its text in step with a script
 * variable. SetText makes the binding and may create the variable; UpdateText later only reads it
 * and flags a new layout when the text differs. Both go through ReadVariable, which looks the name
 * up from the nearest sprite. The render item part owns the text format and the host's handle for
 * the laid-out text.
 */
#include "ui/player/VizoCharacterTextInst.h"

#include "ui/player/TextFormat.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoString.h"

namespace {

// Only its address is used, as a handle value distinct from null.
char gEmptyMarker;

bool Defined(const VizoValue* v) { return v != nullptr && v->IsDefined() && v->GetKind() != VizoValue::kUndefined; }

// The handle itself counts as a candidate. The step limit ends the walk even if the parent chain
// loops.
VizoCIH* NearestSprite(VizoCIH* handle) {
  int n = 0;
  for (VizoCIH* c = handle; c != nullptr && n < 4096; c = c->GetParent(), ++n) {
    if (c->IsSpriteBased()) return c;
  }
  return nullptr;
}

}  // namespace

void* const VizoRenderItemDynamicText::sEmptyAssetString = &gEmptyMarker;

void* VizoCharacterTextInst::operator new(std::size_t size) noexcept {
  return gpNonGCPoolManager != nullptr ? gpNonGCPoolManager->Allocate(static_cast<uint32_t>(size)) : nullptr;
}

void VizoCharacterTextInst::operator delete(void* p, std::size_t size) {
  if (p != nullptr && gpNonGCPoolManager != nullptr) gpNonGCPoolManager->Deallocate(p, static_cast<uint32_t>(size));
}

// A null record or string leaves the member defaults. The alignment shift extends the sign: 0xF
// becomes -1, while 3 stays 3.
VizoCharacterTextInst::VizoCharacterTextInst(const vizo_image::Text* c) : mpCharacter(c) {
  mMouseWheel = gVizoInitParms.flags[VizoInitParmsT::kDefaultMouseWheel] != 0;
  if (c == nullptr) return;
  if (const char* initial = vizo_image::At<char>(c->initialText)) mText.InitFromBuffer(initial);
  if (const char* variable = vizo_image::At<char>(c->variableName)) mVariable.InitFromBuffer(variable);
  mTextColour = c->colour;
  // The alignment is a signed 4-bit field.
  mAlignment = static_cast<int>(static_cast<uint32_t>(c->alignment) << 28) >> 28;
  mLeft = c->bounds.left;
  mTop = c->bounds.top;
  mRight = c->bounds.right;
  mBottom = c->bounds.bottom;
  mFontSize = c->height;
}

VizoRenderItemDynamicText::~VizoRenderItemDynamicText() {
  delete mpFormat;
  SetZID(nullptr);
}

void VizoRenderItemDynamicText::SetTextFormat(TextFormat* format) {
  // Without this return, passing the current format again would delete it and then keep the
  // dangling pointer.
  if (format == mpFormat) return;
  delete mpFormat;
  mpFormat = format;
  Changed(kFormatColourSize | kFormatAlign | kTextColour | kMetrics);
}

// The old handle goes back to the host only when a different one replaces it; passing null just
// gives it up.
void VizoRenderItemDynamicText::SetZID(void* handle) {
  if (HoldsHostHandle() && handle != mpRendered && gVizoFuncs.pFreeString != nullptr) gVizoFuncs.pFreeString(mpRendered, 2);
  mpRendered = handle;
}

// The owner is set even when the result is false, so SetText can tell an undefined variable, which
// it creates there, from having no sprite at all.
bool VizoCharacterTextInst::ReadVariable(VizoCIH* handle, VornStringC* text, VizoCIH** owner) {
  *owner = NearestSprite(handle);
  if (*owner == nullptr) return false;
  VizoValue* v = gVizoActionInterpreter.getVariable(*owner, nullptr, mVariable);
  if (!Defined(v)) return false;
  v->toString(*text);
  return true;
}

void VizoCharacterTextInst::SetText(VizoCIH* handle) {
  if (mVariable.IsEmpty()) return;
  if (mVariable[0] == '$') {
    mText = mVariable;
    return;
  }
  VornStringC text;
  VizoCIH* owner = nullptr;
  if (ReadVariable(handle, &text, &owner)) {
    mText = text;
    return;
  }
  const char* initial = mpCharacter != nullptr ? vizo_image::At<char>(mpCharacter->initialText) : nullptr;
  mText.InitFromBuffer(initial != nullptr ? initial : "");
  if (owner == nullptr) return;
  VizoString* s = VizoString::Create(mText);
  if (s == nullptr) return;
  // This reference keeps the string alive across setVariable; Release then drops it.
  s->AddRef();
  gVizoActionInterpreter.setVariable(owner, nullptr, mVariable, s, true, true, false);
  s->Release();
}

void VizoCharacterTextInst::UpdateText(VizoCIH* handle) {
  if (mVariable.IsEmpty() || mVariable[0] == '$') return;
  VornStringC text;
  VizoCIH* owner = nullptr;
  if (!ReadVariable(handle, &text, &owner)) {
    const char* initial = mpCharacter != nullptr ? vizo_image::At<char>(mpCharacter->initialText) : nullptr;
    text.InitFromBuffer(initial != nullptr ? initial : "");
  }
  // Equal text stops here, so repeated calls with an unchanged variable ask for no new layout.
  if (text == mText) return;
  mText = text;
  // As a store to the text: the host lays it out again and the metrics follow.
  Changed(kText | kMetrics);
}
