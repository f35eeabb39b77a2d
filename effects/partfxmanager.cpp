#include "effects/partfxmanager.h"

PartFxManager* gPartFxManager = nullptr;
