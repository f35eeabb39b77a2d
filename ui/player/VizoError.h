// The script Error: a message and a name; its text form is the message.
#pragma once

#include "ui/player/VizoObject.h"
#include "ui/player/VornString.h"

class VizoError : public VizoObject {
 public:
  // new Error(message); null when the pool is exhausted.
  static VizoError* Construct(int argumentCount);
  VizoError() : VizoObject(kError, 8), mMessage("Error"), mName("Error") {}
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  int objectMemberSet(VizoValue* target, const VornStringC* name, VizoValue* value) override;
  const VornStringC& GetMessage() const { return mMessage; }
  const VornStringC& GetName() const { return mName; }
  static void CleanNativeFunctions();
  // The members URL-encoded (message and name are not members).
  static VizoValue* sMethod_toString(VizoValue* self, int argc);
  static VizoNativeFunction* psMethod_toString;

 private:
  VornStringC mMessage;
  VornStringC mName;
};
