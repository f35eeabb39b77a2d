// The global Stage object: the stage size as the host reports it.
#pragma once

#include "ui/player/VizoObject.h"

class VizoStage : public VizoObject {
 public:
  VizoStage() : VizoObject(kStage, 8) {}
  // width and height from the host, align and scaleMode undefined, the rest null
  // (the stage has no listener methods).
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
};
