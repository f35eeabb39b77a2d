// The script TextFormat: a set of character formatting values, each of which can
// be unset, that scripts build and hand to text fields.
#pragma once

#include "ui/player/TextFormat.h"
#include "ui/player/VizoObject.h"

class VizoTextFormat : public VizoObject {
 public:
  // new TextFormat(font, size, color, bold, italic, underline, url, target, align,
  // leftMargin, rightMargin, indent, leading); null when the pool is exhausted.
  static VizoTextFormat* Construct(int argumentCount);
  // Nothing set, then the given record merged in (null: nothing).
  explicit VizoTextFormat(const TextFormat* format);
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  // Every indexed name is consumed; unsupported ones are ignored.
  int objectMemberSet(VizoValue* target, const VornStringC* name, VizoValue* value) override;
  TextFormat& GetFormat() { return mFormat; }
  const TextFormat& GetFormat() const { return mFormat; }

 private:
  TextFormat mFormat;
};
