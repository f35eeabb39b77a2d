// The script LoadVars: the channel through which a movie asks the game for data
// and sends it data; its variables are ordinary members of its table.
#pragma once

#include "ui/player/VizoObject.h"

class VizoLoadVars : public VizoObject {
 public:
  static constexpr int kMethodCount = 6;
  // new LoadVars (arguments ignored); null when the pool is exhausted.
  static VizoLoadVars* Construct(int argumentCount);
  VizoLoadVars() : VizoObject(kLoadVars, 8) {}
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  bool IsLoaded() const { return mLoaded != 0; }
  static void CleanNativeFunctions();

  static VizoValue* sMethod_load(VizoValue* self, int argc);
  static VizoValue* sMethod_send(VizoValue* self, int argc);
  static VizoValue* sMethod_sendAndLoad(VizoValue* self, int argc);
  static VizoValue* sMethod_getBytesTotal(VizoValue* self, int argc);
  static VizoValue* sMethod_getBytesLoaded(VizoValue* self, int argc);
  static VizoValue* sMethod_toString(VizoValue* self, int argc);
  // By member number - 1 (toString last).
  static VizoNativeFunction* psMethods[kMethodCount];

 private:
  // Every member but the prototype links goes.
  void RemoveVariables();
  int32_t mLoaded = 0;
};
