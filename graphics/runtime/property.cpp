/*
 * Cuts a private copy of the property string into pieces in place, so ids and values are pointers
 * into that copy and last only as long as the PropertyList. Parse sizes its arrays from a count of
 * separators before it splits anything. Text becomes a number only when a getter is called.
 */
#include "graphics/runtime/property.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/runtime/allocator.h"

namespace VornGLInternal {

int PropertyValue::GetDataAsInteger() const {
  if (mpData == nullptr) return 0;
  if (mpData[0] == '0' && (mpData[1] == 'x' || mpData[1] == 'X')) {
    // sscanf matches the literal 0x by case, so 0X1F has to become 0x1f to read as 31. Reading
    // through unsigned lets 0xFFFFFFFF come out as -1.
    for (char* p = mpData; *p != 0; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    unsigned v = 0;
    std::sscanf(mpData, "0x%x", &v);
    return static_cast<int>(v);
  }
  return std::atoi(mpData);
}

float PropertyValue::GetDataAsFloat() const { return mpData ? static_cast<float>(std::atof(mpData)) : 0.0f; }

int Property::GetId() const { return mpId ? std::atoi(mpId) : 0; }

PropertyList::~PropertyList() {
  VornGLFree(mpValues, mValueCapacity * sizeof(PropertyValue));
  VornGLFree(mpProperties, mPropertyCapacity * sizeof(Property));
  VornGLFree(mpCopy, mCopySize);
}

bool PropertyList::Parse(const char* text) {
  const size_t length = std::strlen(text);
  unsigned semicolons = 0, commas = 0;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == ';') ++semicolons;
    if (*p == ',') ++commas;
  }
  mCopySize = static_cast<unsigned>(length + 1);
  mpCopy = static_cast<char*>(VornGLTempMalloc(mCopySize, "VornGL::property string"));
  mPropertyCapacity = semicolons + 1;
  mpProperties = static_cast<Property*>(VornGLTempMalloc(mPropertyCapacity * sizeof(Property), "VornGL::Property"));
  // A value ends at a comma, a semicolon or the end of the text, so this is an upper bound:
  // "A=1,2;B" gets room for three values and uses two.
  mValueCapacity = commas + semicolons + 1;
  mpValues = static_cast<PropertyValue*>(VornGLTempMalloc(mValueCapacity * sizeof(PropertyValue), "VornGL::PropertyValue"));
  if (mpCopy == nullptr || mpProperties == nullptr || mpValues == nullptr) return false;
  std::memcpy(mpCopy, text, mCopySize);

  unsigned usedValues = 0;
  char* p = mpCopy;
  while (*p != 0) {
    // Leading separators are skipped; a property runs to ";" or the end.
    while (*p == ';' || *p == ',' || *p == '=') ++p;
    if (*p == 0) break;
    char* end = std::strchr(p, ';');
    char* next = end ? end + 1 : p + std::strlen(p);
    // Ending the property here stops the searches for "=" and "," from running into the next one;
    // next was worked out beforehand.
    if (end) *end = 0;
    Property& prop = mpProperties[mCount++];
    prop.mpId = p;
    prop.mNumValues = 0;
    prop.mpValues = mpValues + usedValues;
    char* eq = std::strchr(p, '=');
    if (eq != nullptr) {
      *eq = 0;
      char* v = eq + 1;
      while (*v != 0) {
        while (*v == ',' || *v == '=') ++v;
        if (*v == 0) break;
        char* comma = std::strchr(v, ',');
        if (comma) *comma = 0;
        if (usedValues < mValueCapacity) {
          mpValues[usedValues++].mpData = v;
          ++prop.mNumValues;
        }
        if (!comma) break;
        v = comma + 1;
      }
    }
    p = next;
  }
  return true;
}

}  // namespace VornGLInternal
