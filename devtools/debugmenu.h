// Minimal form of the debug menu: the menu is never built (its switch is off in every build).
#pragma once

namespace Ren {
class Scene;
}  // namespace Ren

void DebugMenuInit(Ren::Scene* scene);
void DebugMenuShutdown();
void DebugMenuUpdate(int event);
