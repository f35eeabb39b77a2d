// Record sizes by kind, as this implementation lays the records out. The
// collected-value pool steps from one live record to the next by them.
#include "ui/player/VizoArray.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoScriptFunction.h"
#include "ui/player/VizoString.h"
#include "ui/player/VizoColor.h"
#include "ui/player/VizoDate.h"
#include "ui/player/VizoError.h"
#include "ui/player/VizoLoadVars.h"
#include "ui/player/VizoSound.h"
#include "ui/player/VizoStringObject.h"
#include "ui/player/VizoTextFormat.h"
#include "ui/player/VizoXml.h"

// The index is the kind number held in a value's header word, so a row may not move without the
// kind constants moving with it. A wrong size would make the pool step into the middle of a
// record. Kinds with 0 have no record size in this table, and kinds 19 and 22 share the VizoObject
// layout.
uint32_t VizoValueSizesByVType[VizoValue::kKindCount] = {
    0,                                          // 0
    sizeof(VizoString),                         // 1
    0,                                          // 2
    sizeof(VizoNone),                           // 3
    sizeof(VizoRegister),                       // 4
    sizeof(VizoBoolean),                        // 5
    sizeof(VizoFloat),                          // 6
    sizeof(VizoInteger),                        // 7
    sizeof(VizoLookup),                         // 8
    sizeof(VizoNativeFunction),                 // 9
    sizeof(VizoFrameStack),                     // 10
    sizeof(VizoExtern),                         // 11
    sizeof(VizoCIH),                            // 12
    sizeof(VizoSound),                          // 13
    sizeof(VizoArray),                          // 14
    sizeof(VizoMathObj),                        // 15
    sizeof(VizoKey),                            // 16
    sizeof(VizoGlobal),                         // 17
    sizeof(VizoScriptColour),                   // 18
    sizeof(VizoObject),                         // 19
    sizeof(VizoPrototype),                      // 20
    sizeof(VizoDate),                           // 21
    sizeof(VizoObject),                         // 22
    sizeof(VizoMouse),                          // 23
    sizeof(VizoXmlNode),                        // 24
    sizeof(VizoXml),                            // 25
    sizeof(VizoXmlAttributes),                  // 26
    sizeof(VizoLoadVars),                       // 27
    sizeof(VizoTextFormat),                     // 28
    sizeof(VizoExtObject),                      // 29: the record keeps its own
    sizeof(VizoGlobalExtensionObject),          // 30
    sizeof(VizoStage),                          // 31
    sizeof(VizoError),                          // 32
    sizeof(VizoStringObject),                   // 33
    sizeof(VizoScriptFunction1),                // 34
    sizeof(VizoScriptFunction2),                // 35
    sizeof(VizoScriptFunctionByteCodeBlock),    // 36
    sizeof(VizoCIHNone),                        // 37
    0,                                          // 38
};

// Takes the kind from the header word instead of a virtual call; value must point to a real
// record, since there is no null check. The mask strips whatever other bits share the word with
// the kind.
uint32_t VizoGetSizeOfVizoValue(const VizoValue* value) {
  const int kind = static_cast<int>(value->HeaderWord() & VizoValue::kKindMask);
  // These records differ in length from one to the next, so the size comes from the record itself
  // and row 29 of the table is not used here.
  if (kind == VizoValue::kExtObject) return static_cast<const VizoExtObject*>(value)->GetAllocationSize();
  // The mask may let through numbers past the end of the table, and those give 0 instead of a read
  // beyond it.
  return kind < VizoValue::kKindCount ? VizoValueSizesByVType[kind] : 0;
}
