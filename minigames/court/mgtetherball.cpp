// Minimal form of the tetherball minigame.
#include "minigames/court/mgtetherball.h"

#include <cmath>
#include "foundation/base/MemMgr.h"
#include "graphics/runtime/singledraw.h"
#include "graphics/runtime/transform.h"
#include "input/controller.h"
#include "world/WorldManager.h"
#include "world/character.h"

namespace {

Minigame* MakeTetherball(const char* label, Ren::Scene* scene3d, Ren::Scene*) {
  return new (label, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MGTetherball(scene3d);
}

bool ButtonAHeld() {
  const Controller* c0 = Controller::Get(0);
  return c0 != nullptr && (c0->mHeldButtons & (1u << BTN_A)) != 0;
}

// An upright quad of half width w between heights y0 and y1, facing +z.
void Quad(VornGL::DrawGouraud& drawer, const float at[3], float w, float y0, float y1, const VornGL::Colour& c) {
  drawer.Begin(VornGL::PRIM_TRIANGLE_STRIP);
  drawer.AddVertex(COORD3(at[0] - w, at[1] + y1, at[2]), c);
  drawer.AddVertex(COORD3(at[0] + w, at[1] + y1, at[2]), c);
  drawer.AddVertex(COORD3(at[0] - w, at[1] + y0, at[2]), c);
  drawer.AddVertex(COORD3(at[0] + w, at[1] + y0, at[2]), c);
  drawer.End();
}

}  // namespace

void MGTetherball::Register() { WorldMan::RegisterMinigameClass(Enums::MINIGAME_TETHERBALL, &MakeTetherball); }

void MGTetherball::Initialize() {
  if (gWorld != nullptr)
    if (const Character* kid = gWorld->GetPlayerCharacter(0)) {
      const hmVector3& p = kid->GetPosition();
      const hmVector3& f = kid->mState.mFacingDirection;
      mPole[0] = p.x + f.x * kPoleDistance;
      mPole[1] = p.y;
      mPole[2] = p.z + f.z * kPoleDistance;
    }
  Minigame::Initialize();
  mGameState = MGSTATE_GAME;
  mPlayedMs = 0;
  mAHeld = true;
  // No pre-game screen: the world's fade clears at once.
  ClosePreGameScreen(false);
}

int MGTetherball::Update(int ms) {
  Minigame::Update(ms);
  if (mGameState != MGSTATE_GAME) return 1;
  mPlayedMs += ms;
  const bool held = ButtonAHeld();
  const bool pressed = held && !mAHeld;
  mAHeld = held;
  if (mPlayedMs < kPlayMs && !pressed) return 1;
  mResult = WorldMan::kResultWon;
  mGameState = MGSTATE_WAIT_FOR_TEARDOWN;
  return WorldMan::kEnded;
}

void MGTetherball::GetPolePosition(float out[3]) const {
  for (int i = 0; i < 3; ++i) out[i] = mPole[i];
}

void MGTetherball::GetBallPosition(float out[3]) const {
  const double turn = 2.0 * 3.14159265358979 * kBallTurnsPerSecond * mPlayedMs / 1000.0;
  out[0] = mPole[0] + kRopeLength * static_cast<float>(std::sin(turn));
  out[1] = mPole[1] + kPoleHeight - kRopeLength;
  out[2] = mPole[2] + kRopeLength * static_cast<float>(std::cos(turn));
}

void MGTetherball::Draw(Ren::SceneContext&) {
  static const VornGL::Transform identity = [] {
    VornGL::Transform t;
    t.BuildIdentity();
    return t;
  }();
  VornGL::DrawGouraud drawer;
  drawer.Init(0);
  drawer.SetModelMatrix(*identity.AsMatrix());
  Quad(drawer, mPole, 0.05f, 0.0f, kPoleHeight, VornGL::Colour(VornGL::FloatColour(0.85f, 0.85f, 0.85f, 1.0f)));
  float ball[3];
  GetBallPosition(ball);
  Quad(drawer, ball, 0.15f, -0.15f, 0.15f, VornGL::Colour(VornGL::FloatColour(1.0f, 0.85f, 0.1f, 1.0f)));
}
