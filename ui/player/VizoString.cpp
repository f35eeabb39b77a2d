/*
 * Implements the script string value, its record reuse and its native methods over UTF-8 text.
 * Create prefers a record from the string pool's free list and Destroy puts records back there.
 * Member lookup maps a name to a shared native function; the methods read the receiver through
 * VizoStringMethodText and the arguments from the interpreter stack, then build a new value
 * instead of changing the receiver. Positions seen by scripts count characters, while split walks
 * the text by bytes internally.
 */
#include "ui/player/VizoString.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "ui/player/StringPool.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoNativeHash.h"
#include "ui/player/VizoNumber.h"

VizoNativeFunction* VizoString::psMethod_charAt = nullptr;
VizoNativeFunction* VizoString::psMethod_charCodeAt = nullptr;
VizoNativeFunction* VizoString::psMethod_concat = nullptr;
VizoNativeFunction* VizoString::psMethod_fromCharCode = nullptr;
VizoNativeFunction* VizoString::psMethod_indexOf = nullptr;
VizoNativeFunction* VizoString::psMethod_lastIndexOf = nullptr;
VizoNativeFunction* VizoString::psMethod_slice = nullptr;
VizoNativeFunction* VizoString::psMethod_split = nullptr;
VizoNativeFunction* VizoString::psMethod_substr = nullptr;
VizoNativeFunction* VizoString::psMethod_substring = nullptr;
VizoNativeFunction* VizoString::psMethod_toLowerCase = nullptr;
VizoNativeFunction* VizoString::psMethod_toUpperCase = nullptr;

namespace {

// A reused record keeps a text buffer of up to this many bytes.
constexpr unsigned kKeptBufferCapacity = 33;
// The open ends of slice, substr and substring, and of split's limit.
constexpr int kOpenEnd = 9999999;
constexpr int kSplitNoLimit = 999999;

// Arguments are peeked, not popped, with index 0 the first one. Through the two helpers below, a
// null entry reads as 0 or as empty text.
VizoValue* Arg(int i) { return gVizoActionInterpreter.stackPeek(i); }
int ArgInt(int i) {
  const VizoValue* v = Arg(i);
  return v != nullptr ? v->toInteger() : 0;
}
void ArgText(int i, VornStringC& out) {
  if (const VizoValue* v = Arg(i)) {
    v->toString(out);
  } else {
    out.Clear();
  }
}
VizoValue* Undefined() { return gpUndefinedValue; }
// A failed creation becomes the undefined value, so methods that return through this helper or
// NewInteger do not hand null to the script.
VizoValue* NewString(const VornStringC& text) {
  VizoValue* s = VizoString::Create(text);
  return s != nullptr ? s : Undefined();
}
VizoValue* NewInteger(int n) {
  VizoValue* v = VizoInteger::Create(n);
  return v != nullptr ? v : Undefined();
}
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The characters [start, end) of a text (both already within 0..size).
VornStringC CharRange(const VornStringC& text, int start, int end) {
  // Crossed or equal ends give empty text, which is how slice(4, 2) comes out empty.
  if (end <= start) return VornStringC();
  return text.UTF8_Mid(start, end - start);
}

// The one-character text at a character position, and its code point.
bool CharAt(const VornStringC& text, int i, VornStringC* out, int* cp) {
  const char* p = text.UTF8_GetBuffer(i);
  // On failure neither output is written, so callers set their defaults beforehand.
  if (p == nullptr) return false;
  *cp = VornStringC::UTF8_GetCharacter(p);
  if (out != nullptr) *out = text.UTF8_Mid(i, 1);
  return true;
}

}  // namespace

// Gives a method the text of whatever it was called on: the stored text when the value has a
// string, its toString conversion otherwise, and empty text for null.
void VizoStringMethodText(const VizoValue* self, VornStringC& out) {
  if (self == nullptr) {
    out.Clear();
  } else if (const VizoString* s = self->c_string()) {
    out = s->GetText();
  } else {
    self->toString(out);
  }
}

