// What every part of the dart shootout does through the running minigame's
// world: its physics, the curved-world bend of positions and models, sounds
// by number, effects by name, rumble, and its models loaded from the
// shootout's archives.
#pragma once

#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"

class PhysicsManager;
class PhysicsRigidBody;
class PhysicsUserData;
namespace Ren {
class CachedModel;
class Scene;
}  // namespace Ren

// The running minigame's physics world; null without one.
PhysicsManager* DSPhysics();

// A position and a model matrix bent onto the walkable world's curved ground
// (unchanged while there is none).
void DSRenderingPosUp(const hmVector3& p, hmVector3& pos, hmVector3& up);
void DSRenderingModelMatrix(const hmVector3& p, hmMatrix4& m);
// A body's rotation placed at its curved-world position.
hmMatrix4 DSBodyRenderMatrix(const PhysicsRigidBody& body);

// Game, HUD and controller-speaker sounds by number, at volume 100 (4096 on
// the speaker).
void DSPlaySfx(int sfx, int azimuth = 0);
void DSStartSfx(int sfx);
void DSStopSfx(int sfx);
void DSPlayHudSfx(int sfx);
void DSPlaySpeaker(int player, int sfx);
int DSAzimuth(const hmVector3& p);
void DSRumble(int player, int ms, float strength);

// Effects by name; GUID_BAD when no definition has the name.
GUID DSCreateFx(const char* name, const hmVector3& pos);
void DSDestroyFx(GUID fx, int ms);
// Emitters off and the effect gone after ms.
void DSDisableAndDestroyFx(GUID fx, int ms);
void DSMoveFx(GUID fx, const hmVector3& pos);
void DSShowFx(GUID fx, bool shown);

// One model file of the shootout's archive "<base>.viv": its texture
// "<base>.gsh" and the models of "<base><suffix>.o", each cached with its
// scale matrix. The slots stay -1 for what was not loaded.
struct DSModelFile {
  static constexpr int kMaxModels = 5;
  Ren::CachedModel* mModels[kMaxModels] = {};
  int mCount = 0;
  int mTextureSlot = -1;
  int mModelSlot = -1;
  const void* mTexture = nullptr;
};
bool DSLoadModelFile(const char* base, const char* suffix, DSModelFile& out, bool textured = true);
void DSFreeModelFile(DSModelFile& file);
// The physics data "<name>" with an identity transform; -1 when missing.
int DSLoadPhysics(const char* name, unsigned filterInfo, bool addToWorld);
void DSUnloadPhysics(int& slot, bool removeFromWorld);
// Body 0 of a loaded physics slot tagged for the owner; null when there is no
// physics world or slot.
PhysicsRigidBody* DSCloneBody(int slot, unsigned filterInfo, const PhysicsUserData& tag);
void DSDestroyBody(PhysicsRigidBody*& body);
// The shadow manager's caster scene; null without one.
Ren::Scene* DSShadowScene();
