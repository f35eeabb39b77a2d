/*
 * Answers script reads of the stage's members through a numbered member table and asks the host
 * for the size on each read, so a resize needs no update here.
 */
#include "ui/player/VizoStage.h"

#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoNumber.h"

VizoValue* VizoStage::objectMemberLookup(VizoValue*, const VornStringC* name) {
  if (name == nullptr) return nullptr;
  const VizoMemberEntry* e = StageMembersIndex::in_word_set(name->c_str(), name->GetLength());
  if (e == nullptr) return nullptr;
  switch (e->number) {
    case 1:
    case 4:
      return gpUndefinedValue;
    case 2:
      // A host without this callback gives a size of 0.
      return VizoFloat::Create(gVizoFuncs.pStageHeight != nullptr ? gVizoFuncs.pStageHeight() : 0.0f);
    case 3:
      return VizoFloat::Create(gVizoFuncs.pStageWidth != nullptr ? gVizoFuncs.pStageWidth() : 0.0f);
    default:
      return nullptr;
  }
}
