// A kid's state read from the database and its frame (position exchange with
// the body, countdown, despawn steps); the movement steering along waypoints;
// the player's local control turning stick commands into a speed and a facing
// relative to the camera.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicscharacter.h"
#include "tests/core/attrib_fixture.h"
#include "world/charactermovement.h"
#include "world/characterstate.h"
#include "world/localcharactercontrol.h"

namespace {

using attribtest::AttribTest;
// Steps a kid's state, its movement and the player's stick control by hand, with a chosen number
// of milliseconds per call, and compares the results with values worked out beforehand. The three
// meet in a CharacterState: the control writes its facing and sets the speed of a
// CharacterMovement, while the movement turns that facing and passes speed, destination and
// orientation to a body. The body here only records, so a kid stays where it is until a test
// writes a position. A running countdown in the state holds back both the movement and the queued
// commands.
constexpr float kPi = 3.14159265f;

// kid_both has area conversations beside a plain one but no name, and kid_static has neither
// conversation nor minigame, so the fallbacks get read too. Both dare lists put usable numbers
// after a -1: a count that merely skipped bad entries would give 2 for each instead of 1 and 0.
constexpr const char* kDatabase = R"(
class bestiary
collection bestiary base
collection bestiary kid_full : base
string name = "T_KidFull"
float speed_run = 6
float speed_walk = 2
bool highfiveable = true
string celebration_anim = "ANIM_CELEB_GENERIC2"
string conversation = "kid_full_conv"
Attrib::RefSpec[] minigame = minigames/mg_one_dare
collection bestiary kid_both : base
string[] area_conversations = "area_a" "area_b"
string conversation = "ignored"
Attrib::RefSpec[] minigame = minigames/mg_no_dare
collection bestiary kid_static : base
bool ai_static = true
string ai_static_anim = "ANIM_SNEAK"

class minigames
collection minigames base
collection minigames mg_one_dare : base
int32 minigame_id = 3
int32 minigame_difficulty = 2
int32 minigame_dare_1 = 5
int32 minigame_dare_2 = -1
int32 minigame_dare_3 = 7
collection minigames mg_no_dare : base
int32 minigame_dare_1 = -1
int32 minigame_dare_2 = 3
int32 minigame_dare_3 = 4
)";

// Records what the movement and state hand to the body.
class FakeBody : public PhysicsCharacter {
 public:
  FakeBody() : PhysicsCharacter(nullptr) {}
  void Update(int) override {}
  bool IsStatic() const override { return false; }
  // Speed, orientation and destination share one counter, so commands == 0 proves that no steering
  // call of any kind arrived.
  void SetSpeed(float s) override { speed = s, ++commands; }
  void SetOrientation(float o) override { orientation = o, ++commands; }
  void SetDestination(const hmVector3* d) override { destination = *d, ++commands; }
  // Counted apart from the steering calls, because handing over a position is the state's work and
  // not the movement's.
  void SetPosition(const hmVector3* p) override { position = *p, ++positionsSet; }
  hmVector3 GetPosition() const override { return position; }
  void ApplyVelocity(const hmVector3*, int) override {}
  btCollisionObject* KitObject() const override { return nullptr; }
  // Starting at -1 keeps a speed that was never set distinct from one set to 0.
  float speed = -1.0f, orientation = -1.0f;
  hmVector3 destination{0, 0, 0}, position{0, 0, 0};
  int commands = 0, positionsSet = 0;
};

class CharacterStateTest : public AttribTest {
 protected:
  // A failed assertion in SetUp keeps the test body from running, so no test reads traits from a
  // database that did not load.
  void SetUp() override {
    AttribTest::SetUp();
    ASSERT_TRUE(Load(Write(kDatabase)));
  }
  static unsigned long long Key(const char* name) { return bkIDatabase::GetKey(name); }
};

