/*
 * Converts text to and from its escaped form and answers the script-level global functions built
 * on that. Each callback reads its argument from the interpreter's stack through Arg, which turns
 * a missing argument into null, and returns a value object. The two text callbacks convert defined
 * strings only, so other input leaves the output buffer untouched and yields an empty string
 * value.
 */
#include "ui/player/VizoGlobalFunctions.h"

#include <cctype>

#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoOperators.h"
#include "ui/player/VizoString.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Drops zero bytes, because the result is read back as terminated text and a zero would cut it
// short.
void Put(VornStringC& out, int byte) {
  const char c[2] = {static_cast<char>(byte), 0};
  if (byte != 0) out.Append(c, 1);
}

VizoValue* Arg(int i, int argc) { return i < argc ? gVizoActionInterpreter.stackPeek(i) : nullptr; }

// Falls back to the undefined value when no string could be created, so callers never return null.
VizoValue* NewString(const VornStringC& s) {
  VizoValue* v = VizoString::Create(s);
  return v != nullptr ? v : gpUndefinedValue;
}

}  // namespace

void VizoEscape(const char* text, VornStringC& out) {
  out.Clear();
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '&') {
      out += "%26";
    } else if (*p == '%') {
      out += "%25";
    } else {
      out.Append(p, 1);
    }
  }
}

void VizoUnescape(const char* text, VornStringC& out) {
  out.Clear();
  for (const char* p = text; *p != 0;) {
    if (*p == '+') {
      Put(out, ' ');
      ++p;
      continue;
    }
    if (*p != '%' || p[1] == 0) {  // a "%" at the very end stays
      Put(out, static_cast<unsigned char>(*p));
      ++p;
      continue;
    }
    // "%41" gives 4 * 16 + 1 = 65, the letter A. If only the first digit is hexadecimal, its value
    // alone is the byte, and the character after it is consumed as well.
    const int high = HexValue(p[1]);
    if (high >= 0) {
      if (p[2] == 0) {  // one digit at the very end: decoded, and the text ends
        Put(out, high);
        return;
      }
      const int low = HexValue(p[2]);
      Put(out, low >= 0 ? high * 16 + low : high);
    } else {
      // Without a hexadecimal digit after "%", the next character is skipped and the one after it
      // copied: "%xyz" becomes "yz".
      if (p[2] == 0) return;  // the character after the next one is the end
      Put(out, static_cast<unsigned char>(p[2]));
    }
    p += 3;
  }
}

VizoValue* cbCallMethod_isNaN(VizoValue*, int argc) {
  const VizoValue* v = Arg(0, argc);
  return VizoBoolean::Get(v == nullptr || VizoIsNaN(v));
}

VizoValue* cbCallMethod_escape(VizoValue*, int argc) {
  VornStringC out;
  const VizoValue* v = Arg(0, argc);
  if (v != nullptr && v->IsDefined() && v->GetKind() == VizoValue::kString) {
    VornStringC text;
    v->toString(text);
    VizoEscape(text.c_str(), out);
  }
  return NewString(out);
}

VizoValue* cbCallMethod_unescape(VizoValue*, int argc) {
  VornStringC out;
  const VizoValue* v = Arg(0, argc);
  if (v != nullptr && v->IsDefined() && v->GetKind() == VizoValue::kString) {
    VornStringC text;
    v->toString(text);
    VizoUnescape(text.c_str(), out);
  }
  return NewString(out);
}

VizoValue* cbCallMethod_boolean(VizoValue*, int argc) {
  VizoValue* v = Arg(0, argc);
  if (v == nullptr) return gpUndefinedValue;
  const int kind = v->GetKind();
  // Tested before IsDefined, so a clip handle of either kind counts as true whether or not it is
  // defined.
  if (kind == VizoValue::kCIH || kind == VizoValue::kCIHNone || kind == VizoValue::kObject) {
    return VizoBoolean::spBooleanTrue;
  }
  if (!v->IsDefined()) return VizoBoolean::spBooleanFalse;
  if (kind == VizoValue::kBoolean) return v;
  if (kind == VizoValue::kInteger || kind == VizoValue::kFloat) return VizoBoolean::Get(v->toFloat() != 0.0f);
  // Remaining kinds, strings among them, are true only if they convert to a number other than
  // zero.
  return VizoBoolean::Get(!VizoIsNaN(v) && v->toFloat() != 0.0f);
}

VizoValue* cbCallMethod_ASSetPropFlags(VizoValue*, int) { return gpUndefinedValue; }