// Null and empty text both give an empty string. A free record is reused before a new one is
// allocated.
VizoString* VizoString::Create(const char* text) {
  if (VizoString* s = StringPool::spFirstFree) {
    StringPool::spFirstFree = s->mpPoolNext;
    s->mpPoolNext = nullptr;
    // A recycled record does not pass through the constructor, so the state left by its previous
    // use is reset by hand here: count, defined flag, text and both cached name classes. A new
    // field with per-use state needs a reset here too.
    s->setRefCount(0);
    s->setIsDefined(true);
    // The record starts with a count of 0; putting it on the deferred list lets the end-of-frame
    // release deal with a string that nobody kept. When the list is full the record is still
    // returned, only without that entry.
    if (gpValuesToRelease != nullptr && gpValuesToRelease->HasRoom()) {
      s->SetReleaseAtEnd();
      gpValuesToRelease->PushValue(s);
    }
    s->mText.EmptyKeepBuffer();
    s->mNameClass = kNameUnknown;
    s->mSpriteClass = kNameUnknown;
    if (text != nullptr && *text != 0) s->cpy(text);
    return s;
  }
  VizoString* s = new VizoString();
  if (s != nullptr && text != nullptr && *text != 0) s->cpy(text);
  return s;
}

// Goes through the other Create with empty text so that pooling and the per-use reset stay in one
// place.
VizoString* VizoString::Create(const VornStringC& text) {
  VizoString* s = Create("");
  if (s != nullptr) s->Set(text);
  return s;
}

// Copies into the record's own buffer when it is private and large enough.
void VizoString::cpy(const char* text) {
  const size_t n = text != nullptr ? std::strlen(text) : 0;
  // Both classes describe the old text, so they have to be forgotten whenever the text changes.
  mNameClass = kNameUnknown;
  mSpriteClass = kNameUnknown;
  // Text over the maximum length is dropped whole, leaving an empty string, not cut to fit.
  if (n == 0 || n > VornStringC::kMaxLength) {
    mText.Clear();
    return;
  }
  mText.EmptyKeepBuffer();
  mText.Append(text, static_cast<unsigned>(n));
}

// True for a plain name: not empty, not starting with '$', not a path, not an object member,
// registerClass, or a prototype name. A sprite member is refused only when its number has an event
// flag, so other sprite members still pass.
bool VizoString::ClassifyName(const VornStringC& text) {
  const char* t = text.c_str();
  const size_t length = text.GetLength();
  if (length == 0 || t[0] == '$' || VizoActionInterpreter::IsPath(t)) return false;
  const VizoMemberEntry* e = SpriteMembersIndex::in_word_set(t, length);
  return ObjectIndex::in_word_set(t, length) == nullptr && std::strcmp(t, "registerClass") != 0 &&
         !VizoNativeHash::IsPrototypeName(text) && !VizoNativeHash::Is__Proto__Name(text) &&
         (e == nullptr || VizoSpriteEventFlag(e->number) == 0);
}

bool VizoString::IsSpriteMember(const VornStringC& text) {
  return SpriteMembersIndex::in_word_set(text.c_str(), text.GetLength()) != nullptr;
}

// The record is not freed but pushed on the front of the pool's free list, so the last one
// destroyed is the first that Create reuses. A large buffer is let go first, so one long text does
// not hold its memory while the record waits.
void VizoString::Destroy() {
  mNameClass = kNameUnknown;
  mSpriteClass = kNameUnknown;
  if (mText.GetCapacity() > kKeptBufferCapacity) mText.Clear();
  mpPoolNext = StringPool::spFirstFree;
  StringPool::spFirstFree = this;
}

VizoValue* VizoString::objectMemberLookup(VizoValue* target, const VornStringC* name) {
  if (target == nullptr || name == nullptr) return nullptr;
  const VizoMemberEntry* e = StringMembersIndex::in_word_set(name->c_str(), name->GetLength());
  if (e == nullptr) return nullptr;
  switch (e->number) {
    // The length is computed from the target's text form and counts characters, not bytes: a text
    // of one two-byte character has length 1.
    case 1: {
      VornStringC text;
      target->toString(text);
      return VizoInteger::Create(text.UTF8_Size());
    }
    case 2: return VizoSharedMethod(psMethod_charAt, sMethod_charAt);
    case 3: return VizoSharedMethod(psMethod_charCodeAt, sMethod_charCodeAt);
    case 4: return VizoSharedMethod(psMethod_concat, sMethod_concat);
    case 5: return VizoSharedMethod(psMethod_fromCharCode, sMethod_fromCharCode);
    case 6: return VizoSharedMethod(psMethod_indexOf, sMethod_indexOf);
    case 7: return VizoSharedMethod(psMethod_lastIndexOf, sMethod_lastIndexOf);
    case 8: return VizoSharedMethod(psMethod_slice, sMethod_slice);
    case 9: return VizoSharedMethod(psMethod_split, sMethod_split);
    case 10: return VizoSharedMethod(psMethod_substr, sMethod_substr);
    case 11: return VizoSharedMethod(psMethod_substring, sMethod_substring);
    case 12: return VizoSharedMethod(psMethod_toLowerCase, sMethod_toLowerCase);
    case 13: return VizoSharedMethod(psMethod_toUpperCase, sMethod_toUpperCase);
    default: return nullptr;
  }
}

