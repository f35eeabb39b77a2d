/*
 * Splits a reply text at each "&", then at the pair's first "=", decodes both halves and stores
 * the results as strings in an object's member table.
 */
#include "ui/player/VizoUrlVariables.h"

#include <cstring>
#include <string>

#include "ui/player/VizoGlobalFunctions.h"
#include "ui/player/VizoNativeHash.h"
#include "ui/player/VizoString.h"
#include "ui/player/VizoValue.h"
#include "ui/player/VornString.h"

void VizoUrlDecode(const char* text, size_t length, VornStringC& out) {
  // VizoUnescape is given no length, so the piece is copied to end with its own terminator.
  const std::string part(text, length);
  VizoUnescape(part.c_str(), out);
}

int VizoLoadUrlVariables(VizoValue* object, const char* text, size_t length) {
  if (object == nullptr || text == nullptr || !object->ContainsNativeHashVirtual()) return 0;
  VizoNativeHash* table = object->GetNativeHashVirtual();
  if (table == nullptr) return 0;
  if (length > kVizoMaxVariableText) length = kVizoMaxVariableText;
  int stored = 0;
  size_t pos = 0;
  while (pos < length) {
    const void* amp = std::memchr(text + pos, '&', length - pos);
    const size_t end = amp != nullptr ? static_cast<size_t>(static_cast<const char*>(amp) - text) : length;
    // Searching only up to end keeps a later pair's "=" out: in "a&b=1", a has no value.
    const void* eq = std::memchr(text + pos, '=', end - pos);
    const size_t nameEnd = eq != nullptr ? static_cast<size_t>(static_cast<const char*>(eq) - text) : end;
    VornStringC name, value;
    // Decoding follows the splitting, so %26 or %3D inside a value cannot split it.
    VizoUrlDecode(text + pos, nameEnd - pos, name);
    if (nameEnd < end) VizoUrlDecode(text + nameEnd + 1, end - nameEnd - 1, value);
    if (!name.IsEmpty() && !VizoNativeHash::IsPrototypeName(name) && !VizoNativeHash::Is__Proto__Name(name)) {
      VizoString* s = VizoString::Create(value);
      if (s != nullptr) {
        table->Set(&name, s);
        ++stored;
      }
    }
    pos = end + 1;
  }
  return stored;
}
