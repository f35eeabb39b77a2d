// Property strings of link-time objects ("RUNTIME_ALLOC::" symbols): properties
// separated by ";", each an identifier, "=" and values separated by ",".
// Parsed in a temporary copy that lives as long as the list.
#pragma once

namespace VornGLInternal {

struct PropertyValue {
  char* mpData;  // null when absent
  // "0x"/"0X" reads hexadecimal (the text is lower-cased in place); anything
  // else reads its leading decimal digits (none: 0).
  int GetDataAsInteger() const;
  float GetDataAsFloat() const;
};

struct Property {
  const char* mpId;
  int mNumValues;
  PropertyValue* mpValues;
  int GetId() const;
  // A property whose handler reads n values and was given fewer refuses the
  // whole string.
  bool Has(int n) const { return mNumValues >= n; }
};

class PropertyList {
 public:
  PropertyList() = default;
  ~PropertyList();
  PropertyList(const PropertyList&) = delete;
  PropertyList& operator=(const PropertyList&) = delete;

  // False when no memory was left.
  bool Parse(const char* text);
  int Count() const { return mCount; }
  const Property& operator[](int i) const { return mpProperties[i]; }

 private:
  char* mpCopy = nullptr;
  unsigned mCopySize = 0;
  Property* mpProperties = nullptr;
  unsigned mPropertyCapacity = 0;
  PropertyValue* mpValues = nullptr;
  unsigned mValueCapacity = 0;
  int mCount = 0;
};

}  // namespace VornGLInternal