// Each slot handed to VizoSharedMethod in objectMemberLookup has to be listed here as well.
void VizoString::CleanNativeFunctions() {
  for (VizoNativeFunction** slot :
       {&psMethod_charAt, &psMethod_charCodeAt, &psMethod_concat, &psMethod_fromCharCode, &psMethod_indexOf,
        &psMethod_lastIndexOf, &psMethod_slice, &psMethod_split, &psMethod_substr, &psMethod_substring,
        &psMethod_toLowerCase, &psMethod_toUpperCase}) {
    VizoCleanSharedMethod(*slot);
  }
}

// --- the methods ---

VizoValue* VizoString::sMethod_charAt(VizoValue* self, int) {
  VornStringC text;
  VizoStringMethodText(self, text);
  const int i = ArgInt(0);
  const int size = text.UTF8_Size();
  // The index just past the end is accepted and gives empty text. For "abc", 0 to 2 give a
  // character, 3 gives "" and 4 gives undefined.
  if (i < 0 || i > size) return Undefined();
  if (i == size) return NewString(VornStringC());
  VornStringC ch;
  int cp = 0;
  CharAt(text, i, &ch, &cp);
  return NewString(ch);
}

VizoValue* VizoString::sMethod_charCodeAt(VizoValue* self, int) {
  VornStringC text;
  VizoStringMethodText(self, text);
  const int i = ArgInt(0);
  const int size = text.UTF8_Size();
  if (i < 0 || i > size) return Undefined();
  int cp = 0;
  if (i < size) CharAt(text, i, nullptr, &cp);
  // The code is returned as decimal text, not as a number: "A" at 0 gives "65". At the index just
  // past the end cp keeps its 0 and the result is "0".
  VornStringC code;
  code.Format("%d", cp);
  return NewString(code);
}

VizoValue* VizoString::sMethod_concat(VizoValue* self, int argc) {
  VornStringC text;
  VizoStringMethodText(self, text);
  for (int i = 0; i < argc; ++i) {
    VornStringC part;
    ArgText(i, part);
    text += part;
  }
  return NewString(text);
}

VizoValue* VizoString::sMethod_fromCharCode(VizoValue*, int argc) {
  VornStringC text;
  // A UTF-8 character takes at most four bytes; the returned byte count, not a terminator, decides
  // how much is appended.
  char buf[5];
  for (int i = 0; i < argc; ++i) {
    const int n = VornStringC::UTF8_SetCharacter(buf, ArgInt(i));
    text.Append(buf, static_cast<unsigned>(n));  // a code of 0 adds nothing
  }
  return NewString(text);
}

VizoValue* VizoString::sMethod_indexOf(VizoValue* self, int argc) {
  if (argc == 0) return Undefined();
  VornStringC text, search;
  VizoStringMethodText(self, text);
  ArgText(0, search);
  int start = argc == 2 ? ArgInt(1) : 0;
  if (start < 0) start = 0;
  return NewInteger(text.UTF8_Find(search.c_str(), start));
}

// The last occurrence that starts at or before the start character (the end of
// the text when no start is given), as a character index; -1 when none.
VizoValue* VizoString::sMethod_lastIndexOf(VizoValue* self, int argc) {
  if (argc == 0) return Undefined();
  VornStringC text, search;
  VizoStringMethodText(self, text);
  ArgText(0, search);
  const int size = text.UTF8_Size();
  int start = argc >= 2 ? ArgInt(1) : size;
  if (start < 0) return NewInteger(-1);
  if (start > size) start = size;
  int found = -1;
  // Searches forward and remembers the last hit not beyond start. For "bc" in "abcabc" the hits
  // are 1 and 4, so start 3 gives 1 and no start gives 4. Stepping by one character also finds
  // overlapping hits: "aa" in "aaa" gives 1.
  for (int i = text.UTF8_Find(search.c_str(), 0); i >= 0 && i <= start; i = text.UTF8_Find(search.c_str(), i + 1)) {
    found = i;
    if (i >= size) break;
  }
  // Empty search text matches at the start position itself, after that has been limited to the
  // size.
  if (search.IsEmpty()) found = start;
  return NewInteger(found);
}

namespace {

// The text, its character count and the two position arguments of slice, substr
// and substring (the second defaulting to the open end).
struct RangeCall {
  VornStringC text;
  int count = 0;
  int first = 0;
  int second = 0;
};

void ReadRange(const VizoValue* self, int argc, RangeCall* r) {
  VizoStringMethodText(self, r->text);
  r->count = r->text.UTF8_Size();
  r->first = ArgInt(0);
  // The second argument is an end position for slice and substring but a character count for
  // substr.
  r->second = argc >= 2 ? ArgInt(1) : kOpenEnd;
}

}  // namespace