TEST_F(CharacterStateTest, ReadsTraitsConversationsAndDares) {
  CharacterState full;
  full.Initialize(Key("kid_full"), GUID(7, 2));
  EXPECT_FLOAT_EQ(full.mRunSpeed, 6.0f);
  EXPECT_FLOAT_EQ(full.mWalkSpeed, 2.0f);
  EXPECT_TRUE(full.IsHighFiveable());
  EXPECT_STREQ(full.GetNameStringId().c_str(), "T_KidFull");
  EXPECT_EQ(full.mCelebrationAnim, AnimationStateGraph::ANIM_CELEB_GENERIC2);
  EXPECT_EQ(full.mStaticAnim, CharacterState::kNoAnimState) << "only static kids read their static animation";
  EXPECT_TRUE(full.HasConversation());
  EXPECT_FALSE(full.mStickerKid);
  EXPECT_STREQ(full.mConversations[0].c_str(), "kid_full_conv");
  EXPECT_EQ(full.mMinigameId, 3);
  EXPECT_EQ(full.mMinigameDifficulty, 2);
  EXPECT_EQ(full.mDareCount, 1) << "dares 5, -1, 7 count up to the first out of range";

  CharacterState both;
  both.Initialize(Key("kid_both"), GUID(1, 0));
  EXPECT_TRUE(both.mStickerKid) << "area conversations win over a plain conversation";
  EXPECT_STREQ(both.mConversationPool.c_str(), "sticker_kid_Area_conversation_pool");
  ASSERT_EQ(both.mNumConversations, 2);
  EXPECT_STREQ(both.mConversations[1].c_str(), "area_b");
  EXPECT_EQ(both.mDareCount, 0) << "dares -1, 3, 4 count none";
  // kid_both carries no name attribute, so the state falls back to this string id.
  EXPECT_STREQ(both.GetNameStringId().c_str(), "T_InitialKeyboardText");

  CharacterState still;
  still.Initialize(Key("kid_static"), GUID(1, 1));
  EXPECT_TRUE(still.mStatic);
  EXPECT_EQ(still.mStaticAnim, AnimationStateGraph::ANIM_SNEAK);
  EXPECT_FALSE(still.HasConversation());
  // kid_static refers to no minigame, which the state reports through a marker value.
  EXPECT_EQ(still.mMinigameId, CharacterState::kNoMinigame);
}

TEST(CharacterState, PositionGoesToTheBodyWhenSetElseComesBack) {
  CharacterState s;
  FakeBody body;
  body.position = hmVector3(1, 2, 3);
  // Nothing is pending yet, so this update copies the body's position into the state.
  s.Update(16, &body);
  EXPECT_FLOAT_EQ(s.mPosition.z, 3.0f);
  s.SetPosition(hmVector3(5, 0, 5));
  // Moving the body elsewhere separates the two directions: reading back would give x = 9, handing
  // over keeps 5.
  body.position = hmVector3(9, 9, 9);
  s.Update(16, &body);
  EXPECT_EQ(body.positionsSet, 1);
  EXPECT_FLOAT_EQ(s.mPosition.x, 5.0f) << "a position set this frame is handed over, not read back";
  EXPECT_FALSE(s.mPositionPending);
}

TEST(CharacterState, CountdownAndDespawnSteps) {
  CharacterState s;
  s.mCountdown = 20;
  // 20 - 16 leaves 4, and the next 16 ms exceed what is left, so the value stops at 0. A null body
  // is passed on purpose: countdown and despawn must run without one.
  s.Update(16, nullptr);
  EXPECT_EQ(s.mCountdown, 4u);
  s.Update(16, nullptr);
  EXPECT_EQ(s.mCountdown, 0u) << "never below 0";
  s.mDespawning = true;
  // The removal flag is up for exactly one frame: this update raises it with the counter still at
  // 0, the next lowers it and counts 1, and later ones only count on.
  s.Update(16, nullptr);
  EXPECT_TRUE(s.mRemoveFromScene);
  EXPECT_EQ(s.mDespawnCounter, 0);
  s.Update(16, nullptr);
  EXPECT_FALSE(s.mRemoveFromScene);
  EXPECT_EQ(s.mDespawnCounter, 1);
  s.Update(16, nullptr);
  EXPECT_EQ(s.mDespawnCounter, 2);
}

TEST(CharacterState, FaceDesiredPosWrapsTheHeading) {
  CharacterState s;
  s.mPosition = hmVector3(1, 0, 1);
  // The offset is (-1, 0, 0). Headings run from +z towards +x, so this one is -pi/2, stored as
  // 3pi/2 because angles are kept within one turn.
  s.FaceDesiredPos(hmVector3(0, 0, 1));  // straight along -x
  EXPECT_NEAR(s.mFacingAngle, 1.5f * kPi, 1e-5f);
  EXPECT_NEAR(s.mFacingDirection.x, -1.0f, 1e-5f);
}

