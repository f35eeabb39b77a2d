// Gates between areas: binding to the database, the trigger circle (strictly
// inside), the locked gate's prompt and pop-up, the gate sequence's door swing
// of exactly a quarter turn in 3.6 s, locking and unlocking, and the area
// introduction pan.
#include "world/BriskoGate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/db.h"
#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "engine/cameras/pancamera.h"
#include "input/controller.h"
#include "tests/core/attrib_fixture.h"
#include "tests/world/recording_world_hud.h"
#include "tests/world/scripted_remotes.h"
#include "ui/frontend/FEManager.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/accessibilitymanager.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/placeables.h"

namespace {

// Runs gates against a small text database and a hand-built world. The fixture loads the records,
// points gWorld at its own area, character and world objects, and adds cameras, pop-ups, scripted
// remotes and a recording HUD. The tests then bind a gate with SetKey and call its checks and
// sequence steps themselves with chosen milliseconds, so the timings repeat exactly. The doors are
// placeables held by the fixture's area, so what a gate does to them is read back through the
// placeable manager. The records differ on purpose: a full gate, a path with no gate, a gate that
// cannot be locked, and one whose doors cannot be found.
constexpr const char* kDatabase = R"(
class area_transition
collection area_transition base
collection area_transition to_stadium : base
int32 area_start = 0
int32 area_end = 1
Attrib::RefSpec gate = gates/stadium_gate
hmVector3 trigger_position = (10 0 -4)
float trigger_radius = 2.5
hmVector3 warpto_position = (12 0 -30)
int32 warpto_direction = 90
hmVector3 stickerkid_enter_position = (1 0 2)
hmVector3 stickerkid_conversation_position = (3 0 4)
hmVector3 stickerkid_exit_position = (5 0 6)
collection area_transition open_path : base
int32 area_start = 1
int32 area_end = 0
hmVector3 trigger_position = (0 0 0)
float trigger_radius = 5.0
collection area_transition doorless : base
int32 area_start = 2
Attrib::RefSpec gate = gates/arch
collection area_transition missing_doors : base
int32 area_start = 3
Attrib::RefSpec gate = gates/doorless_gate
class gates
collection gates base
collection gates stadium_gate : base
bool unlockable = true
int32 stickers_required = 3
Attrib::RefSpec gate_right = placeables/door_r
Attrib::RefSpec gate_left = placeables/door_l
hmVector4 fade_color = (9 0.25 0.5 0.75)
hmVector3 nis_camera_position = (10 3 2)
hmVector3 nis_camera_target = (10 1 -4)
hmVector3 nis_particle_effect_location = (10 0 -4)
hmVector3 landmark_camera_initial_position = (0 10 0)
hmVector3 landmark_camera_initial_target = (0 0 -10)
hmVector3 landmark_camera_final_position = (20 10 0)
hmVector3 landmark_camera_final_target = (20 0 -10)
float landmark_pan_milliseconds = 1000
float landmark_pan_final_pause = 500
collection gates arch : base
bool unlockable = false
collection gates doorless_gate : base
bool unlockable = true
int32 stickers_required = 1
Attrib::RefSpec gate_right = placeables/base
class placeables
collection placeables base
collection placeables door_r : base
string id = "door_r"
string asset_name = "gate_door"
string physics_name = "gate_door"
hmVector3 position = (11 0 -4)
int16 orientation = 0
bool default_visible = true
collection placeables door_l : base
string id = "door_l"
string asset_name = "gate_door"
string physics_name = "gate_door"
hmVector3 position = (9 0 -4)
int16 orientation = 180
bool default_visible = true
class character_select
collection character_select character
string[] characterlist = "kid_player"
)";

