// The test disc's school area with its fourteen AI kids, run headless for
// 10,000 frames: no point of interest is ever held by two kids, every kid
// either moves or has an order that keeps it still, the points get used, and
// the run repeats exactly from the same seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "tests/world/ai_fixture.h"
#include "world/ai/poi.h"
#include "world/ai/poiinterpreter.h"
#include "world/spawnmanager.h"

namespace {

constexpr int kFrames = 10000;
constexpr int kFrameMs = 16;
// A kid may stand without an order that explains it for at most this many frames.
constexpr int kMaxUnexplainedStill = 30;

struct RunResult {
  uint64_t hash = 1469598103934665603ull;
  int kids = 0;
  int clashes = 0;
  int stuckKid = -1;
  int stuckFrame = -1;
  std::set<uint64_t> usedPoIs;
  int edictsByKind[4] = {};
};

void Mix(uint64_t& h, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  h = (h ^ bits) * 1099511628211ull;
}

// Why a kid may stand still: no order, an order other than walking, or a walk
// it has already completed.
bool StillByOrder(const Character* c) {
  const auto* control = dynamic_cast<const AICharacterControl*>(c->mAIControl);
  const Edict* e = control != nullptr ? control->GetCurrentEdict() : nullptr;
  if (e == nullptr || e->mKind != Edict::kMovement || e->mAccomplished) return true;
  const hmVector3& t = e->mMovement.mTarget.GetPos();
  const float dx = t.x - c->GetPosition().x, dz = t.z - c->GetPosition().z;
  return dx * dx + dz * dz < e->mMovement.mTolerance * e->mMovement.mTolerance;
}

class AIAreaTest : public aitest::AIWorldTest {
 protected:
  std::string Database() const override {
    return aitest::DiscSource("db/profile.txt") + aitest::DiscSource("db/world_ai.txt");
  }

  RunResult Run(uint32_t seed) {
    RunResult out;
    Vorn::Math::SeedRandom(seed);
    ZizizurEvor::Get()->LoadArea(Enums::AREA_SCHOOL);
    SpawnManager spawns;
    spawns.Initialize(&characters_);
    spawns.SetupArea(Enums::AREA_SCHOOL);
    Character* kids[CharacterManager::kMaxCharacters] = {};
    for (int s = 0; s < CharacterManager::kMaxCharacters; ++s)
      if (Character* c = characters_.GetCharacter(s)) {
        c->mPhysics = new aitest::KinematicBody(c, c->GetPosition());
        kids[out.kids++] = c;
      }
    hmVector3 last[CharacterManager::kMaxCharacters];
    int still[CharacterManager::kMaxCharacters] = {};
    for (int i = 0; i < out.kids; ++i) last[i] = kids[i]->GetPosition();

    for (int f = 0; f < kFrames; ++f) {
      Frame(kFrameMs);
      std::set<const PoI*> held;
      for (int i = 0; i < out.kids; ++i) {
        const Character* c = kids[i];
        const hmVector3& p = c->GetPosition();
        Mix(out.hash, p.x);
        Mix(out.hash, p.z);
        const auto* control = dynamic_cast<const AICharacterControl*>(c->mAIControl);
        const AIEntity* brain = control->GetAIEntity();
        if (const PoIInterpreter* in = brain != nullptr ? brain->GetPoIInterpreter() : nullptr) {
          if (const PoI* root = in->GetRootPoI()) {
            if (!held.insert(root).second) ++out.clashes;
            if (in->IsUsing()) out.usedPoIs.insert(root->mKey);
          }
        }
        if (brain != nullptr && brain->HasNewEdict() && brain->GetEdict() != nullptr) {
          const int kind = brain->GetEdict()->mKind;
          if (kind >= 0 && kind < 4) ++out.edictsByKind[kind];
        }
        const float dx = p.x - last[i].x, dz = p.z - last[i].z;
        const bool moved = dx * dx + dz * dz > 1e-8f;
        still[i] = moved || StillByOrder(c) ? 0 : still[i] + 1;
        if (still[i] > kMaxUnexplainedStill && out.stuckKid < 0) {
          out.stuckKid = i;
          out.stuckFrame = f;
        }
        last[i] = p;
      }
    }
    spawns.UnInitialize();
    ZizizurEvor::Get()->UnloadArea();
    return out;
  }
};

TEST_F(AIAreaTest, FourteenKidsForTenThousandFrames) {
  const RunResult a = Run(77);
  EXPECT_EQ(a.kids, 14);
  EXPECT_EQ(a.clashes, 0) << "a point of interest held by two kids";
  EXPECT_EQ(a.stuckKid, -1) << "kid " << a.stuckKid << " stood without reason from frame " << a.stuckFrame;
  // The area's 14 offered points and its two default points: most get used.
  EXPECT_GE(a.usedPoIs.size(), 8u);
  EXPECT_GT(a.edictsByKind[Edict::kMovement], 0);
  EXPECT_GT(a.edictsByKind[Edict::kAnimation], 0);
  EXPECT_GT(a.edictsByKind[Edict::kConversation], 0) << "the talk point was used";
  EXPECT_EQ(characters_.GetNumCharacters(), 0);

  const RunResult b = Run(77);
  EXPECT_EQ(b.hash, a.hash) << "the same seed repeats the run";
  EXPECT_EQ(b.usedPoIs, a.usedPoIs);
  const RunResult c = Run(78);
  EXPECT_NE(c.hash, a.hash);
}

}  // namespace
