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
#include "tests/characters/characterdisc_fixture.h"
#include "tests/ui/frontend/lineup_remotes.h"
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
    cameras_->mCameras[0] = nullptr;
    VornGL::RenderContext* context = engine_->GetRenderContext();
    ASSERT_NE(context, nullptr);
    // The game's scenes of a 4:3 set: the UI's screen space (the design
    // frame's middle 640 columns) and the world's 60-degree view.
    scene2d_.Initialize(context, ViewOptions(Ren::SceneOptions::TYPE_SCREEN_SPACE, 1.0f, 10.0f, 3));
    scene3d_.Initialize(context, ViewOptions(Ren::SceneOptions::TYPE_PERSPECTIVE, 0.5f, 250.0f, 6));
    FEManager::Init(&scene2d_);
    fe_ = FEManager::GetInstance();
    ASSERT_NE(fe_, nullptr);
    fe_->mp3dScene = &scene3d_;
    fe_->SetState(FEManager::kModeFrontEnd);

    remotes_.SetUp();
    Views();
  }
  void TearDown() override {
    if (fe_ != nullptr) {
      remotes_.TearDown();
      FEManager::Shutdown();
      fe_ = nullptr;
      cameras_->UnInitialize(0);
    }
    scene3d_.UnInitialize();
    scene2d_.UnInitialize();
    CharacterDiscTest::TearDown();
  }

  void Script(const std::string& text) { remotes_.Script(text); }

  void Frame(int ms = 16) {
    fe_->UpdateCamera(ms);
    fe_->Update(static_cast<unsigned>(ms));
    CharacterDiscTest::Frame(ms);
    cameras_->Update(ms);
    Views();
    LineUpRemotes::Retrace();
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
  static Ren::SceneOptions ViewOptions(Ren::SceneOptions::Type type, float nearZ, float farZ, int layers) {
    Ren::SceneOptions o;
    o.mType = type;
    o.mNear = nearZ;
    o.mFar = farZ;
    o.mNumLayers = layers;
    o.mFieldOfView = 60.0f;
    o.mAspect = 4.0f / 3.0f;
    return o;
  }
  // The world's view follows camera 0 as the game's draw applies it; each
  // viewport works its view-projection out when it is opened.
  void Views() {
    if (const Camera* camera = cameras_->GetCamera(0)) scene3d_.SetViewMatrix(camera->GetViewMatrix(), 0);
    for (Ren::Scene* scene : {&scene2d_, &scene3d_}) {
      VornGL::ViewPort* view = scene->GetViewPort(0);
      if (view == nullptr) continue;
      view->BeginView();
      view->EndView();
    }
  }

  LineUpRemotes remotes_;
};

#endif

}  // namespace fetest