// The world objects are plain members, so gWorld points into the fixture itself and must be
// cleared before the fixture is destroyed.
class Gates : public attribtest::AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    attribtest::BringUpGamePools();
    // Comes before the placeables and the character are made, since both are built from these
    // records.
    ASSERT_TRUE(Load(Write(kDatabase)));
    input_.Start("EVENT_CONVERSATION_START,STATE_COMBAT,,BUTTON_DOWN,,,A\n", "gate.csv");
    walkable_.mAreaManager = &area_;
    walkable_.mCharacterManager = &characters_;
    world_.mBriskoWorld = &walkable_;
    world_.mCurrentWorld = &walkable_;
    gWorld = &world_;
    FEManager::Init();
    ASSERT_NE(CameraManager::Create(), nullptr);
    AccessibilityManager::Create();
    hud_.Install();
    // Without an asset manager the doors load as placeables without models.
    area_.GetPlaceableManager().Initialize();
    const hmVector3 at(0, 0, 0);
    // The transition check takes no character argument, so the kid has to land in player slot 0 to
    // be the one it tests. The assertion on GetPlayerCharacter(0) guards that.
    kid_ = characters_.SpawnCharacter(bkIDatabase::GetKey("kid_player"), &at, nullptr, 0, true, 0, -1);
    ASSERT_NE(kid_, nullptr);
    ASSERT_EQ(characters_.GetPlayerCharacter(0), kid_);
  }
  void TearDown() override {
    // Goes first, while the world pointer and the database the doors were loaded from are still
    // there. The attribute system goes last for the same reason.
    area_.GetPlaceableManager().UnInitialize();
    AccessibilityManager::Destroy();
    CameraManager::Destroy();
    hud_.Uninstall();
    FEManager::Shutdown();
    input_.Stop();
    gWorld = nullptr;
    AttribTest::TearDown();
  }
  // Writes the position directly, with no movement or collision, and sets the height back to 0. A
  // test that wants another height must set it after this call.
  void PlaceKid(float x, float z) { kid_->mState.mPosition = hmVector3(x, 0, z); }
  // Returns 0 for an unknown id so that the test can go on. The failed expectation still marks it,
  // even where 0 degrees is the angle hoped for.
  float DoorDegrees(const char* id) {
    Placeable* p = area_.GetPlaceableManager().GetPlaceable(id);
    EXPECT_NE(p, nullptr) << id;
    return p != nullptr ? p->GetRotationDegrees() : 0.0f;
  }
  // Steps ms at a time until done or the limit; the time taken.
  int RunGate(BriskoGate& g, int ms, int limitMs = 20000) {
    // The step that finishes counts as well: a sequence that is done on its first 7 ms call gives
    // 7, not 0.
    int t = 0;
    for (; t < limitMs; t += ms)
      if (g.RunGateNIS(ms)) return t + ms;
    // The limit was reached without the gate reporting the end. A negative time fails the lower
    // bounds the callers check, so a stuck sequence shows as a failure and not as a hang.
    return -1;
  }

  // A fires the conversation start.
  worldtest::ScriptedRemotes input_;

  // Declared before walkable_, which keeps pointers to both managers. Members are destroyed in
  // reverse order, so the managers outlive the object that points at them.
  AreaManager area_;
  CharacterManager characters_;
  BriskoWorld walkable_;
  WorldMan world_;
  worldtest::RecordingWorldHud hud_;
  Character* kid_ = nullptr;
};

TEST_F(Gates, BindingReadsTheTransitionAndItsGate) {
  BriskoGate g;
  EXPECT_EQ(g.GetSourceArea(), -1);
  // Before a key is set, a gate already counts as lockable and locked, so a gate nobody has bound
  // lets no one through.
  EXPECT_TRUE(g.IsUnlockable());
  EXPECT_FALSE(g.IsUnlocked());
  g.SetKey(bkIDatabase::GetKey("to_stadium"));
  EXPECT_EQ(g.GetSourceArea(), Enums::AREA_SCHOOL);
  EXPECT_EQ(g.GetTargetArea(), Enums::AREA_STADIUM);
  EXPECT_EQ(g.GetGateKey(), bkIDatabase::GetKey("stadium_gate"));
  EXPECT_EQ(g.GetTargetDirection(), 90);
  EXPECT_EQ(g.GetTargetPosition().z, -30.0f);
  EXPECT_EQ(g.GetStickerKidEnterPosition().x, 1.0f);
  EXPECT_EQ(g.GetStickerKidConversationPosition().z, 4.0f);
  EXPECT_EQ(g.GetStickerKidExitPosition().x, 5.0f);
  EXPECT_FALSE(g.IsUnlocked());

  BriskoGate arch;  // a gate record without doors: always open
  arch.SetKey(bkIDatabase::GetKey("doorless"));
  EXPECT_FALSE(arch.IsUnlockable());
  EXPECT_TRUE(arch.IsUnlocked());
  // No number of stickers brings a new unlock here, because a gate that cannot be locked is open
  // from the start.
  EXPECT_FALSE(arch.CheckForNewGateUnlock(100));
  EXPECT_TRUE(arch.RunGateNIS(16)) << "no sequence for a gate without doors";

  // The record asks for 3 stickers and the limit is inclusive: 2 are too few, exactly 3 are
  // enough. The check itself does not unlock the gate.
  EXPECT_FALSE(g.CheckForNewGateUnlock(2));
  EXPECT_TRUE(g.CheckForNewGateUnlock(3));
}

