#include "engine/physics/physicsmanager.h"

bool PhysicsManager::sCreated = false;
