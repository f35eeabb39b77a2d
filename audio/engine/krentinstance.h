// What a module reaches outside its own record: the registry handles its bank
// imported, the registry instance a control-class module created, the sample
// banks of its module bank, and its instance's teardown.
#pragma once

#include "audio/engine/krentmodules.h"
#include "audio/engine/tivs.h"

namespace KrentDef {

// Null when the import is missing, of another kind or did not resolve.
Tivs::FunctionHandle* InstanceFunction(KrentInstance* instance, int import);
Tivs::GlobalVariableHandle* InstanceGlobal(KrentInstance* instance, int import);
Tivs::ClassHandle* InstanceClass(KrentInstance* instance, int import);
// The place a control-class module keeps the registry instance it created.
Tivs::Class** InstanceControlled(KrentInstance* instance, int module);
// The instance is torn down when the walk that asked for it ends.
void InstanceRequestTeardown(KrentInstance* instance);
// Sample bank slot 0 or 1 of the instance's module bank, -1 when it has none.
int InstanceSampleSlot(const KrentInstance* instance, int which);
// The module bank's name (null without one) and the caller's value it was added with.
const char* InstanceBankName(const KrentInstance* instance, int* value);

}  // namespace KrentDef
