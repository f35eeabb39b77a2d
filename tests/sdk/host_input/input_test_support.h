// Shared by the controller tests: a fixture on the virtual clock with the host
// input reset and fed from a script given as text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sdk/host/input/hostinput.h"
#include "sdk/host/input/inputscript.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "sdk/pad/pad.h"
#include "sdk/wpad/wpad.h"

namespace inputtest {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OSHostSetClock(OSHostClock::Virtual);
    OSHostSetMainThread();
    HostOptions options = HostDefaultOptions();
    options.headless = true;
    HostSetOptions(options);
    HostInputReset();
    WPADHostReset();
    PADHostReset();
  }
  void TearDown() override {
    HostInputReset();
    WPADHostReset();
    PADHostReset();
  }

  // Feeds the controllers from a script.
  void Script(const std::string& text) {
    int line = 0;
    std::string error;
    ASSERT_TRUE(script_.Parse(text, &line, &error)) << "line " << line << ": " << error;
    HostInputSetSource(&script_);
  }

  // The next retrace: the next read of a pad takes a new sample.
  static void NextRetrace() { OSHostAdvanceRetrace(); }

  HostInputScript script_;
};

}  // namespace inputtest
