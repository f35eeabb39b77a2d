// What a placeable holds beside its model: the sound object its animation
// plays (made by the running game audio from "audio_range", sounded on the
// animation's "SFX_ANIM" event only while no minigame runs or waits, freed at
// tear-down) and the particle effects destroyed with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/game/AuSoundObject.h"
#include "core/attriballoc.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "foundation/base/CString.h"
#include "tools/vault/vault.h"
#include "world/WorldManager.h"
#include "world/placeableanimationevents.h"
#include "world/placeables.h"

#ifndef BRISKO_EFFECTS_TEXT_DIR
// Checks what placeables create, use and give back through two other systems, the game audio and
// the particle effects. Both fixtures start their system, open the same small database, and let
// PlaceableManager build the placeables from it. The order matters in both directions: the system
// must run before Initialize for a placeable to get its sound object, and it must still run when
// UnInitialize lets go of what the placeables hold.
#define BRISKO_EFFECTS_TEXT_DIR BRISKO_SOURCE_DIR "/tests/disc/effects"
#endif
#include "tests/audio/game/gameaudio_fixture.h"
#include "tests/effects/game/partfx_fixture.h"

namespace {

// Each record lacks something different: swing_a has both the audio flag and a range, swing_b has
// the flag without a range, and bench has a range without the flag. Only the first should get a
// sound object.
constexpr const char* kDatabase = R"(
class placeables
collection placeables base
collection placeables swing_a : base
string id = "swing_a"
hmVector3 position = (3 0 4)
bool has_animtriggeredaudio = true
float audio_range = 12
collection placeables swing_b : base
string id = "swing_b"
hmVector3 position = (-3 0 4)
bool has_animtriggeredaudio = true
collection placeables bench : base
string id = "bench"
float audio_range = 12
)";

// The vault images in the attribute pool, as the game opens them.
class Database {
 public:
  // Parses the text into a plan, writes the plan as two images, copies both into pool memory and
  // opens them from there. Returns false at the first stage that fails; the error text is not
  // passed on.
  bool Open(const char* text) {
    brisko::tools::vault::VaultSpec plan;
    brisko::tools::vault::VaultImages images;
    std::string error;
    if (!brisko::tools::vault::ParseVaultText(text, &plan, &error)) return false;
    if (!brisko::tools::vault::WriteVault(plan, &images, &error)) return false;
    for (const std::vector<uint8_t>* bytes : {&images.vlt, &images.bin}) {
      // The local images vanish when Open returns, while the opened database goes on reading its
      // memory. The copies therefore stay in buffers_ until Close.
      auto* p = static_cast<uint8_t*>(bkAttribAlloc(bytes->size(), "test database"));
      std::copy(bytes->begin(), bytes->end(), p);
      buffers_.push_back(p);
    }
    // Relies on the order of the loop above: index 0 is the vlt image, index 1 the bin image. That
    // holds only if buffers_ was empty, so Close must come before another Open.
    return bkIDatabase::OpenDatabaseImages("db.vlt", buffers_[0], uint32_t(images.vlt.size()), "db.bin", buffers_[1],
                                           uint32_t(images.bin.size()));
  }
  void Close() {
    // The vaults are shut down before their memory is freed, since they still refer to the buffers
    // until then.
    Attrib::ShutdownVaults();
    for (void* p : buffers_) bkAttribFree(p);
    buffers_.clear();
  }

 private:
  std::vector<void*> buffers_;
};

class PlaceableSound : public gameaudio::GameAudio {
 protected:
  void SetUp() override {
    GameAudio::SetUp();
    ASSERT_TRUE(db_.Open(kDatabase));
  }
  void TearDown() override {
    // The placeables release their sound objects here, so this has to happen before the audio
    // fixture is torn down.
    manager_.UnInitialize();
    gWorld = nullptr;
    db_.Close();
    GameAudio::TearDown();
  }
  PlaceableManager manager_{nullptr};
  Database db_;
};

TEST_F(PlaceableSound, TheRunningAudioMakesTheObjectFromTheRecordsRange) {
  // Has to come before the manager's Initialize, because the sound objects are made while the
  // placeables load and are not added afterwards.
  ASSERT_TRUE(Audio::Instance()->Initialize());
  manager_.Initialize();
  Placeable* a = manager_.GetPlaceable("swing_a");
  ASSERT_NE(a, nullptr);
  AuPlaceableSoundObject* sound = a->GetSoundObject();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->GetKind(), AUDIOSOUNDOBJECT_PLACEABLE);
  EXPECT_EQ(sound->GetRadius(), 12.0f);
  EXPECT_EQ(sound->GetPosition().x, 3.0f);
  EXPECT_EQ(sound->GetPosition().z, 4.0f);
  // Without a range the distance would divide by 0: no sound object.
  EXPECT_EQ(manager_.GetPlaceable("swing_b")->GetSoundObject(), nullptr);
  EXPECT_EQ(manager_.GetPlaceable("bench")->GetSoundObject(), nullptr) << "a range alone asks for no sound";

  // The event plays it unless a minigame runs or waits for its entry fade.
  WorldMan world;
  gWorld = &world;
  PlaceableAnimationEventHandler& handler = sPlaceableAnimationEventHandler;
  // The handler is a global whose counter carries over from test to test, so only differences are
  // compared, never the count itself.
  const int before = handler.mSoundsPlayed;
  const struct {
    const char* event;
    bool running, pending;
    Placeable* placeable;
    int plays;
  } cases[] = {
      {"SFX_ANIM", false, false, a, 1},
      {"SFX_ANIM", true, false, a, 0},
      {"SFX_ANIM", false, true, a, 0},
      {"CHAR_FOOTSTEP", false, false, a, 0},
      {"SFX_ANIM", false, false, manager_.GetPlaceable("swing_b"), 0},
      {"SFX_ANIM", false, false, nullptr, 0},
  };
  for (const auto& c : cases) {
    // Either flag alone is enough to keep the sound quiet. Both are set anew for each case, so no
    // case depends on the one before it.
    world.mMinigameRunning = c.running;
    world.mMinigamePending = c.pending;
    const int n = handler.mSoundsPlayed;
    // The later cases show the other ways to stay silent: a different event name, a placeable
    // without a sound object, and no placeable at all.
    handler.HandleEvent(CString(c.event), c.placeable);
    EXPECT_EQ(handler.mSoundsPlayed - n, c.plays) << c.event << " running " << c.running << " pending " << c.pending;
  }
  // Over the whole table only the first case may have played.
  EXPECT_EQ(handler.mSoundsPlayed - before, 1);

}