TEST(CharacterMovement, TurnsSlowlyFarAwayAndFacesTheWaypointClose) {
  CharacterState s;
  FakeBody body;
  CharacterMovement m(nullptr, nullptr);
  const hmVector3 far(10, 0, 0);  // heading pi/2 from a kid facing 0
  m.SetWaypoints(&far, 1, Enums::AI_WANDER_WALK);
  m.SetMoveSpeed(2.5f);
  // The waypoint is 10 m off, so the slow rate holds: 10 ms * 0.005 = 0.05 rad. The body gets the
  // facing reached so far, not the heading of the waypoint.
  m.Update(10, &s, &body);
  EXPECT_NEAR(s.mFacingAngle, 0.05f, 1e-5f) << "0.005 rad per ms from 4.25 m on";
  EXPECT_FLOAT_EQ(body.speed, 2.5f);
  EXPECT_FLOAT_EQ(body.destination.x, 10.0f);
  EXPECT_NEAR(body.orientation, 0.05f, 1e-5f);

  // d = 2.5 m: s = 0.5, step = 0.0175 rad per ms, so 100 ms passes the target.
  s.mPosition = hmVector3(7.5f, 0, 0);
  // Back to 0, so the next step is measured alone. The blend factor comes from the distance
  // between the two limits: (4.25 - 2.5) / (4.25 - 0.75) = 0.5.
  s.SetRot(0.0f);
  m.Update(1, &s, &body);
  EXPECT_NEAR(s.mFacingAngle, 0.0175f, 1e-5f);
  // 100 ms at 0.0175 would turn 1.75 rad, more than the 1.55 still missing; the turn must end on
  // the target instead of swinging past it.
  m.Update(100, &s, &body);
  EXPECT_NEAR(s.mFacingAngle, kPi / 2, 1e-5f);

  // Turning the short way: the target at heading 3pi/2 lies behind on the left.
  s.mPosition = hmVector3(0.5f, 0, 0.0f);
  const hmVector3 left(0, 0, 0);
  m.SetWaypoints(&left, 1, Enums::AI_WANDER_WALK);
  // At 0.5 m the kid is inside the 0.75 m limit. The gap is 0.1 + pi/2 = 1.67 rad, and 16 ms at
  // the 0.0175 of the step above would cover only 0.28, so arriving in one update shows the snap.
  s.SetRot(0.1f);
  m.Update(16, &s, &body);
  EXPECT_NEAR(s.mFacingAngle, 1.5f * kPi, 1e-5f) << "within 0.75 m the kid faces the waypoint at once";
}

TEST(CharacterMovement, ReachedWaypointsDropAndTheLastStopsTheKid) {
  CharacterState s;
  FakeBody body;
  CharacterMovement m(nullptr, nullptr);
  const hmVector3 path[2] = {hmVector3(0, 0, 0), hmVector3(0, 0, 5)};
  // Points are held in reverse and the index counts down: path[0] sits at index 1, path[1] at 0,
  // and -1 means that none is left.
  m.SetWaypoints(path, 2, Enums::AI_WANDER_RUN);
  m.SetMoveSpeed(5.0f);
  EXPECT_EQ(m.GetCurrentWaypoint(), 1) << "point 0 is the current target at the highest index";
  // The kid already stands on the first point. It is dropped and the next one becomes the
  // destination within the same update, so no frame is spent aiming at a point already reached.
  m.Update(16, &s, &body);
  EXPECT_EQ(m.GetCurrentWaypoint(), 0);
  EXPECT_FLOAT_EQ(body.destination.z, 5.0f);
  s.mPosition = hmVector3(0, 0, 5);
  m.Update(16, &s, &body);
  EXPECT_EQ(m.GetCurrentWaypoint(), -1);
  EXPECT_FLOAT_EQ(m.GetMoveSpeed(), 0.0f);

  hmVector3 many[25];
  // Only the count matters here: 20 points are kept, so the first target has index 19.
  m.SetWaypoints(many, 25, Enums::AI_WANDER_WALK);
  EXPECT_EQ(m.GetCurrentWaypoint(), CharacterMovement::kMaxWaypoints - 1) << "more than 20 are ignored";
}

