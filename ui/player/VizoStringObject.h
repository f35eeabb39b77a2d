// The script String object: the object wrapper around one string value, which
// answers the String members before the object's own.
#pragma once

#include "ui/player/VizoObject.h"

class VizoString;

class VizoStringObject : public VizoObject {
 public:
  // new String(value); null when the pool is exhausted.
  static VizoStringObject* Construct(int argumentCount);
  VizoStringObject() : VizoObject(kStringObject, 8) {}
  ~VizoStringObject() override;
  // Holds the string with one reference (null: none).
  void setString(VizoString* s);
  const VizoString* GetString() const { return mpString; }
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;

 private:
  VizoString* mpString = nullptr;
};
