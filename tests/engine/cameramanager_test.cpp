/*
 * Drives a CameraManager through its slots: building cameras by type number, replacing and
 * emptying them, asking for them by type, and running them for a frame. The camera object in a
 * slot and the type number recorded for it are checked separately, because the two can disagree.
 * To see the update order, cameras that log their calls are written straight into mCameras. The
 * registered builders and the singleton are static and outlast a single manager, so the tests that
 * set them up also take them down at their end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cameras/behindthebackcamera.h"
#include "engine/cameras/cameramanager.h"
#include "engine/cameras/fixedcamera.h"
#include "engine/cameras/framecamera.h"
#include "engine/cameras/freecamera.h"
#include "engine/cameras/hingecamera.h"
#include "engine/cameras/orbitcamera.h"
#include "engine/cameras/pancamera.h"
#include "engine/cameras/slerppancamera.h"
#include "engine/cameras/topdowncamera.h"

namespace {

// Records the calls the manager makes.
class SpyCamera : public PlacedCamera {
 public:
  SpyCamera(std::vector<std::string>* log, int id) : mLog(log), mId(id) {}
  // An entry is the call, the id and the frame time, so slot 4 at 16 ms logs "in4:16" and then
  // "up4:16".
  void UpdateInput(int ms) override { mLog->push_back("in" + std::to_string(mId) + ":" + std::to_string(ms)); }
  void Update(int ms) override { mLog->push_back("up" + std::to_string(mId) + ":" + std::to_string(ms)); }

 private:
  // Not owned. The spies of one test share a single log, which is what makes the order across
  // slots visible.
  std::vector<std::string>* mLog;
  int mId;
};

// An empty slot counts as a mismatch, since dynamic_cast of a null pointer gives null; callers
// need no null check first.
template <typename T>
bool Is(Camera* c) {
  return dynamic_cast<T*>(c) != nullptr;
}

struct FactoryCase {
  // A plain number rather than an enumerator, so the table also pins which number stands for which
  // class.
  int type;
  // Holds one instantiation of Is, which lets a single loop check for a different class in each
  // row.
  bool (*isType)(Camera*);
  const char* name;
};

TEST(CameraManager, ConstructionBuildsAHingeCameraInSlotZero) {
  CameraManager m;
  EXPECT_TRUE(Is<HingeCamera>(m.GetCamera(0)));
  EXPECT_EQ(m.GetCameraType(0), CAMERA_HINGE);
  for (unsigned i = 1; i < CameraManager::kNumSlots; ++i) {
    EXPECT_EQ(m.GetCamera(i), nullptr);
    // Empty slots report -1 because 0 is already a real type, the hinge camera.
    EXPECT_EQ(m.GetCameraType(i), -1);
  }
  EXPECT_EQ(m.mNumActiveViewports, 1);
}

TEST(CameraManager, FactoryBuildsEveryTypeItOwns) {
  const FactoryCase cases[] = {
      {0, Is<HingeCamera>, "hinge"},         {1, Is<TopDownCamera>, "top-down"},
      {2, Is<FixedCamera>, "fixed"},         {3, Is<FrameCamera>, "frame"},
      {4, Is<FreeCamera>, "free"},           {6, Is<OrbitCamera>, "orbit"},
      {7, Is<BehindTheBackCamera>, "behind the back"},
      {14, Is<PanCamera>, "pan"},            {15, Is<SlerpPanCamera>, "slerp pan"},
  };
  CameraManager m;
  for (const FactoryCase& tc : cases) {
    // Slot 1 is reused for each row, so from the second row on this also replaces a camera of
    // another class.
    m.ReInitialize(static_cast<CameraType>(tc.type), 1);
    EXPECT_TRUE(tc.isType(m.GetCamera(1))) << tc.name;
    EXPECT_EQ(m.GetCameraType(1), tc.type) << tc.name;
  }
}

TEST(CameraManager, TypesWithoutACameraHereLeaveTheSlotAsItWas) {
  // 5 is none; 8 to 13 are built by their minigames; 16 and up do not exist.
  for (const int type : {5, 8, 9, 10, 11, 12, 13, 16, 99}) {
    CameraManager m;
    // The slot is filled first so that "left as it was" can be told from "emptied".
    m.Initialize(CAMERA_FIXED, 2);
    Camera* before = m.GetCamera(2);
    // Initialize records the new type even though it builds nothing. With type 5 the slot ends up
    // holding the old FixedCamera beside the recorded number 5, which is why GetFixedCamera then
    // answers null.
    m.Initialize(static_cast<CameraType>(type), 2);
    EXPECT_EQ(m.GetCamera(2), before) << type;
    EXPECT_EQ(m.GetCameraType(2), type) << type;
    EXPECT_EQ(m.GetFixedCamera(2), nullptr) << "the recorded type decides: " << type;
    EXPECT_EQ(CameraManager::CreateCamera(static_cast<CameraType>(type)), nullptr) << type;
  }
}

TEST(CameraManager, TypedGettersAnswerOnlyForTheirType) {
  CameraManager m;
  m.Initialize(CAMERA_FREE, 4);
  m.Initialize(CAMERA_PAN, 1);
  m.Initialize(CAMERA_FRAME, 2);
  m.Initialize(CAMERA_BEHINDTHEBACK, 3);
  EXPECT_NE(m.GetFreeCamera(4), nullptr);
  EXPECT_EQ(m.GetFreeCamera(1), nullptr);
  // Slot 0 still holds the hinge camera from construction, so the null here comes from the type
  // and not from an empty slot.
  EXPECT_EQ(m.GetFreeCamera(0), nullptr);
  EXPECT_NE(m.GetPanCamera(1), nullptr);
  EXPECT_EQ(m.GetSlerpPanCamera(1), nullptr);
  EXPECT_NE(m.GetFrameCamera(2), nullptr);
  EXPECT_NE(m.GetBehindTheBackCamera(3), nullptr);
  EXPECT_EQ(m.GetFixedCamera(3), nullptr);
  EXPECT_EQ(m.GetWallballCamera(3), nullptr);
  EXPECT_EQ(m.GetDodgeballCamera(0), nullptr);
  EXPECT_EQ(m.GetFreeCamera(7), nullptr);  // no such slot
}

TEST(CameraManager, ReInitializeAndUnInitializeReplaceAndEmpty) {
  CameraManager m;
  m.ReInitialize(CAMERA_FIXED, 0);
  EXPECT_TRUE(Is<FixedCamera>(m.GetCamera(0)));
  // ReInitialize empties the slot before building. Initialize with the same type would have left
  // the fixed camera in place.
  m.ReInitialize(CAMERA_NONE, 0);
  EXPECT_EQ(m.GetCamera(0), nullptr);
  m.Initialize(CAMERA_PAN, 0);
  m.Initialize(CAMERA_FIXED, 0);  // the pan camera is freed, not lost
  EXPECT_TRUE(Is<FixedCamera>(m.GetCamera(0)));
  m.UnInitialize(0);
  EXPECT_EQ(m.GetCamera(0), nullptr);
  // Slot 9 does not exist. Nothing is checked after these two calls; they only have to return
  // without touching memory outside the slots.
  m.UnInitialize(9);
  m.Initialize(CAMERA_FIXED, 9);  // out of range: refused
}

TEST(CameraManager, UpdateRunsTheActiveViewportsThenTheFreeSlot) {
  struct Case {
    int viewports;
    std::vector<std::string> expected;
  };
  // The count selects slots 0 to count - 1, and slot 4 runs last whatever the count, even at 0.
  // Each slot gets its input and its update before the next slot starts, so two viewports give
  // in0, up0, in1, up1, in4, up4.
  const Case cases[] = {
      {1, {"in0:16", "up0:16", "in4:16", "up4:16"}},
      {2, {"in0:16", "up0:16", "in1:16", "up1:16", "in4:16", "up4:16"}},
      {4, {"in0:16", "up0:16", "in1:16", "up1:16", "in2:16", "up2:16", "in3:16", "up3:16", "in4:16", "up4:16"}},
      {0, {"in4:16", "up4:16"}},
  };
  for (const Case& tc : cases) {
    std::vector<std::string> log;
    CameraManager m;
    // Frees the hinge camera made by the constructor; the loop below overwrites the pointer and
    // would lose it.
    m.UnInitialize(0);
    // Slots 1 to 4 keep their recorded type of -1, so Update has to go by the pointer and not by
    // the type.
    for (int i = 0; i < 5; ++i) m.mCameras[i] = new SpyCamera(&log, i);
    m.mNumActiveViewports = tc.viewports;
    m.Update(16);
    EXPECT_EQ(log, tc.expected) << tc.viewports;
  }
}

TEST(CameraManager, UpdateSkipsAnEmptySlot) {
  std::vector<std::string> log;
  CameraManager m;
  m.UnInitialize(0);
  m.mCameras[1] = new SpyCamera(&log, 1);
  // Slots 0 and 1 are both active but only 1 is filled: the gap must be stepped over without
  // ending the loop, and the empty slot 4 adds nothing.
  m.mNumActiveViewports = 2;
  m.Update(16);
  EXPECT_EQ(log, (std::vector<std::string>{"in1:16", "up1:16"}));
}

// A FixedCamera serves as the mark that this builder ran, because the minigame kinds yield no
// camera without one.
Camera* BuildFixed() { return new FixedCamera; }

TEST(CameraManager, MinigameKindsComeFromTheirRegisteredBuilders) {
  struct Row {
    int type;
    bool registered;
  };
  const Row rows[] = {{CAMERA_DARTSHOOTOUT, true}, {CAMERA_WALLBALL, true}, {CAMERA_FOOTIE, false}};
  for (const Row& r : rows)
    if (r.registered) CameraManager::RegisterCameraBuilder(static_cast<CameraType>(r.type), &BuildFixed);
  // Only the minigame kinds take a builder: the built-in kinds stay as they are.
  CameraManager::RegisterCameraBuilder(CAMERA_HINGE, &BuildFixed);
  // One past the last kind, so the registration must be refused; CreateCamera(16) below confirms
  // that it left nothing behind.
  CameraManager::RegisterCameraBuilder(static_cast<CameraType>(16), &BuildFixed);
  CameraManager m;
  for (const Row& r : rows) {
    m.ReInitialize(static_cast<CameraType>(r.type), 1);
    EXPECT_EQ(Is<FixedCamera>(m.GetCamera(1)), r.registered) << r.type;
    // Needed beside the class check, which is false both for an empty slot and for a camera of
    // another class.
    EXPECT_EQ(m.GetCamera(1) != nullptr, r.registered) << r.type;
  }
  m.ReInitialize(CAMERA_HINGE, 1);
  EXPECT_TRUE(Is<HingeCamera>(m.GetCamera(1)));
  EXPECT_EQ(CameraManager::CreateCamera(static_cast<CameraType>(16)), nullptr);
  // A null builder removes the entry. Left in place, the builders would outlive this manager and
  // break the test that expects types 8 to 13 to build nothing.
  for (const Row& r : rows) CameraManager::RegisterCameraBuilder(static_cast<CameraType>(r.type), nullptr);
  m.ReInitialize(CAMERA_WALLBALL, 1);
  EXPECT_EQ(m.GetCamera(1), nullptr) << "removed again";
}

TEST(CameraManager, SingletonAndAlignment) {
  CameraManager* m = CameraManager::Create();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(CameraManager::Get(), m);
  m->Initialize(CAMERA_FREE, 4);
  m->ReInitialize(CAMERA_FIXED, 0);
  // The setting is a slot number, not a pointer, so GetCameraToAlignTo looks the camera up at each
  // call and follows the change at once.
  CameraManager::mCameraToAlignTo = 4;
  EXPECT_EQ(m->GetCameraToAlignTo(), m->GetCamera(4));
  CameraManager::mCameraToAlignTo = 0;
  EXPECT_EQ(m->GetCameraToAlignTo(), m->GetCamera(0));
  // After this m dangles; only the static pointer behind Get is checked.
  CameraManager::Destroy();
  EXPECT_EQ(CameraManager::Get(), nullptr);
}

}  // namespace