TEST(CharacterMovement, CountdownFreezesAndPendingAnglesApply) {
  CharacterState s;
  FakeBody body;
  CharacterMovement m(nullptr, nullptr);
  const hmAngle facing(1.0f), direction(-1.0f);
  m.SetFacingAngle(&facing);
  m.SetDirection(&direction);
  m.SetMoveSpeed(1.0f);
  s.mCountdown = 100;
  // The frozen frame must leave both pending angles in place, since the update after the countdown
  // still applies them.
  m.Update(16, &s, &body);
  EXPECT_EQ(body.commands, 0) << "nothing while the countdown runs";
  EXPECT_FLOAT_EQ(s.mFacingAngle, 0.0f);
  s.mCountdown = 0;
  // The two angles part ways for one frame: the body is turned to the direction, while the state
  // takes the facing. The direction is then used up, and the following update sends the facing of
  // 1.0 to the body.
  m.Update(16, &s, &body);
  EXPECT_NEAR(body.orientation, kHmTwoPi - 1.0f, 1e-5f) << "the pending direction, wrapped";
  EXPECT_FLOAT_EQ(s.mFacingAngle, 1.0f);
  m.Update(16, &s, &body);
  EXPECT_FLOAT_EQ(body.orientation, 1.0f) << "then the facing";
}

// Slot 0's camera turned by a set number of degrees.
class TurnedCamera : public Camera {
 public:
  float GetTotalCameraRotation() const override { return degrees; }
  void ZoomIn(int) override {}
  void ZoomOut(int) override {}
  void Move(int, float, float) override {}
  void Reorient() override {}
  void Reset() override {}
  void UpdateInput(int) override {}
  float degrees = 0.0f;
};

class LocalControlTest : public ::testing::Test {
 protected:
  // The manager's own camera is kept for TearDown. The added reference makes the control accept
  // commands, as it queues nothing without a holder.
  void SetUp() override {
    ASSERT_NE(CameraManager::Create(), nullptr);
    saved_ = CameraManager::Get()->mCameras[0];
    CameraManager::Get()->mCameras[0] = &camera_;
    control_.IncRefCount();
  }
  void TearDown() override {
    // Slot 0 gets its own camera back before the manager is destroyed, so Destroy does not find a
    // pointer to a member of this fixture there.
    CameraManager::Get()->mCameras[0] = saved_;
    CameraManager::Destroy();
  }
  // Queues one analog command and runs one frame. The false marks the stick as analog, so its
  // deflection counts at once instead of building up over 150 ms.
  void Push(float x, float y, int ms = 16) {
    control_.Move(0, x, y, false);
    control_.Update(ms, &movement_, &state_);
  }
  TurnedCamera camera_;
  Camera* saved_ = nullptr;
  LocalCharacterControl control_{0};
  CharacterState state_;
  CharacterMovement movement_{nullptr, nullptr};
};

TEST_F(LocalControlTest, StickMovesRelativeToTheCamera) {
  // Facing = stick angle + camera rotation + pi, taken at once after standing
  // still for more than 100 ms.
  struct Case {
    float degrees, x, y, facing, speed;
  } cases[] = {
      {0, 0, 1, kPi, 5.0f},            // full push up: away from a camera looking along +z... facing pi
      {90, 0, 1, 1.5f * kPi, 5.0f},    // the camera turned a quarter
      {0, 1, 0, 1.5f * kPi, 5.0f},     // right
      {180, 0, 0.5f, 0.0f, 2.5f},      // half a push walks at half the run speed
  };
  for (const Case& c : cases) {
    camera_.degrees = c.degrees;
    // Without this pause the turn from the previous case's facing would be limited per frame and
    // might fall short of the expected angle.
    control_.Update(200, &movement_, &state_);  // stand still long enough
    Push(c.x, c.y);
    // The small shift keeps the comparison off the wrap point: a facing a hair below 2pi would
    // otherwise read 6.2831 against an expected 0.
    EXPECT_NEAR(std::fmod(state_.mFacingAngle.GetValue() + 1e-4f, kHmTwoPi), c.facing + 1e-4f, 2e-4f)
        << c.degrees << " " << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(movement_.GetMoveSpeed(), c.speed);
  }
  Push(0.05f, 0.08f);
  EXPECT_FLOAT_EQ(movement_.GetMoveSpeed(), 0.0f) << "dead zone 0.1 on both axes";
}