TEST_F(Gates, ThePlayerPassesOnlyStrictlyInsideTheTrigger) {
  BriskoGate open;
  open.SetKey(bkIDatabase::GetKey("open_path"));  // radius 5 at the origin, no gate
  const struct {
    float x, z;
    bool passes;
    const char* why;
  } cases[] = {
      {5.0f, 0.0f, false, "exactly at the radius"},
      {3.0f, -4.0f, false, "at the radius on a diagonal (9 + 16 = 25)"},
      {4.99f, 0.0f, true, "just inside"},
      {0.0f, 0.0f, true, "at the centre"},
      {6.0f, 8.0f, false, "outside"},
  };
  for (const auto& c : cases) {
    PlaceKid(c.x, c.z);
    // Set after PlaceKid, which puts the height back to 0. At 50 above the ground a distance in
    // three dimensions would fail even the case at the centre.
    kid_->mState.mPosition.y = 50.0f;  // height does not count
    EXPECT_EQ(open.CheckForAreaTransition(), c.passes) << c.why;
  }
  BriskoGate unbound;
  PlaceKid(0, 0);
  EXPECT_FALSE(unbound.CheckForAreaTransition()) << "no transition key";
}

TEST_F(Gates, ALockedGatePromptsAndShowsTheStickersNeeded) {
  BriskoGate g;
  g.SetKey(bkIDatabase::GetKey("to_stadium"));
  const worldtest::RecordingWorldHud::State& hud = hud_.Recorded();
  PlaceKid(10, -2);  // 2 from the trigger's centre, inside 2.5
  // Inside the circle, yet refused because the gate is locked. The second call stands for the next
  // frame and must not ask the HUD to show the prompt again.
  EXPECT_FALSE(g.CheckForAreaTransition());
  EXPECT_FALSE(g.CheckForAreaTransition());
  EXPECT_EQ(hud.mPressAVisible, 1);
  EXPECT_EQ(hud.mPressAShows, 1) << "shown once while standing there";
  // A press: the locked-gate notice with the sticker count, the prompt hidden.
  input_.Play("0 0 dev=core\n2 0 btn=A\n");
  for (int f = 0; f < 3; ++f) input_.Frame();
  // Makes sure that the scripted press has arrived by this frame. Without it the next check would
  // only be another prompt check, and the pop-up expectations would fail for the wrong reason.
  ASSERT_NE(Controller::Get(0)->GetEventState(EVENT_CONVERSATION_START).mFired, 0);
  EXPECT_FALSE(g.CheckForAreaTransition());
  AccessibilityManager* popups = AccessibilityManager::mInstance;
  EXPECT_EQ(popups->GetCurrentType(), Enums::ACCESSIBILITY_LOCKED_GATE);
  // Slot 0 of the pop-up's data carries the record's stickers_required, here 3.
  EXPECT_EQ(popups->GetData(0), 3);
  EXPECT_EQ(hud.mPressAVisible, 0);
  EXPECT_FALSE(g.IsPromptShown());
  popups->PopupClosed();
  // Shown again on the next check; walking away hides it.
  input_.Frame();
  EXPECT_FALSE(g.CheckForAreaTransition());
  // The count rises to 2 because the pop-up had hidden the prompt. As long as the prompt stays
  // visible, further checks leave the count alone.
  EXPECT_EQ(hud.mPressAShows, 2);
  // From (10, 1) to the centre at (10, -4) is 5, well outside the radius of 2.5.
  PlaceKid(10, 1);
  EXPECT_FALSE(g.CheckForAreaTransition());
  EXPECT_EQ(hud.mPressAVisible, 0);
  // Once unlocked the gate lets the player through.
  g.UnlockGate();
  PlaceKid(10, -2);
  EXPECT_TRUE(g.CheckForAreaTransition());
}

