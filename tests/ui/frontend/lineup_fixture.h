// The front end's line-ups over the test disc's kids with everything the
// pointer needs: the 2D scene the UI draws into (its view takes a pointer
// point into the picture), a 3D scene whose viewport 0 shows the front end's
// camera (the kids' screen boxes come from it) and remotes fed from a host
// input script, with the two line-up events bound as on the disc (A selects,
// B cancels). One Frame() is a game frame in the program's order: the front
// end, the kids and the physics, the cameras, the scenes' views, then the
// controllers (a press reaches the front end in the frame after it).
#pragma once

#include <string>

#include "engine/render/scene.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/viewport.h"
#include "input/controller.h"
#include "input/gestures/zemba.h"
#include "input/pad.h"
#include "tests/characters/characterdisc_fixture.h"
#include "tests/sdk/host_input/input_test_support.h"
#include "tools/gesture/hostplatform.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/selectablecharacter.h"

namespace fetest {

#ifdef BRISKO_TEST_DISC_DIR

class LineUpFixture : public chartest::CharacterDiscTest {
 protected:
  void SetUp() override {
    CharacterDiscTest::SetUp();
    if (HasFatalFailure()) return;
    // The world's ground, which reaches under the line-up spots.
    physics_->ShutdownSim();
    ASSERT_TRUE(physics_->InitializeSim("brisko", nullptr)) << chartest::Printed();
    // The front end makes its own camera in slot 0.
    cameras_.mCameras[0] = nullptr;
    VornGL::RenderContext* context = engine_->GetRenderContext();
    ASSERT_NE(context, nullptr);
    // The game's scenes of a 4:3 set: the UI's screen space (the design
    // frame's middle 640 columns) and the world's 60-degree view.
    Ren::SceneOptions flat;
    flat.mType = Ren::SceneOptions::TYPE_SCREEN_SPACE;
    flat.mNear = 1.0f;
    flat.mFar = 10.0f;
    flat.mNumLayers = 3;
    flat.mFieldOfView = 60.0f;
    flat.mAspect = 4.0f / 3.0f;
    scene2d_.Initialize(context, flat);
    Ren::SceneOptions world;
    world.mType = Ren::SceneOptions::TYPE_PERSPECTIVE;
    world.mNear = 0.5f;
    world.mFar = 250.0f;
    world.mNumLayers = 6;
    world.mFieldOfView = 60.0f;
    world.mAspect = 4.0f / 3.0f;
    scene3d_.Initialize(context, world);
    FEManager::Init(&scene2d_);
    fe_ = FEManager::GetInstance();
    ASSERT_NE(fe_, nullptr);
    fe_->mp3dScene = &scene3d_;
    fe_->SetState(FEManager::kModeFrontEnd);

    input_.SetUp();
    PAD_hostreset();
    PADInit();
    PAD_init();
    Vorn::Zemba::Initialize(&platform_);
    Controller::Create(CONTROL_TYPE_WORLD);
    const std::string map =
        "ACTION_EVENT,CONTROLLER_STATE,CONTROLLER_STATE_TRANSITION,CONTROLLER_EVENT,MOD1,MOD2,BUTTON\n"
        "EVENT_SELECTKID_SELECT,STATE_ANY,,BUTTON_DOWN,,,A\n"
        "EVENT_SELECTKID_CANCEL,STATE_ANY,,BUTTON_DOWN,,,B\n";
    for (int p = 0; p < 4; ++p) {
      std::string rows = map;
      Controller::Get(p)->LoadActionMap(rows.data(), static_cast<int>(rows.size()), "lineup.csv");
    }
    Views();
  }
  void TearDown() override {
    if (fe_ != nullptr) {
      Controller::Destroy();
      Vorn::Zemba::Shutdown();
      PAD_hostreset();
      input_.TearDown();
      FEManager::Shutdown();
      fe_ = nullptr;
      cameras_.UnInitialize(0);
    }
    scene3d_.UnInitialize();
    scene2d_.UnInitialize();
    CharacterDiscTest::TearDown();
  }

  void Script(const std::string& text) { input_.Script(text); }

  void Frame(int ms = 16) {
    fe_->UpdateCamera(ms);
    fe_->Update(static_cast<unsigned>(ms));
    CharacterDiscTest::Frame(ms);
    cameras_.Update(ms);
    Views();
    Input::NextRetrace();
    Controller::Update(ms);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  SelectableCharacter* Kid(int slot) const { return fe_->GetSelectableCharacter(slot); }
  // The slots whose kids show a highlight, as "i j ".
  std::string Highlighted() const {
    std::string out;
    for (int i = 0; i < FEManager::kNumLineUpSlots; ++i)
      if (Kid(i) != nullptr && Kid(i)->IsHighlighted(-1)) out += std::to_string(i) + " ";
    return out;
  }

  Ren::Scene scene2d_;
  Ren::Scene scene3d_;
  FEManager* fe_ = nullptr;

 private:
  // The world's view follows camera 0 as the game's draw applies it; each
  // viewport works its view-projection out when it is opened.
  void Views() {
    if (const Camera* camera = cameras_.GetCamera(0)) scene3d_.SetViewMatrix(camera->GetViewMatrix(), 0);
    for (Ren::Scene* scene : {&scene2d_, &scene3d_}) {
      VornGL::ViewPort* view = scene->GetViewPort(0);
      if (view == nullptr) continue;
      view->BeginView();
      view->EndView();
    }
  }

  class Input : public inputtest::InputTest {
   public:
    using InputTest::NextRetrace;
    using InputTest::Script;
    using InputTest::SetUp;
    using InputTest::TearDown;
    void TestBody() override {}
  } input_;
  HostZembaPlatform platform_;
};

#endif

}  // namespace fetest
