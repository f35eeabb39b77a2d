// Requirement checks for tests of the layers below the requirement flows: a
// remote is connected when the remote driver finds one on its channel, in a
// player's use when the test says so, and the home menu switch is kept.
#pragma once

#include <cstdint>

#include "core/requirementchecks.h"
#include "sdk/wpad/wpad.h"

namespace requirementtest {

inline bool RemoteConnected(int channel) {
  uint32_t type = 0;
  return channel >= 0 && channel < 4 && WPADProbe(channel, &type) != WPAD_ERR_NO_CONTROLLER;
}

// Installed for its lifetime.
class FakeRequirementChecks final : public RequirementChecks {
 public:
  FakeRequirementChecks() { RequirementChecks::Install(this); }
  ~FakeRequirementChecks() override { RequirementChecks::Install(nullptr); }
  FakeRequirementChecks(const FakeRequirementChecks&) = delete;
  FakeRequirementChecks& operator=(const FakeRequirementChecks&) = delete;

  bool IsCoreControllerConnected(int channel) override { return RemoteConnected(channel); }
  bool IsCoreControllerRegistered(int channel) override { return channel >= 0 && channel < 4 && mRegistered[channel]; }
  void DisableHomeMenu() override { mHomeMenuDisabled = true; }
  void EnableHomeMenu() override { mHomeMenuDisabled = false; }

  bool mRegistered[4] = {};
  bool mHomeMenuDisabled = false;
};

}  // namespace requirementtest
