// The script string value. Dead records go onto a free list with their short text
// buffers and are reused; a string also answers `length` and the String methods,
// which count characters (UTF-8 code points), not bytes.
#pragma once

#include "ui/player/VizoValue.h"
#include "ui/player/VornString.h"

class VizoNativeFunction;

class VizoString : public VizoValueNoGC {
 public:
  // Count 0, on the deferred-release list; null when the pool is exhausted.
  static VizoString* Create(const char* text);
  static VizoString* Create(const VornStringC& text);
  void cpy(const char* text);
  void Set(const VornStringC& text) {
    mText = text;
    mNameClass = kNameUnknown;
    mSpriteClass = kNameUnknown;
  }
  const VornStringC& GetText() const { return mText; }
  // Whether the text, as a member name of a plain object, is found in the
  // object's own table before anything else and stored there as it is: no
  // keyword, no name a kind answers itself, no clip event, no dedicated slot,
  // no path.
  // Worked out once for each text the string holds.
  bool IsPlainMemberName() const {
    if (mNameClass == kNameUnknown) mNameClass = ClassifyName(mText) ? kNamePlain : kNameSpecial;
    return mNameClass == kNamePlain;
  }
  static bool ClassifyName(const VornStringC& text);
  // Whether the text is a clip's own member name (SpriteMembersIndex); worked out
  // once as well.
  bool IsSpriteMemberName() const {
    if (mSpriteClass == kNameUnknown) mSpriteClass = IsSpriteMember(mText) ? kNameSprite : kNameNotSprite;
    return mSpriteClass == kNameSprite;
  }
  // The member-table slot where this text was last found as a member name: a
  // guess, checked by the table (VizoNativeHash::FindLiveFrom).
  mutable int mSlotHint = -1;

  void ForceDelete() override { Destroy(); }
  void DeleteThis() override { Destroy(); }
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  static void CleanNativeFunctions();

  // The methods, called with the this-value and the argument count; arguments are
  // the top entries of the interpreter's stack.
  static VizoValue* sMethod_charAt(VizoValue* self, int argc);
  static VizoValue* sMethod_charCodeAt(VizoValue* self, int argc);
  static VizoValue* sMethod_concat(VizoValue* self, int argc);
  static VizoValue* sMethod_fromCharCode(VizoValue* self, int argc);
  static VizoValue* sMethod_indexOf(VizoValue* self, int argc);
  static VizoValue* sMethod_lastIndexOf(VizoValue* self, int argc);
  static VizoValue* sMethod_slice(VizoValue* self, int argc);
  static VizoValue* sMethod_split(VizoValue* self, int argc);
  static VizoValue* sMethod_substr(VizoValue* self, int argc);
  static VizoValue* sMethod_substring(VizoValue* self, int argc);
  static VizoValue* sMethod_toLowerCase(VizoValue* self, int argc);
  static VizoValue* sMethod_toUpperCase(VizoValue* self, int argc);

  static VizoNativeFunction* psMethod_charAt;
  static VizoNativeFunction* psMethod_charCodeAt;
  static VizoNativeFunction* psMethod_concat;
  static VizoNativeFunction* psMethod_fromCharCode;
  static VizoNativeFunction* psMethod_indexOf;
  static VizoNativeFunction* psMethod_lastIndexOf;
  static VizoNativeFunction* psMethod_slice;
  static VizoNativeFunction* psMethod_split;
  static VizoNativeFunction* psMethod_substr;
  static VizoNativeFunction* psMethod_substring;
  static VizoNativeFunction* psMethod_toLowerCase;
  static VizoNativeFunction* psMethod_toUpperCase;

  // The next value in a string-pool chain or on the free list.
  VizoString* mpPoolNext = nullptr;

 private:
  friend class StringPool;
  VizoString() : VizoValueNoGC(kString) {}
  void Destroy();

  VornStringC mText;
  enum : int8_t { kNameUnknown, kNamePlain, kNameSpecial, kNameSprite, kNameNotSprite };
  mutable int8_t mNameClass = kNameUnknown;
  mutable int8_t mSpriteClass = kNameUnknown;
  static bool IsSpriteMember(const VornStringC& text);
};

// The text a String method works on: the string this holds, or for any other
// this-value its text form.
void VizoStringMethodText(const VizoValue* self, VornStringC& out);