VizoValue* VizoString::sMethod_slice(VizoValue* self, int argc) {
  if (argc == 0) return Undefined();
  RangeCall r;
  ReadRange(self, argc, &r);
  const int c = r.count;
  // Negative positions count from the end, then both are limited to the text. For "hello",
  // slice(-3, -1) gives start 2 and end 4, so "ll"; an omitted end is cut down to 5.
  const int start = Clamp(r.first < 0 ? r.first + c : r.first, 0, c);
  const int end = Clamp(r.second < 0 ? r.second + c : r.second, 0, c);
  return NewString(CharRange(r.text, start, end));
}

VizoValue* VizoString::sMethod_substr(VizoValue* self, int argc) {
  if (argc == 0) return Undefined();
  RangeCall r;
  ReadRange(self, argc, &r);
  // Only the start can count from the end: substr(-3, 2) on "hello" takes two characters from 2,
  // giving "ll".
  const int start = r.first < 0 ? r.first + r.count : r.first;
  return NewString(r.text.UTF8_Mid(start, r.second));
}

VizoValue* VizoString::sMethod_substring(VizoValue* self, int argc) {
  if (argc == 0) return Undefined();
  RangeCall r;
  ReadRange(self, argc, &r);
  int start = r.first;
  int end = r.second;
  // Unlike slice, crossed ends are exchanged and negatives become 0. On "hello", substring(4, 1)
  // reads 1 to 4 and gives "ell", and substring(3, -2) reads 0 to 3 and gives "hel".
  if (end < start) std::swap(start, end);
  start = start < 0 ? 0 : start;
  end = end < 0 ? 0 : end;
  if (end < start) std::swap(start, end);
  if (start >= r.count) return NewString(VornStringC());
  return NewString(CharRange(r.text, start, end > r.count ? r.count : end));
}

VizoValue* VizoString::sMethod_toLowerCase(VizoValue* self, int) {
  VornStringC text;
  VizoStringMethodText(self, text);
  text.UTF8_MakeLower();
  return NewString(text);
}

VizoValue* VizoString::sMethod_toUpperCase(VizoValue* self, int) {
  VornStringC text;
  VizoStringMethodText(self, text);
  text.UTF8_MakeUpper();
  return NewString(text);
}

VizoValue* VizoString::sMethod_split(VizoValue* self, int argc) {
  VizoArray* array = VizoArray::Create();
  if (array == nullptr) return Undefined();
  if (argc == 0) {
    // Without a separator the array holds the receiver itself, not a string made from it.
    array->set(0, self != nullptr ? self : Undefined());
    return array;
  }
  VornStringC text, separator;
  VizoStringMethodText(self, text);
  ArgText(0, separator);
  const int limit = argc >= 2 ? ArgInt(1) : kSplitNoLimit;
  int made = 0;
  auto add = [&](const VornStringC& part) {
    VizoString* s = VizoString::Create(part);
    // A string that cannot be made still takes its index, as undefined, so later parts keep their
    // positions.
    array->set(made++, s != nullptr ? static_cast<VizoValue*>(s) : Undefined());
  };
  // An empty separator gives one element per character, stepping by whole UTF-8 sequences; empty
  // text gives an empty array.
  if (separator.IsEmpty()) {
    int cp = 0;
    for (const char* p = text.c_str(); *p != 0 && made < limit;) {
      const char* next = VornStringC::UTF8_ReadCharacter(p, &cp);
      VornStringC ch;
      ch.Append(p, static_cast<unsigned>(next - p));
      add(ch);
      p = next;
    }
    return array;
  }
  int pos = 0;
  const int len = static_cast<int>(text.GetLength());
  // Reaching the limit drops the rest: "a,b,c" with limit 2 gives "a" and "b", and a limit of 0 or
  // less gives an empty array.
  while (made < limit) {
    // At the end of the text the search is skipped and counts as no hit, so a trailing separator
    // yields a last empty part: "a,b," adds "a", "b" and, with pos 4 equal to len, "".
    const int hit = pos < len ? text.Find(separator.c_str(), pos) : -1;
    if (hit < 0) {
      add(text.Mid(pos));
      break;
    }
    add(text.Mid(pos, hit - pos));
    // Both terms are byte counts, so pos lands right behind the separator even when it holds
    // multi-byte characters.
    pos = hit + static_cast<int>(separator.GetLength());
  }
  return array;
}
