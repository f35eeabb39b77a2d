/*
 * Builds text formats from script values and merges one over another. Each field starts at a value
 * that means "not set", and a merge copies only fields that differ from it. Records are allocated
 * from the non-collected pool and go back there.
 */
#include "ui/player/TextFormat.h"

#include <cstring>

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoValue.h"

namespace {

// Keeps "off" apart from "not given": for bold, 1 yields 0x10001, 0 yields 0x10000, and other
// values yield 0.
uint32_t StyleBits(int given, uint32_t givenBit, uint32_t onBit) {
  if (given != 0 && given != 1) return 0;
  return givenBit | (given == 1 ? onBit : 0);
}

int32_t AlignOf(const VizoValue* align) {
  if (align == nullptr || !align->IsDefined()) return TextFormat::kAlignNotSet;
  VornStringC text;
  align->toString(text);
  const char* t = text.c_str();
  // The compare is case-sensitive, and "true" counts as left; unknown words leave the alignment
  // not set.
  if (std::strcmp(t, "left") == 0 || std::strcmp(t, "true") == 0) return TextFormat::kLeft;
  if (std::strcmp(t, "center") == 0) return TextFormat::kCenter;
  if (std::strcmp(t, "right") == 0) return TextFormat::kRight;
  return TextFormat::kAlignNotSet;
}

}  // namespace

TextFormat::TextFormat(const VizoValue* font, float size, uint32_t colour, int bold, int italic, int underline, int,
                       int, const VizoValue* align, int leftMargin, int rightMargin, int indent, int)
    : mSize(size),
      mColour(colour),
      mAlign(AlignOf(align)),
      mStyle(kStyleNotSet + StyleBits(bold, kBoldGiven, kBold) + StyleBits(italic, kItalicGiven, kItalic) +
             StyleBits(underline, kUnderlineGiven, kUnderline)),
      mIndent(indent),
      mLeftMargin(leftMargin),
      mRightMargin(rightMargin) {
  if (font != nullptr && font->IsDefined()) font->toString(mFont);
}

TextFormat::TextFormat(const TextFormat* other) { copyTextFormatObj(other); }

// A value equal to its "not set" mark cannot be merged, so colour 0xFFFFFFFF leaves the old colour
// in place.
void TextFormat::copyTextFormatObj(const TextFormat* other) {
  if (other == nullptr) return;
  if (!other->mFont.IsEmpty()) mFont = other->mFont;
  if (other->mSize != -1.0f) mSize = other->mSize;
  if (other->mColour != 0xFFFFFFFFu) mColour = other->mColour;
  if (other->mAlign != kAlignNotSet) mAlign = other->mAlign;
  if (other->mStyle != kStyleNotSet) mStyle = other->mStyle;
  if (other->mIndent != -1) mIndent = other->mIndent;
  if (other->mLeftMargin != -1) mLeftMargin = other->mLeftMargin;
  if (other->mRightMargin != -1) mRightMargin = other->mRightMargin;
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor.
void* TextFormat::operator new(std::size_t size) noexcept {
  return gpNonGCPoolManager != nullptr ? gpNonGCPoolManager->Allocate(static_cast<uint32_t>(size)) : nullptr;
}

void TextFormat::operator delete(void* p, std::size_t size) {
  if (p != nullptr && gpNonGCPoolManager != nullptr) gpNonGCPoolManager->Deallocate(p, static_cast<uint32_t>(size));
}
