// The recogniser on the host heap, started and stopped around each test; a test
// fails when the library leaves a block behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/gestures/callbacks.h"
#include "input/gestures/definitions.h"
#include "input/gestures/machine.h"
#include "input/gestures/serializer.h"
#include "input/gestures/transitions.h"
#include "input/gestures/zemba.h"
#include "input/gestures/zembahistory.h"
#include "tools/gesture/gesturetext.h"
#include "tools/gesture/hostplatform.h"

namespace zembatest {

using namespace Vorn::Zemba;

class ZembaTest : public ::testing::Test {
 protected:
  void SetUp() override { Initialize(&platform_); }
  void TearDown() override {
    Shutdown();
    EXPECT_EQ(platform_.Outstanding(), 0) << "blocks left behind";
  }

  // Definitions from their readable form, then the machines resolved.
  void Define(const std::string& text) {
    std::string error;
    ASSERT_TRUE(GestureTool::ParseGestureText(text, &error)) << error;
    MachineManager::Peek()->ResolveUnresolvedMachines();
  }

  static ZembaHistory* History() { return ZembaHistory::Peek(); }

  // One frame of a remote without a Nunchuk, accelerometer only.
  static Input Remote(int x, int y, int z) {
    Input in;
    in.accX = int16_t(x);
    in.accY = int16_t(y);
    in.accZ = int16_t(z);
    return in;
  }
  static void Feed(int channel, Input in) { Update(channel, in); }
  static void FeedStill(int channel, int frames) {
    for (int i = 0; i < frames; ++i) Feed(channel, Remote(0, 0, 100));
  }

  HostZembaPlatform platform_;
};

// Records which gesture callbacks fired, with their channel and frame.
struct Fired {
  std::string name;
  int channel;
  int timestamp;
};

class Recorder {
 public:
  void Watch(const char* name) {
    names_.push_back(name);
    CallbackManager::GetInstance()->RegisterCallback(names_.back().c_str(), &Recorder::Hit, this);
  }
  // One user pointer per name: the callback learns its name from it.
  void WatchAll(const std::vector<const char*>& names) {
    for (const char* n : names) {
      hooks_.push_back(Hook{this, n});
    }
    for (Hook& h : hooks_) CallbackManager::GetInstance()->RegisterCallback(h.name, &Recorder::HitNamed, &h);
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const Fired& f : fired) n += f.name == name;
    return n;
  }
  std::vector<Fired> fired;

 private:
  struct Hook {
    Recorder* self;
    const char* name;
  };
  static void Hit(const ZembaOutput* out, void* user) {
    auto* r = static_cast<Recorder*>(user);
    r->fired.push_back({"?", out ? out->channel : -1, out ? out->timestamp : -1});
  }
  static void HitNamed(const ZembaOutput* out, void* user) {
    auto* h = static_cast<Hook*>(user);
    h->self->fired.push_back({h->name, out ? out->channel : -1, out ? out->timestamp : -1});
  }
  std::vector<std::string> names_;
  std::vector<Hook> hooks_;
};

}  // namespace zembatest
