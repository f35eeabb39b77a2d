// Scripted remotes feeding controller 0 through a test's own action map rows
// (the map's header line is added here).
#pragma once

#include <string>

#include "input/controller.h"
#include "input/pad.h"
#include "tests/sdk/host_input/input_test_support.h"

namespace worldtest {

struct ScriptedRemotes : inputtest::InputTest {
  void TestBody() override {}
  void Start(const std::string& rows, const char* mapName) {
    SetUp();
    PAD_hostreset();
    PADInit();
    PAD_init();
    Controller::Create(CONTROL_TYPE_WORLD);
    std::string map =
        "ACTION_EVENT,CONTROLLER_STATE,CONTROLLER_STATE_TRANSITION,CONTROLLER_EVENT,MOD1,MOD2,BUTTON\n" + rows;
    Controller::Get(0)->LoadActionMap(map.data(), static_cast<int>(map.size()), mapName);
  }
  void Stop() {
    Controller::Destroy();
    PAD_hostreset();
    TearDown();
  }
  void Play(const std::string& text) { Script(text); }
  void Frame() {
    NextRetrace();
    Controller::Update(16);
  }
};

}  // namespace worldtest
