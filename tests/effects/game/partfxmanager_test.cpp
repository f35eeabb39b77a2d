// The particle-effect manager: the table of effects, slots and identifiers,
// delayed destroys and emitter stops, viewport masks and the direction basis.
#include <memory>

#include "effects/particlerendervorngl.h"
#include "effects/pyrelfx/particlelocator.h"
#include "tests/effects/game/partfx_fixture.h"

namespace {

// Drives the real manager over a booted disc in a temporary folder and checks what callers can
// rely on. A test may first replace files on the disc; Start then boots, builds the manager and
// reads the table. From there tests create effects by name or row, keep the returned identifier
// and look the effect up again through it, since a destroyed effect is told by a null lookup. Time
// moves only through Update, so deadlines are checked at exact clock values.
class PartFxManagerTest : public fxtest::PartFxDisc {
 protected:
  void SetUp() override {
    PartFxDisc::SetUp();
    WriteTestDisc();
  }
  // The manager goes before the disc is unmounted, and the folder is removed last. The null check
  // covers tests that ended before Start or reset the manager themselves.
  void TearDown() override {
    if (mgr_) mgr_->UnInitialize();
    mgr_.reset();
    PartFxDisc::TearDown();
    RemoveDisc();
  }
  // Files must be written before this call, because Boot starts the drive. A second call in one
  // test skips the boot but builds a fresh manager, so reset the previous one first.
  PartFxManager& Start() {
    Boot();
    mgr_ = std::make_unique<PartFxManager>();
    mgr_->Initialize();
    return *mgr_;
  }
  std::unique_ptr<PartFxManager> mgr_;
};

const hmVector3 kOrigin(0, 0, 0);

TEST_F(PartFxManagerTest, LoadsTheTestDiscTable) {
  PartFxManager& m = Start();
  EXPECT_TRUE(m.IsInitialised());
  // Five effects of the world, eighteen of the tetherball game, forty-seven of
  // the dart shootout, twenty-three of the paper planes, sixteen of the
  // wallball game, seven of the micro games, thirty-eight of the race, twenty-eight of the dodgeball game and nine of footie's own and the dart shootout's negative hit.
  ASSERT_EQ(m.GetDefCount(), 196) << Lines();
  // Rows in table order; the empty text is an old text and converts to an effect.
  const char* names[] = {"fire", "sparkle_old", "wind", "empty", "stadium_light"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(m.GetPartFxDefIndex(names[i]), i);
    ASSERT_NE(m.GetPartFxDef(names[i]), nullptr);
    EXPECT_NE(m.GetPartFxDef(names[i])->mpEffectDef, nullptr) << names[i];
  }
  EXPECT_EQ(m.GetPartFxDefIndex("Fire"), -1) << "names compare case-sensitively";
  EXPECT_EQ(m.CreatePartFx("nothing", kOrigin), GUID_BAD);
  // Rows count from 0, so the count itself is already out of range.
  EXPECT_EQ(m.CreatePartFx(m.GetDefCount(), kOrigin), GUID_BAD) << "one past the last row";
  EXPECT_EQ(m.CreatePartFx(-1, kOrigin), GUID_BAD);
  // The refused creations above must not have taken a slot.
  EXPECT_EQ(m.GetHighWater(), 0);
}

TEST_F(PartFxManagerTest, NewTextsWithoutEffectsStillTakeSlots) {
  // Replaces the table SetUp wrote. The row "missing" has no text on the disc, while "noeffect"
  // has a version 3 text that holds no effect.
  Write("partfx.csv", "NAME\nmissing\nnoeffect\nfire\n");
  Write("data/effects/noeffect.lef", "<PYREL_EDITOR_METADATA name=\"VERSION\">\n{\n\tVERSION = 3 0\n}\n");
  PartFxManager& m = Start();
  ASSERT_EQ(m.GetDefCount(), 3);
  EXPECT_NE(m.GetPartFxDef("missing")->mpEffectDef, nullptr) << "read as an empty old text";
  EXPECT_EQ(m.GetPartFxDef("noeffect")->mpEffectDef, nullptr);
  const GUID id = m.CreatePartFx("noeffect", kOrigin);
  ASSERT_NE(id, GUID_BAD);
  ASSERT_NE(m.GetPartFx(id), nullptr);
  // A valid identifier does not promise an instance: code that reaches through mpInstance has to
  // check it for null.
  EXPECT_EQ(m.GetPartFx(id)->mpInstance, nullptr);
  EXPECT_NE(m.GetPartFx(m.CreatePartFx("fire", kOrigin))->mpInstance, nullptr);
}

TEST_F(PartFxManagerTest, IdentifiersCarrySlotAndSerial) {
  PartFxManager& m = Start();
  const GUID a = m.CreatePartFx("fire", kOrigin);
  const GUID b = m.CreatePartFx("wind", kOrigin);
  const GUID c = m.CreatePartFx(0, kOrigin);
  // The slot sits in the high 16 bits and the serial in the low 16. The first identifier is
  // therefore 0, so validity is tested against GUID_BAD and not against zero.
  EXPECT_EQ(a.GetValue(), 0u);
  EXPECT_EQ(b.GetValue(), 0x00010001u);
  EXPECT_EQ(c.GetValue(), 0x00020002u);
  m.DestroyPartFx(b, 0);
  EXPECT_EQ(m.GetPartFx(b), nullptr);
  const GUID d = m.CreatePartFx("fire", kOrigin);
  // The serial counts creations across all slots: three effects took 0, 1 and 2, so the fourth
  // gets 3 even though it reuses slot 1.
  EXPECT_EQ(d.GetValue(), 0x00010003u) << "slot 1 again, next serial";
  EXPECT_EQ(m.GetPartFx(b), nullptr) << "the old identifier finds nothing";
  // Reusing slot 1 leaves the mark at 3.
  EXPECT_EQ(m.GetHighWater(), 3);
  EXPECT_EQ(m.GetPartFx(GUID(0, 200)), nullptr);
  EXPECT_EQ(m.GetPartFx(GUID_BAD), nullptr);
}

TEST_F(PartFxManagerTest, PoolOf128Slots) {
  PartFxManager& m = Start();
  for (int i = 0; i < 128; ++i) ASSERT_NE(m.CreatePartFx("wind", kOrigin), GUID_BAD) << i;
  EXPECT_EQ(m.CreatePartFx("wind", kOrigin), GUID_BAD) << "every slot in use";
  EXPECT_EQ(m.GetHighWater(), 128);
  // A delay of 0 frees the slot at once, without an Update. It is then the only free one, so the
  // next creation must land in it.
  m.DestroyPartFx(GUID(5, 5), 0);
  EXPECT_EQ(m.CreatePartFx("wind", kOrigin).GetSlot(), 5);
}

TEST_F(PartFxManagerTest, DeadlinesFireOnlyWhenPositive) {
  struct Case {
    const char* what;
    int emitMs, delayMs;  // emitMs < 0: DestroyPartFx(delay); 0: DisableAndDestroy(delay)
    int advanceBefore;    // clock before the call
    int pendingAt;        // clock of the update that flags it, -1 never
  };
  // Deadlines are absolute clock values: 100 + 500 gives 600. In the second case 0 + 0 gives 0,
  // which counts as no deadline, so the effect lives on. In the third the 1000 runs from the call,
  // not from the end of the 200 ms of emission.
  const Case cases[] = {
      {"destroy in 500", -1, 500, 100, 600},
      {"disable and destroy at clock 0 with delay 0", 0, 0, 0, -1},
      {"emit 200 then destroy at 1000", 200, 1000, 0, 1000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PartFxManager& m = Start();
    if (k.advanceBefore) m.Update(k.advanceBefore);
    const GUID id = m.CreatePartFx("fire", kOrigin);
    PartFx* fx = m.GetPartFx(id);
    ASSERT_NE(fx, nullptr);
    if (k.emitMs < 0) {
      m.DestroyPartFx(id, k.delayMs);
    } else if (k.emitMs == 0) {
      m.DisableAndDestroyPartFx(id, k.delayMs);
    } else {
      m.DisableAndDestroyPartFx(id, k.emitMs, k.delayMs);
    }
    if (k.emitMs < 0) {
      EXPECT_EQ(fx->mpTrigger->mOn, 1u) << "a plain delayed destroy keeps emitting";
    }
    // The local clock mirrors the manager's, which already stands at advanceBefore.
    for (int clock = k.advanceBefore + 100; clock <= 1200; clock += 100) {
      m.Update(100);
      // The pointer outlives the effect, so the trigger is read only while the slot is in use.
      if (k.emitMs > 0 && fx->mInUse) {
        EXPECT_EQ(fx->mpTrigger->mOn, clock < k.emitMs ? 1u : 0u) << clock;
      }
      if (k.pendingAt < 0 || clock < k.pendingAt) {
        ASSERT_EQ(m.GetPartFx(id), fx) << clock;
        EXPECT_FALSE(fx->mDestroyPending) << clock;
      } else if (clock == k.pendingAt) {
        // A delayed destroy takes two updates: with a deadline of 600 the lookup still succeeds at
        // 600 and fails at 700.
        ASSERT_EQ(m.GetPartFx(id), fx) << "flagged, freed by the next update";
        EXPECT_TRUE(fx->mDestroyPending);
      } else {
        EXPECT_EQ(m.GetPartFx(id), nullptr) << clock;
        break;
      }
    }
    // Each case needs a manager whose clock starts at 0 again.
    m.UnInitialize();
    mgr_.reset();
  }
}

TEST_F(PartFxManagerTest, ViewportMasks) {
  PartFxManager& m = Start();
  PartFx& fx = *m.GetPartFx(m.CreatePartFx("fire", kOrigin));
  EXPECT_EQ(fx.mViewportMask, 0xFFFFFFFFu);
  fx.DisableInViewport(1);
  EXPECT_TRUE(fx.IsEnabledInViewport(0));
  EXPECT_FALSE(fx.IsEnabledInViewport(1));
  fx.DisableInViewport(32);
  fx.EnableInViewport(-1);
  // Only bit 1 was cleared, by the earlier call; 32 and -1 change nothing.
  EXPECT_EQ(fx.mViewportMask, 0xFFFFFFFDu) << "numbers outside 0..31 name no bit";
  EXPECT_FALSE(fx.IsEnabledInViewport(40));
  fx.SetViewport(3);
  // SetViewport replaces the whole mask: 1 << 3 is 8. An invalid number leaves no viewport
  // enabled.
  EXPECT_EQ(fx.mViewportMask, 8u);
  fx.SetViewport(99);
  EXPECT_EQ(fx.mViewportMask, 0u);
}

TEST_F(PartFxManagerTest, DirectionBasisPointsLocalZAlongTheDirection) {
  struct Case {
    hmVector3 dir;
    cVector side, up, forward;
  };
  // The side is up x dir and forward is the normalised direction: (0, 1, 0) x (1, 0, 0) gives (0,
  // 0, -1). A zero direction falls back to the identity.
  const Case cases[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{2, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
      // Straight up: up x dir is zero; the basis stays orthonormal.
      {{0, 3, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const Case& k : cases) {
    cVector b[3];
    PartFx::BuildBasis(k.dir, b);
    const cVector want[3] = {k.side, k.up, k.forward};
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(b[r].x, want[r].x, 1e-6f) << k.dir.x << k.dir.y << k.dir.z << " row " << r;
      EXPECT_NEAR(b[r].y, want[r].y, 1e-6f) << r;
      EXPECT_NEAR(b[r].z, want[r].z, 1e-6f) << r;
    }
  }
  PartFxManager& m = Start();
  PartFx& fx = *m.GetPartFx(m.CreatePartFx("fire", hmVector3(1, 2, 3), hmVector3(2, 0, 0)));
  fx.mpLocator->BridgeUpdate(cTime(1));
  const cMatrix& l = fx.mpLocator->mCurrent;
  // Row 2 holds the forward axis, so the direction (2, 0, 0) shows up there at unit length.
  EXPECT_NEAR(l.At(2, 0), 1.0f, 1e-6f);
  EXPECT_EQ(l.Trans().x, 1.0f);
  EXPECT_EQ(l.Trans().z, 3.0f);
}

TEST_F(PartFxManagerTest, ReloadDropsLiveEffectsFirst) {
  PartFxManager& m = Start();
  const GUID id = m.CreatePartFx("fire", kOrigin);
  m.ReloadAllPartFx();
  EXPECT_EQ(m.GetPartFx(id), nullptr);
  EXPECT_EQ(m.GetDefCount(), 196);
  EXPECT_NE(m.CreatePartFx("fire", kOrigin), GUID_BAD);
  m.Update(16);
  m.DrawViewport(0, nullptr);
  EXPECT_EQ(gNumParticlesRendered, 0u);
}

}  // namespace
