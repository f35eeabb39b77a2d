// The controllers over scripted remotes: the pad layer, the recogniser and the
// four controllers up, action maps given as text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/system/printstr.h"
#include "input/controller.h"
#include "input/gestures/zemba.h"
#include "input/pad.h"
#include "tests/sdk/host_input/input_test_support.h"
#include "tools/gesture/hostplatform.h"

namespace controllertest {

inline std::string& Printed() {
  static std::string text;
  return text;
}

class ControllerTest : public inputtest::InputTest {
 protected:
  static constexpr const char* kHeader =
      "ACTION_EVENT,CONTROLLER_STATE,CONTROLLER_STATE_TRANSITION,CONTROLLER_EVENT,MOD1,MOD2,BUTTON\n";

  void SetUp() override {
    InputTest::SetUp();
    PAD_hostreset();
    PADInit();
    PAD_init();
    Vorn::Zemba::Initialize(&platform_);
    PRINT_init();
    PRINTdevicelist[3] = PRINTDEVICEINFO{"test", [](PRINTCHANNEL, const char* t) { Printed() += t; }, 0};
    PRINT_setdevicestate(3, 1);
    Controller::Create(CONTROL_TYPE_WORLD);  // no file layer here: every map starts empty
    Printed().clear();
  }
  void TearDown() override {
    Controller::Destroy();
    Vorn::Zemba::Shutdown();
    PAD_hostreset();
    InputTest::TearDown();
  }
  static Controller* C(int player = 0) { return Controller::Get(player); }
  // Rows (without the header) appended to a controller's map.
  static int Map(const std::string& rows, int player = 0) {
    std::string text = std::string(kHeader) + rows;
    return C(player)->LoadActionMap(text.data(), static_cast<int>(text.size()), "test.csv");
  }
  // One game frame of ms: a retrace, then the controllers' update.
  static void Frame(int ms = 16) {
    NextRetrace();
    Controller::Update(ms);
  }
  static bool Fired(int action, int player = 0) { return C(player)->GetEventState(action).mFired != 0; }

  HostZembaPlatform platform_;
};

}  // namespace controllertest