TEST_F(Gates, UnlockingAndLockingTurnTheDoorsAQuarter) {
  BriskoGate g;
  g.SetKey(bkIDatabase::GetKey("to_stadium"));
  // Locking turns the doors back by a quarter, so doing it to a gate already locked would leave
  // them 90 degrees off if the call did not check the state first.
  g.LockGate();  // locked already: nothing turns
  EXPECT_FLOAT_EQ(DoorDegrees("door_r"), 0.0f);
  g.UnlockGate();
  EXPECT_TRUE(g.IsUnlocked());
  // The doors turn in opposite directions from their records' angles: the right one from 0 to -90,
  // the left one from 180 to 270. Angles are not wrapped, so 270 is not reported as -90.
  EXPECT_NEAR(DoorDegrees("door_r"), -90.0f, 1e-3f);
  EXPECT_NEAR(DoorDegrees("door_l"), 270.0f, 1e-3f);
  g.LockGate();
  EXPECT_FALSE(g.IsUnlocked());
  EXPECT_NEAR(DoorDegrees("door_r"), 0.0f, 1e-3f);
  EXPECT_NEAR(DoorDegrees("door_l"), 180.0f, 1e-3f);
}

TEST_F(Gates, TheGateSequenceSwingsTheDoorsForThreePointSixSeconds) {
  BriskoGate g;
  g.SetKey(bkIDatabase::GetKey("to_stadium"));
  g.StartGateNIS(&area_, Enums::AREA_SCHOOL);
  // The colour is the record's last three components.
  EXPECT_FLOAT_EQ(g.GetGateFade().mColour[0], 0.25f);
  EXPECT_FLOAT_EQ(g.GetGateFade().mColour[1], 0.5f);
  EXPECT_FLOAT_EQ(g.GetGateFade().mColour[2], 0.75f);
  CameraManager* cameras = CameraManager::Get();
  // Read before the first step runs, so that the comparison at the end shows that any controller
  // state pushed on the way has been popped again.
  const int depth = Controller::Get(0)->GetStateDepth();
  constexpr int kStep = 7;  // the swing does not end on a step boundary
  int t = 0;
  // Step 2 is the door swing. The cap of 5000 ms keeps a gate that never gets there from looping
  // forever, and the assertion after the loop reports it.
  while (g.GetGateStep() != 2 && t < 5000) {
    ASSERT_FALSE(g.RunGateNIS(kStep));
    t += kStep;
  }
  ASSERT_EQ(g.GetGateStep(), 2);
  // Covered (700 ms), then uncovered (700 ms) and 300 ms more.
  EXPECT_GE(t, 1690);
  EXPECT_LE(t, 1730);
  EXPECT_EQ(cameras->GetCameraType(0), CAMERA_FIXED);
  // The y of the record's nis_camera_position, which shows that the fixed camera was placed from
  // the gate's own record.
  EXPECT_EQ(cameras->GetCamera(0)->GetPos(false).y, 3.0f);
  EXPECT_EQ(Controller::Get(0)->GetCurrentControllerState(), static_cast<EControllerState>(31));
  int swing = 0;
  while (g.GetGateStep() == 2 && swing < 10000) {
    g.RunGateNIS(kStep);
    swing += kStep;
  }
  // pi/2 / 0.436332 = 3.6000 s: the first whole step at or past it.
  EXPECT_EQ(swing, 3605) << "515 steps of 7 ms";
  // Held at the quarter turn: 3.605 s at 0.436332 radians a second would give about 1.5730, a
  // little past pi/2 at 1.5708. Without the limit the doors would end at an angle that depends on
  // the frame time.
  EXPECT_FLOAT_EQ(g.GetDoorSwing(), BriskoGate::kHalfPi);
  EXPECT_NEAR(DoorDegrees("door_r"), -90.0f, 1e-3f);
  EXPECT_NEAR(DoorDegrees("door_l"), 270.0f, 1e-3f);
  EXPECT_FALSE(g.IsUnlocked()) << "unlocked only when the last fade is done";
  const int rest = RunGate(g, kStep);
  // Close to 1400 ms, as long as another cover and uncover of 700 ms each, or 200 steps of 7 ms.
  EXPECT_GE(rest, 1390);
  EXPECT_LE(rest, 1430);
  EXPECT_TRUE(g.IsUnlocked());
  EXPECT_EQ(cameras->GetCameraType(0), CAMERA_HINGE);
  EXPECT_EQ(Controller::Get(0)->GetStateDepth(), depth);
  g.FinishGateNIS();
  // 10 stickers are more than the 3 required, so only the unlocked state can make this false.
  EXPECT_FALSE(g.CheckForNewGateUnlock(10)) << "an opened gate never plays again";
}

