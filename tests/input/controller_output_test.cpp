// What the controllers give back: rumble at the remote's motor, the pointer,
// the world ray and the UI player's input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/cameras/camera.h"
#include "graphics/runtime/viewport.h"
#include "input/controller.h"
#include "input/primarycontrolleroutput.h"
#include "input/uiinputqueue.h"
#include "tests/input/controller_fixture.h"

namespace {

using controllertest::ControllerTest;

// The motor's duty over one second of 1 ms frames, read at the driver.
float MotorDutyOverOneSecond(int channel) {
  int on = 0;
  for (int ms = 0; ms < 1000; ++ms) {
    Controller::Update(1);
    on += WPADHostMotorOn(channel);
  }
  return on / 1000.0f;
}

TEST_F(ControllerTest, RumbleStrengthIsTheMotorsDutyCycle) {
  Script("0 0 dev=core\n");
  for (int f = 0; f < 5; ++f) Frame();
  // The interval clock runs 0..100 ms, the motor on while clock / 100 is below
  // the strength: 50 of every 101 ticks for 0.5 (a second is no whole number
  // of intervals, hence the tolerance of a tick per interval).
  struct Case {
    std::vector<float> strengths;
    float duty;
    const char* why;
  } cases[] = {
      {{0.5f}, 50.0f / 101.0f, "half strength"},
      {{1.0f}, 1.0f, "full strength stays on"},
      {{0.25f, 0.75f}, 75.0f / 101.0f, "overlapping requests rumble at the larger"},
      {{}, 0.0f, "nothing requested"},
  };
  for (const Case& c : cases) {
    C()->StopRumble();
    for (float s : c.strengths) C()->StartRumble(5000, s);
    EXPECT_NEAR(MotorDutyOverOneSecond(0), c.duty, 0.01f) << c.why;
  }
  // A request ends with its time: 300 ms of full strength in one second.
  C()->StopRumble();
  C()->StartRumble(300, 1.0f);
  EXPECT_NEAR(MotorDutyOverOneSecond(0), 0.3f, 0.002f);
  EXPECT_FALSE(WPADHostMotorOn(0));
}

TEST_F(ControllerTest, TheThirtyThirdRumbleIsDropped) {
  Script("0 0 dev=core\n");
  for (int f = 0; f < 5; ++f) Frame();
  for (int i = 0; i < Controller::kRumbleSlots; ++i) C()->StartRumble(5000, 0.0f);
  C()->StartRumble(5000, 1.0f);
  EXPECT_EQ(MotorDutyOverOneSecond(0), 0.0f);
  C()->StopRumble();
  C()->StartRumble(5000, 1.0f);
  EXPECT_EQ(MotorDutyOverOneSecond(0), 1.0f) << "stopping frees every slot";
}

TEST_F(ControllerTest, APointedRemoteReachesTheControllerInScreenCoordinates) {
  const Controller::Point none = C()->GetDPDMousePointInScreenCoordsRotationallyCorrected();
  EXPECT_EQ(none.x, -1.0f) << "no record yet";
  // Aimed a quarter across and a third down; then the sensor sees nothing.
  Script("0 0 dev=core point=0.25,0.3333333\n60 0 ir=-\n");
  for (int f = 0; f < 50; ++f) Frame();
  // The picture of a 4:3 set is the middle 640 columns of the 854 by 480
  // design frame: x = 107 + 0.25 * 640 = 267, y = 480 / 3 = 160. The pointer
  // behind it: x = (267 - 0.15) / 854 - 0.5 = -0.1872, y = (0.5 - 159.85 / 480)
  // / 1.15 = 0.1452 (the sensor's whole pixels move it a little).
  const Controller::Point corrected = C()->GetDPDMousePointRotationallyCorrected();
  EXPECT_NEAR(corrected.x, -0.1872f, 0.003f);
  EXPECT_NEAR(corrected.y, 0.1452f, 0.003f);
  const Controller::Point screen = C()->GetDPDMousePointInScreenCoordsRotationallyCorrected();
  EXPECT_NEAR(screen.x, 267.0f, 1.0f);
  EXPECT_NEAR(screen.y, 160.0f, 1.0f);
  EXPECT_NEAR(C()->GetMouseRotation(), 0.0f, 0.01f);
  for (int f = 0; f < 20; ++f) Frame();
  const Controller::Point gone = C()->GetDPDMousePointInScreenCoordsRotationallyCorrected();
  EXPECT_EQ(gone.x, Controller::CONTROLLER_OFFSCREEN_X);
  EXPECT_EQ(gone.y, Controller::CONTROLLER_OFFSCREEN_Y);
  EXPECT_EQ(C()->GetDPDMousePointRotationallyCorrected().x, -1.0f);
}

TEST_F(ControllerTest, ScreenConversionScalesOffsetsAndClips) {
  using Vorn::Zemba::PrimaryControllerOutput;
  struct Case {
    float px, py;
    bool clip;
    float x, y;
  } cases[] = {
      {0.0f, 0.0f, true, 427.15f, 240.15f},
      {0.5f, -0.5f, true, 854.0f, 480.0f},      // 854.15 and 516.15 clipped
      {0.5f, -0.5f, false, 854.15f, 516.15f},
      {-0.6f, 0.6f, true, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const auto p = PrimaryControllerOutput::ConvertMousePointToScreenCoords({c.px, c.py}, 854, 480, c.clip, 0.15f,
                                                                            0.15f, 1.0f, 1.15f);
    EXPECT_NEAR(p.x, c.x, 1e-3f) << c.px << "," << c.py;
    EXPECT_NEAR(p.y, c.y, 1e-3f) << c.px << "," << c.py;
  }
}

TEST_F(ControllerTest, ThePointersWorldRayRunsThroughTheViewport) {
  PlacedCamera camera;
  camera.SetPos(hmVector3(0, 0, 0));
  camera.SetUp(hmVector3(0, 1, 0));
  camera.SetTarget(hmVector3(0, 0, -10));
  VornGL::ViewPort viewport(nullptr);
  viewport.SetShape(0, 0, 640, 480, 0, 1);
  viewport.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
  hmVector3 out(0, 0, 0);
  EXPECT_FALSE(C()->GetWorldVectorFromDPDRotationallyCorrected(&viewport, &camera, 0, &out)) << "no pointer";
  EXPECT_FALSE(C()->GetWorldVectorFromDPDRotationallyCorrected(nullptr, &camera, 0, &out));
  Script("0 0 dev=core point=0.5,0.5\n");
  for (int f = 0; f < 50; ++f) Frame();
  ASSERT_TRUE(C()->GetWorldVectorFromDPDRotationallyCorrected(&viewport, &camera, 0, &out));
  // Aimed at the middle: straight ahead, d = 320 / tan(45 degrees) = 320 away.
  EXPECT_NEAR(out.x, 0.0f, 4.0f);
  EXPECT_NEAR(out.y, 0.0f, 4.0f);
  EXPECT_NEAR(out.z, -320.0f, 0.5f);
}

struct Queued {
  int code, state, controller;
  bool operator==(const Queued&) const = default;
};
std::vector<Queued> gQueued;
void Record(int code, int state, int controller) { gQueued.push_back({code, state, controller}); }

TEST_F(ControllerTest, PressesAndReleasesReachTheUIPlayersQueue) {
  SetVizoInputQueue(&Record);
  gQueued.clear();
  // Player 1: A and HOME pressed together, released; then 2 with forwarding off.
  Script("0 1 dev=core\n10 1 btn=A+HOME\n12 1 btn=-\n14 1 btn=2\n16 1 btn=-\n");
  for (int f = 0; f < 13; ++f) Frame();
  C(1)->EnableFrontEndInput(false);
  for (int f = 0; f < 10; ++f) Frame();
  SetVizoInputQueue(nullptr);
  const std::vector<Queued> want = {{120, 0, 3}, {302, 0, 3}, {0, 0, 3}, {120, 1, 3}, {302, 1, 3}, {0, 1, 3}};
  EXPECT_EQ(gQueued, want);
}

}  // namespace
