#include "devtools/debugmenu.h"

void DebugMenuInit(Ren::Scene*) {}
void DebugMenuShutdown() {}
void DebugMenuUpdate(int) {}
