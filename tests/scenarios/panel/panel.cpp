// The test panel as the game would show a screen: the game's start-up steps
// (pools, the disc, the periodic task list, the sound engine; the strap
// warning and its loading task left out), a 2D scene like the game state's, the
// controllers and the front-end manager, which starts the UI player through
// Qip::Initialize with the game's parameters. The program then opens the
// panel's stage at level 0 and, at frame 30, the panel into the stage's
// "holder" clip with Qip::GotoScreen and focus selection. Each frame runs the
// periodic tasks, the controllers (the pad's presses reach the player as the
// game sends them), the manager's update and the 2D scene's drawing, like the
// game's front-end frame. The pointer of remote 0, in movie coordinates as the
// manager answers "_xmouse" and "_ymouse", reaches the player as a pointer
// word whenever it moves: this host moves focus with it as a desktop player's
// mouse would. At frame 200 it prints the manager's answers for the wide-screen
// and pointer variables. The panel's commands reach the verbs "PanelPress" and
// "PanelTweenDone" of the broker, which print what they got on the print
// channel ("<< PANEL >> ...").
#include <cstring>

#include "audio/game/Audio.h"
#include "core/Main.h"
#include "engine/render/engine.h"
#include "engine/render/scene.h"
#include "foundation/system/printstr.h"
#include "foundation/system/systask.h"
#include "graphics/runtime/colour.h"
#include "input/bkzemba.h"
#include "input/controller.h"
#include "sdk/host/options/framecount.h"
#include "sdk/os/os.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/qip.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoStageInput.h"
#include "ui/player/VizoValue.h"
#include "ui/player/VornString.h"

namespace {

constexpr unsigned kFrameMs = 16;
constexpr int64_t kPanelFrame = 30;
// When the pointer has settled on the second button.
constexpr int64_t kReportFrame = 200;

class PanelVerbs : public Qip::FSCommandHandler5 {
 public:
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override {
    if (index == 0) {
      int32_t button = -1;
      command.GetIntByName("iButton", &button);
      PRINT_string("<< PANEL >> PanelPress iButton=%d\n", static_cast<int>(button));
    } else {
      PRINT_string("<< PANEL >> PanelTweenDone\n");
    }
  }
};

PanelVerbs gVerbs;

// Element 0 of an answer of four integers, or -1.
int FirstOf(VizoValue* value) {
  if (value == nullptr || value->GetKind() != VizoValue::kArray) return -1;
  VizoValue* first = static_cast<VizoArray*>(value)->GetAt(0);
  return first != nullptr ? first->toInteger() : -1;
}

Ren::Scene* MakeScene(Ren::Engine* engine) {
  const bool wide = engine->IsWideScreen();
  Ren::SceneOptions o;
  o.mType = Ren::SceneOptions::TYPE_SCREEN_SPACE;
  o.mX = 0.0f, o.mY = 0.0f, o.mWidth = 640.0f, o.mHeight = 448.0f;
  o.mNear = 1.0f, o.mFar = 10.0f;
  o.mFieldOfView = wide ? Ren::Scene::CalcWidescreenFOV(60.0f) : 60.0f;
  o.mAspect = wide ? 16.0f / 9.0f : 4.0f / 3.0f;
  o.mNumLayers = 3;
  o.mBackgroundColour = VornGL::Colour(0u);
  o.mCameraSlot = 0;
  return engine->CreateScene(o);
}

}  // namespace

int main(int argc, char** argv) {
  OSHostSetArgs(argc, argv);
  int count = 0;
  const StartupStep* steps = GetStartupSteps(&count);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(steps[i].name, "strap warning") != 0 && std::strcmp(steps[i].name, "loading task") != 0)
      steps[i].run();
  Ren::Engine* engine = Ren::Engine::GetInstance();
  if (engine == nullptr) return 1;
  Ren::Scene* scene = MakeScene(engine);
  Controller::Create(CONTROL_TYPE_WORLD);
  BKZemba::Create();
  FEManager::Init(scene);
  if (!Qip::IsInitialized()) return 1;
  Qip::RegisterFSHandler("PanelPress", &gVerbs, 0);
  Qip::RegisterFSHandler("PanelTweenDone", &gVerbs, 1);
  Qip::GotoScreen("test/panelstage", "_level0", false);

  int lastX = -1, lastY = -1;
  while (!HostFrameLimitReached()) {
    SYNCTASK_run(0);
    if (HostFrameCount() == kPanelFrame) Qip::GotoScreen("test/panel", "_level0.holder", true);
    Audio::Instance()->Update(static_cast<int>(kFrameMs));
    const int x = FirstOf(FEManager::GetExternVariable("_xmouse"));
    const int y = FirstOf(FEManager::GetExternVariable("_ymouse"));
    if ((x != lastX || y != lastY) && x >= 0 && y >= 0) {
      VizoAnimationTarget::AddInput(VizoAnimationTarget::PackPointer(x, y));
      lastX = x, lastY = y;
    }
    if (HostFrameCount() == kReportFrame) {
      VornStringC wide;
      FEManager::GetExternVariable("gWideScreenDefine")->toString(wide);
      PRINT_string("<< PANEL >> gWideScreenDefine=%s _xmouse=%d _ymouse=%d _rotation=%d\n", wide.c_str(), x, y,
                   FirstOf(FEManager::GetExternVariable("_rotation")));
    }
    FEManager::GetInstance()->Update(kFrameMs);
    engine->BeginFrame();
    scene->Draw(0, false, true, -1, -1, false);
    engine->EndFrame();
    Controller::Update(static_cast<int>(kFrameMs));
    HostFrameDone();
  }
  engine->WaitForDrawsToComplete();
  FEManager::Shutdown();
  Controller::Destroy();
  BKZemba::Destroy();
  engine->DestroyScene(scene);
  int downCount = 0;
  const StartupStep* down = GetShutdownSteps(&downCount);
  for (int i = 0; i < downCount; ++i) down[i].run();
  return 0;
}