// The record asks for a sound, but the audio was never initialized, so the object stays null. The
// event must then pass without playing or counting anything.
TEST_F(PlaceableSound, WithoutTheAudioThereIsNoSoundObject) {
  manager_.Initialize();
  ASSERT_NE(manager_.GetPlaceable("swing_a"), nullptr);
  EXPECT_EQ(manager_.GetPlaceable("swing_a")->GetSoundObject(), nullptr);
  const int n = sPlaceableAnimationEventHandler.mSoundsPlayed;
  sPlaceableAnimationEventHandler.HandleEvent(CString("SFX_ANIM"), manager_.GetPlaceable("swing_a"));
  EXPECT_EQ(sPlaceableAnimationEventHandler.mSoundsPlayed, n);
}

// The same database as the sound tests, but with a particle effect manager in place of the audio,
// since placeables destroy their effects through the global gPartFxManager.
class PlaceableEffects : public fxtest::PartFxDisc {
 protected:
  void SetUp() override {
    // The effects fixture takes the print channel's capture and clears it at
    // the end; the test gives back whatever the slot held.
    savedPrint_ = PRINTdevicelist[3];
    PartFxDisc::SetUp();
    WriteTestDisc();
    Boot();
    gPartFxManager = new PartFxManager();
    gPartFxManager->Initialize();
    ASSERT_TRUE(db_.Open(kDatabase));
  }
  void TearDown() override {
    // Runs while gPartFxManager is still alive, because tearing down a placeable destroys its
    // effects through that manager.
    manager_.UnInitialize();
    gPartFxManager->UnInitialize();
    delete gPartFxManager;
    gPartFxManager = nullptr;
    db_.Close();
    PartFxDisc::TearDown();
    RemoveDisc();
    PRINTdevicelist[3] = savedPrint_;
  }
  PRINTDEVICEINFO savedPrint_{};
  PlaceableManager manager_{nullptr};
  Database db_;
};

TEST_F(PlaceableEffects, AreInvalidAtLoadAndDestroyedAtTearDown) {
  manager_.Initialize();
  Placeable* bench = manager_.GetPlaceable("bench");
  ASSERT_NE(bench, nullptr);
  // Empty slots must hold GUID_BAD from the start, so that tear-down can tell them from effects it
  // has to destroy.
  for (int i = 0; i < Placeable::kMaxEffects; ++i) EXPECT_EQ(bench->GetParticleEffect(i), GUID_BAD) << i;
  const GUID fire = gPartFxManager->CreatePartFx("fire", bench->GetPosition());
  const GUID wind = gPartFxManager->CreatePartFx("wind", bench->GetPosition());
  // Never gets into a slot, as both attempts to store it below use an index out of range. It
  // stands for an effect at the same place that belongs to someone else.
  const GUID kept = gPartFxManager->CreatePartFx("fire", bench->GetPosition());
  ASSERT_NE(gPartFxManager->GetPartFx(fire), nullptr);
  ASSERT_NE(gPartFxManager->GetPartFx(wind), nullptr);
  bench->SetParticleEffect(0, fire);
  bench->SetParticleEffect(3, wind);
  // Indices run from 0 to 3. Writes at 4 and -1 are ignored, and reading slot 4 gives GUID_BAD.
  bench->SetParticleEffect(4, kept);  // there are four slots
  bench->SetParticleEffect(-1, kept);
  EXPECT_EQ(bench->GetParticleEffect(3), wind);
  EXPECT_EQ(bench->GetParticleEffect(4), GUID_BAD);
  // Taken with all three effects alive, so the tear-down must lower it by exactly the two that
  // were stored.
  const int live = gPartFxManager->InUseCount();

  manager_.UnInitialize();
  EXPECT_EQ(gPartFxManager->GetPartFx(fire), nullptr);
  EXPECT_EQ(gPartFxManager->GetPartFx(wind), nullptr);
  EXPECT_NE(gPartFxManager->GetPartFx(kept), nullptr) << "not the placeable's";
  EXPECT_EQ(gPartFxManager->InUseCount(), live - 2);
  // A second tear-down finds nothing left to destroy.
  manager_.UnInitialize();
  EXPECT_NE(gPartFxManager->GetPartFx(kept), nullptr);
}

}  // namespace