TEST_F(LocalControlTest, TurnsAtTheTurnRatesWhileRunning) {
  control_.Update(200, &movement_, &state_);
  Push(0, 1);  // facing pi, stick angle 0
  // Both ways round are half a turn, and the step goes downwards: the stick angle moves from 0 to
  // 2pi - 2, and adding pi gives a facing of pi - 2.
  Push(0, -1);  // reversal: more than pi/2 away, 2.0 rad a frame
  EXPECT_NEAR(state_.mFacingAngle, kPi - 2.0f, 1e-4f);
  Push(1, 1);  // stick angle pi/4 from the current stick-space angle kHmTwoPi - 2: the short way up
  const float s = kHmTwoPi - 2.0f;
  const float t = kPi / 4;
  // About 2.79 rad, so the fast rate of 2.0 applies again. It brings the stick angle from 4.28 to
  // 2pi, which is 0, and the facing to pi.
  const float arc = t + kHmTwoPi - s;  // 2 + pi/4 - 0, above pi/2
  ASSERT_GT(arc, kPi / 2);
  EXPECT_NEAR(state_.mFacingAngle, std::fmod(s + 2.0f + kPi, kHmTwoPi), 1e-4f);
  // The target angle is about 0.73 rad away from 0, below the 1.0 limit, so a single frame reaches
  // it.
  Push(0.9f, 1);  // a small correction: 1.0 rad at most, lands on the target
  EXPECT_NEAR(state_.mFacingAngle, std::atan2(0.9f, 1.0f) + kPi, 1e-4f);
}

TEST_F(LocalControlTest, DigitalPressReachesFullSpeedAfter150Ms) {
  for (int f = 0; f < 15; ++f) {
    // The press is queued again in each frame, because a frame without one counts as a release.
    // After five frames of 10 ms the speed is 50/150 of 5, about 1.67.
    control_.Move(0, 1, 0, true);
    control_.Update(10, &movement_, &state_);
    if (f == 4) {
      EXPECT_NEAR(movement_.GetMoveSpeed(), 5.0f * 50 / 150, 1e-4f);
    }
  }
  EXPECT_FLOAT_EQ(control_.GetDigitalX(), 1.0f);
  EXPECT_FLOAT_EQ(movement_.GetMoveSpeed(), 5.0f);
  for (int f = 0; f < 15; ++f) control_.Update(10, &movement_, &state_);
  EXPECT_NEAR(control_.GetDigitalX(), 0.0f, 1e-6f) << "released, the stick settles back";
  EXPECT_FLOAT_EQ(movement_.GetMoveSpeed(), 0.0f);
}

TEST_F(LocalControlTest, QueueNeedsAHolderAndIsBounded) {
  // Drops the reference taken in SetUp, which leaves the control without a holder, so the next
  // command must be ignored and not kept for later.
  control_.DecRefCount();
  control_.Move(0, 1, 0, false);
  EXPECT_EQ(control_.GetQueuedCount(), 0);
  control_.IncRefCount();
  for (int i = 0; i < 12; ++i) control_.StopMovement();
  EXPECT_EQ(control_.GetQueuedCount(), LocalCharacterControl::kMaxCommands);
  state_.mCountdown = 50;
  control_.FaceDirection(0, 1, 0);
  // The commands are thrown away and not postponed: the queue is empty afterwards, though none of
  // them ran.
  control_.Update(16, &movement_, &state_);
  EXPECT_EQ(control_.GetQueuedCount(), 0);
  EXPECT_FLOAT_EQ(state_.mFacingAngle, 0.0f) << "a running countdown skips the commands";

  bool forward = false;
  // From 6.0 up through 2pi to 0.5 is 0.78 rad, against 5.5 the other way. Swapping the angles
  // keeps the size and flips only the direction flag.
  EXPECT_NEAR(LocalCharacterControl::SmallAngleBetween(6.0f, 0.5f, &forward), 0.5f + kHmTwoPi - 6.0f, 1e-5f);
  EXPECT_TRUE(forward);
  EXPECT_NEAR(LocalCharacterControl::SmallAngleBetween(0.5f, 6.0f, &forward), 0.5f + kHmTwoPi - 6.0f, 1e-5f);
  EXPECT_FALSE(forward);
}

}  // namespace
