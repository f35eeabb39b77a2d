// Four remotes fed from a host input script on the virtual clock, with the
// front end's two line-up events bound as on the disc (A selects, B
// cancels); Retrace() and Controller::Update then take one frame's sample.
#pragma once

#include <string>

#include "input/controller.h"
#include "input/gestures/zemba.h"
#include "input/pad.h"
#include "tests/sdk/host_input/input_test_support.h"
#include "tools/gesture/hostplatform.h"

namespace fetest {

class LineUpRemotes {
 public:
  void SetUp() {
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
  }
  void TearDown() {
    Controller::Destroy();
    Vorn::Zemba::Shutdown();
    PAD_hostreset();
    input_.TearDown();
  }
  void Script(const std::string& text) { input_.Script(text); }
  static void Retrace() { Input::NextRetrace(); }

 private:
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

}  // namespace fetest
