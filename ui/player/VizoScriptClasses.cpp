#include "ui/player/VizoScriptClasses.h"

#include "ui/player/VizoArray.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoColor.h"
#include "ui/player/VizoDate.h"
#include "ui/player/VizoError.h"
#include "ui/player/VizoLoadVars.h"
#include "ui/player/VizoSound.h"
#include "ui/player/VizoStringObject.h"
#include "ui/player/VizoTextFormat.h"
#include "ui/player/VizoXml.h"

namespace {

template <auto Construct> VizoValue* Make(VizoValue*, int argc) { return Construct(argc); }

// A Sound finds the exports of the movie of the clip whose script made it.
VizoValue* MakeSound(VizoValue* target, int) {
  const VizoCharacterInst* inst =
      (target != nullptr && target->GetKind() == VizoValue::kCIH) ? static_cast<VizoCIH*>(target)->GetInstance() : nullptr;
  return VizoSound::Construct(inst != nullptr ? inst->GetMovie() : nullptr);
}

// A Color's text argument is a target path from the creating clip.
VizoValue* MakeColour(VizoValue* target, int argc) { return VizoScriptColour::ConstructFrom(target, argc); }

}  // namespace

const VizoScriptClassFactory kVizoScriptClassFactories[kVizoScriptClassCount] = {
    {"Array", Make<VizoArray::Construct>},       {"LoadVars", Make<VizoLoadVars::Construct>},
    {"Error", Make<VizoError::Construct>},       {"String", Make<VizoStringObject::Construct>},
    {"Date", Make<VizoDate::Construct>},         {"XML", Make<VizoXml::Construct>},
    {"Color", MakeColour}, {"TextFormat", Make<VizoTextFormat::Construct>},
    {"Sound", MakeSound},
};
