#include "ui/player/VizoScriptClasses.h"

#include "ui/player/VizoArray.h"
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

// The movie of the creating clip comes with clip instances; until then a Sound
// made by script finds no exports.
VizoValue* MakeSound(VizoValue*, int) { return VizoSound::Construct(nullptr); }

}  // namespace

const VizoScriptClassFactory kVizoScriptClassFactories[kVizoScriptClassCount] = {
    {"Array", Make<VizoArray::Construct>},       {"LoadVars", Make<VizoLoadVars::Construct>},
    {"Error", Make<VizoError::Construct>},       {"String", Make<VizoStringObject::Construct>},
    {"Date", Make<VizoDate::Construct>},         {"XML", Make<VizoXml::Construct>},
    {"Color", Make<VizoScriptColour::Construct>}, {"TextFormat", Make<VizoTextFormat::Construct>},
    {"Sound", MakeSound},
};
