// Minimal form of the debug menu, to be replaced when the developer tools land:
// the menu is never built (its switch is off in every build).
#pragma once

namespace Ren {
class Scene;
}  // namespace Ren

void DebugMenuInit(Ren::Scene* scene);
void DebugMenuShutdown();
void DebugMenuUpdate(int event);
