// The game's three scenes: the world's 3-D scene, the sky dome behind it and
// the 2-D scene of the screens and heads-up displays. The game state makes
// them at start-up and destroys them at shutdown; until then they are null.
#pragma once

namespace Ren {
class Scene;
}  // namespace Ren

extern Ren::Scene* s3dScene;
extern Ren::Scene* sSkyDomeScene;
extern Ren::Scene* s2dScene;
