/*
 * Holds one INI text in memory and looks up values in it by section and key. Both loaders go
 * through TakeText, which drops the former text and allocates a zero-filled buffer, and mLoaded is
 * set only once the new text is in place. Each GetParamValue hands a temporary copy to Scan,
 * because Scan writes zero bytes into the text it searches.
 */
#include "foundation/base/inifile.h"

#include <cstring>

#include "foundation/base/MemMgr.h"
#include "foundation/system/filesys.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r' || c == 0; }

// Scans a private copy of the text; names and values are ended in place with
// zero bytes. Returns the value of the first matching entry, or null.
const char* Scan(char* p, const char* section, const char* key) {
  const char* current = nullptr;  // null: keys outside every usable section
  // A zero byte inside the text ends the scan, after the line it cuts short has been handled.
  while (*p != 0) {
    while (IsBlank(*p)) ++p;
    if (*p == 0) break;
    char* line = p;
    while (!IsLineEnd(*p)) ++p;
    char* end = p;  // one past the line's last character
    if (*p != 0) {
      if (*p == '\r' && p[1] == '\n') *p++ = 0;
      *p++ = 0;
    }
    if (*line == ';' || *line == '#') continue;
    if (*line == '[') {
      // Bounded by the line, so a bracket on a later line cannot close this header. Whatever
      // follows the bracket is ignored.
      char* close = static_cast<char*>(std::memchr(line, ']', static_cast<size_t>(end - line)));
      current = nullptr;  // an unclosed header ends the section without starting one
      if (close == nullptr) continue;
      char* name = line + 1;
      while (name < close && IsBlank(*name)) ++name;
      char* nameEnd = close;
      while (nameEnd > name && IsBlank(nameEnd[-1])) --nameEnd;
      *nameEnd = 0;
      current = name;
      continue;
    }
    // The first equals sign splits the line, so a value may contain more of them. "speed = 10 ;
    // fast" gives the key "speed" and the value "10 ; fast": a comment mark counts only at the
    // start of a line.
    char* eq = static_cast<char*>(std::memchr(line, '=', static_cast<size_t>(end - line)));
    if (eq == nullptr || eq == line) continue;
    char* keyEnd = eq;
    while (keyEnd > line && IsBlank(keyEnd[-1])) --keyEnd;
    char* value = eq + 1;
    while (value < end && (*value == ' ' || *value == '\t')) ++value;
    char* valueEnd = end;
    while (valueEnd > value && IsBlank(valueEnd[-1])) --valueEnd;
    *keyEnd = 0;
    *valueEnd = 0;
    const bool keyMatches = std::strcmp(line, key) == 0;
    // Keys ahead of the first header can be found only with a null section, since current is still
    // null there.
    if (section == nullptr ? keyMatches
                           : (current != nullptr && std::strcmp(current, section) == 0 && keyMatches))
      return value;
  }
  return nullptr;
}

}  // namespace

bool IniFile::HoldsFile(const char* name) const {
  // A failed load may leave its name behind, but without mLoaded, so the same name can be tried
  // again.
  return mLoaded && name != nullptr && std::strcmp(mName.c_str(), name) == 0;
}

bool IniFile::TakeText(const char* name, int size) {
  Clear();
  mName = name;
  mText = new ("IniFile::mFileData", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) char[static_cast<size_t>(size) + 1];
  if (mText == nullptr) return false;
  std::memset(mText, 0, static_cast<size_t>(size) + 1);
  mSize = size;
  return true;
}

int IniFile::LoadText(const char* name, const char* text, int size) {
  // Only the name is compared; to replace the text under the same name, call Clear first.
  if (HoldsFile(name)) return 6;
  if (name == nullptr) return 4;
  if (size < 0 || (size > 0 && text == nullptr)) return 5;
  if (!TakeText(name, size)) return 7;
  if (size > 0) std::memcpy(mText, text, static_cast<size_t>(size));
  mLoaded = true;
  return 0;
}

int IniFile::LoadFile(const char* name) {
  if (HoldsFile(name)) return 6;
  if (name == nullptr) return 4;
  // From here on the former text is gone, even if the new file turns out to be missing.
  Clear();
  mName = name;
  HANDLE_def* handle = nullptr;
  if (!FILESYS_existssync(name, 100) || !FILESYS_opensync(name, FILEMODE_READ, 100, &handle) || handle == nullptr)
    return 5;
  const int size = FILESYS_sizesync(handle, 100);
  if (size < 0 || !TakeText(name, size)) {
    FILESYS_closesync(handle, 100);
    return size < 0 ? 5 : 7;
  }
  const int got = size > 0 ? FILESYS_readsync(handle, 0, mText, size, 100) : 0;
  FILESYS_closesync(handle, 100);
  if (got < size) {
    // A short read keeps what arrived; the rest of the text stays zero.
    mText[got > 0 ? got : 0] = 0;
  }
  mLoaded = true;
  return 0;
}

CString IniFile::GetParamValue(const char* section, const char* key) const {
  if (mText == nullptr || key == nullptr) return CString();
  char* copy = new ("IniFile::GetParamValue", MemMgr::DEF_POOL, MemMgr::ALLOC_TOP) char[static_cast<size_t>(mSize) + 1];
  if (copy == nullptr) return CString();
  // The extra byte is the terminator, which is what stops Scan.
  std::memcpy(copy, mText, static_cast<size_t>(mSize) + 1);
  const char* value = Scan(copy, section, key);
  // value points into the copy, so the result is built before the copy is freed.
  CString result(value);
  delete[] copy;
  return result;
}

void IniFile::Clear() {
  delete[] mText;
  mText = nullptr;
  mSize = 0;
  mLoaded = false;
  mName = "";
}
