/*
 * Backs the script object that carries text formatting, turning member reads and writes into
 * changes on one TextFormat record. Construct fills a temporary record from the script's
 * arguments, with -1 for an absent number, and hands it to the constructor. Reads and writes look
 * the name up in the same member index and switch on the number found there. An unset field reads
 * as the undefined value, while a null result tells the caller that the name was not handled here.
 */
#include "ui/player/VizoTextFormat.h"

#include <cstring>

#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoNativeArgs.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

namespace {

// These numbers must agree with those in the TextFormatMembersIndex entries, because both switches
// compare against them. They count up from 1, so inserting or sorting names would shift the later
// ones.
enum Member {
  kMemberAlign = 1, kMemberBlockIndent, kMemberBold, kMemberBullet, kMemberColor, kMemberFont, kMemberIndent, kMemberItalic, kMemberLeading, kMemberLeftMargin, kMemberRightMargin,
  kMemberTabStops, kMemberTarget, kMemberSize, kMemberUnderline, kMemberUrl,
};

// A missing argument gives -1, which the lookup reads as unset for margins and indent. Cast to
// unsigned for the colour, it becomes 0xFFFFFFFF, the unset colour.
int IntArg(int index, int argc) { return index < argc ? VizoNativeArg(index, argc)->toInteger() : -1; }

// Set bit and value bit of bold, italic and underline.
struct StyleBits {
  // While this bit is clear the style reads as undefined, whatever the value bit holds.
  uint32_t given;
  uint32_t on;
};
// The default branch serves underline, so callers must pass one of the three style members.
StyleBits StyleOf(int member) {
  switch (member) {
    case kMemberBold: return {TextFormat::kBoldGiven, TextFormat::kBold};
    case kMemberItalic: return {TextFormat::kItalicGiven, TextFormat::kItalic};
    default: return {TextFormat::kUnderlineGiven, TextFormat::kUnderline};
  }
}

// A failed Create must not leave the lookup as null, since null would send the caller on to its
// own search.
VizoValue* OrUndefined(VizoValue* v) { return v != nullptr ? v : gpUndefinedValue; }

}  // namespace

VizoTextFormat::VizoTextFormat(const TextFormat* format) : VizoObject(kTextFormat, 8), mFormat(format) {}

VizoTextFormat* VizoTextFormat::Construct(int argc) {
  const TextFormat format(VizoNativeArg(0, argc), argc > 1 ? VizoNativeArg(1, argc)->toFloat() : -1.0f,
                          static_cast<uint32_t>(IntArg(2, argc)), IntArg(3, argc), IntArg(4, argc), IntArg(5, argc),
                          IntArg(6, argc), IntArg(7, argc), VizoNativeArg(8, argc), IntArg(9, argc), IntArg(10, argc),
                          IntArg(11, argc), 0);
  return new VizoTextFormat(&format);
}

VizoValue* VizoTextFormat::objectMemberLookup(VizoValue* target, const VornStringC* name) {
  if (target == nullptr || name == nullptr) return nullptr;
  const VizoMemberEntry* e = TextFormatMembersIndex::in_word_set(name->c_str(), name->GetLength());
  if (e == nullptr) return nullptr;
  const TextFormat& f = mFormat;
  switch (e->number) {
    case kMemberAlign: {
      static constexpr const char* kNames[3] = {"left", "right", "center"};
      // The name order follows the stored numbers: 0 is left, 1 right, 2 center. Other numbers
      // count as unset.
      return (f.mAlign >= 0 && f.mAlign <= 2) ? OrUndefined(VizoString::Create(kNames[f.mAlign])) : gpUndefinedValue;
    }
    case kMemberBold:
    case kMemberItalic:
    case kMemberUnderline: {
      const StyleBits s = StyleOf(e->number);
      return (f.mStyle & s.given) ? static_cast<VizoValue*>(VizoBoolean::Get((f.mStyle & s.on) != 0)) : gpUndefinedValue;
    }
    case kMemberColor:
      // All 32 bits set means no colour, so the test must come before the mask, which would turn
      // it into white.
      return f.mColour == 0xFFFFFFFFu ? gpUndefinedValue
                                      : OrUndefined(VizoInteger::Create(static_cast<int>(f.mColour & 0xFFFFFFu)));
    case kMemberFont: return f.mFont.IsEmpty() ? gpUndefinedValue : OrUndefined(VizoString::Create(f.mFont));
    case kMemberIndent: return f.mIndent == -1 ? gpUndefinedValue : OrUndefined(VizoInteger::Create(f.mIndent));
    case kMemberLeftMargin: return f.mLeftMargin == -1 ? gpUndefinedValue : OrUndefined(VizoInteger::Create(f.mLeftMargin));
    case kMemberRightMargin:
      return f.mRightMargin == -1 ? gpUndefinedValue : OrUndefined(VizoInteger::Create(f.mRightMargin));
    case kMemberSize: return f.mSize == -1.0f ? gpUndefinedValue : OrUndefined(VizoFloat::Create(f.mSize));
    default: return nullptr;
  }
}

int VizoTextFormat::objectMemberSet(VizoValue*, const VornStringC* name, VizoValue* value) {
  if (name == nullptr) return 0;
  const VizoMemberEntry* e = TextFormatMembersIndex::in_word_set(name->c_str(), name->GetLength());
  if (e == nullptr) return 0;
  if (value == nullptr) value = gpUndefinedValue;
  VornStringC text;
  value->toString(text);
  const char* t = text.c_str();
  TextFormat& f = mFormat;
  switch (e->number) {
    // Text that matches none of these words leaves the alignment as it was.
    case kMemberAlign:
      if (std::strcmp(t, "left") == 0 || std::strcmp(t, "true") == 0) f.mAlign = TextFormat::kLeft;
      if (std::strcmp(t, "center") == 0) f.mAlign = TextFormat::kCenter;
      if (std::strcmp(t, "right") == 0) f.mAlign = TextFormat::kRight;
      if (std::strcmp(t, "false") == 0 || std::strcmp(t, "none") == 0) f.mAlign = TextFormat::kAlignNotSet;
      break;
    case kMemberBold:
    case kMemberItalic:
    case kMemberUnderline: {
      const StyleBits s = StyleOf(e->number);
      if (std::strcmp(t, "true") == 0) {
        f.mStyle |= s.given | s.on;
      } else if (std::strcmp(t, "false") == 0) {
        // The given bit stays set, so the member reads back as false and not as undefined.
        f.mStyle = (f.mStyle | s.given) & ~s.on;
      } else if (e->number != kMemberBold) {
        f.mStyle &= ~s.on;
      }
      break;
    }
    // The mask keeps a script from producing the unset mark: -1 is stored as 0xFFFFFF.
    case kMemberColor: f.mColour = static_cast<uint32_t>(value->toInteger()) & 0xFFFFFFu; break;
    case kMemberFont: f.mFont = text; break;
    case kMemberIndent: f.mIndent = value->toInteger(); break;
    case kMemberLeftMargin: f.mLeftMargin = value->toInteger(); break;
    case kMemberRightMargin: f.mRightMargin = value->toInteger(); break;
    case kMemberSize: f.mSize = value->toFloat(); break;
    default: break;
  }
  return 1;
}