TEST_F(Gates, AGateWhoseDoorsAreMissingStillOpens) {
  // One door names a record without an id, the other no record at all.
  BriskoGate g;
  g.SetKey(bkIDatabase::GetKey("missing_doors"));
  // A missing door does not keep the gate from being earned: the check looks at the sticker count,
  // here 1 of 1.
  EXPECT_TRUE(g.CheckForNewGateUnlock(1));
  EXPECT_EQ(g.GetDoorBody(0), nullptr);
  g.StartGateNIS(&area_, Enums::AREA_FOUNTAIN);
  // RunGate gives -1 at its limit, so a positive time means that the sequence ended by itself.
  EXPECT_GT(RunGate(g, 16), 0) << "the sequence runs its course";
  EXPECT_TRUE(g.IsUnlocked());
  // The swing angle belongs to the gate and advances with time, whether or not there is a door to
  // turn.
  EXPECT_FLOAT_EQ(g.GetDoorSwing(), BriskoGate::kHalfPi);
  g.FinishGateNIS();
  // Locking and unlocking turn the doors directly, outside the sequence, so these calls have to
  // cope with absent doors as well.
  g.LockGate();
  g.UnlockGate();
  EXPECT_TRUE(g.IsUnlocked());
}

TEST_F(Gates, TheAreaIntroductionPansThenPauses) {
  BriskoGate g;
  g.SetKey(bkIDatabase::GetKey("to_stadium"));
  CameraManager* cameras = CameraManager::Get();
  g.StartAreaNIS();
  // The first call starts the pan and moves to step 1. It cannot finish the introduction, however
  // long the step.
  EXPECT_FALSE(g.RunAreaNIS(10));
  ASSERT_EQ(cameras->GetCameraType(0), CAMERA_PAN);
  PanCamera* pan = cameras->GetPanCamera(0);
  ASSERT_NE(pan, nullptr);
  EXPECT_NE(pan->GetPhase(), PanCamera::PHASE_IDLE);
  // The step moves on at the first check that finds the pan idle again.
  int t = 0;
  while (g.GetAreaStep() == 1 && t < 5000) {
    // No camera update runs in this test, so the pan is advanced by hand. It goes before
    // RunAreaNIS, so that the gate sees the same phase that was just read into idle.
    pan->Update(10);
    t += 10;
    const bool idle = pan->GetPhase() == PanCamera::PHASE_IDLE;
    g.RunAreaNIS(10);
    ASSERT_EQ(g.GetAreaStep(), idle ? 2 : 1) << t;
  }
  EXPECT_GE(t, 900) << "at constant speed for the first nine tenths of 1000 ms";
  // Counts only the calls that return false. Fifty of them bring the timer to 500, which does not
  // yet exceed the pause; the 51st makes it 510 and returns true.
  int pause = 0;
  while (!g.RunAreaNIS(10)) pause += 10;
  EXPECT_EQ(pause + 10, 510) << "true once the timer exceeds 500";
  g.FinishAreaNIS();
  EXPECT_EQ(cameras->GetCameraType(0), CAMERA_HINGE);

  // Without a gate record only the zero pause is waited.
  BriskoGate open;
  open.SetKey(bkIDatabase::GetKey("open_path"));
  open.StartAreaNIS();
  // With no pan to wait for, the first call goes straight to step 2. The second brings the timer
  // to 10, which exceeds a pause of 0, and ends the introduction.
  EXPECT_FALSE(open.RunAreaNIS(10));
  EXPECT_EQ(open.GetAreaStep(), 2);
  EXPECT_TRUE(open.RunAreaNIS(10));
}

}  // namespace
