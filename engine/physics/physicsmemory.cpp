#include "engine/physics/physicsmemory.h"

bool PhysicsMemory::sCreated = false;
