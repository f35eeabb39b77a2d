// The checks that input, the world and the sound ask of the platform
// requirement flows: whether a remote is connected, whether its channel is in
// a player's use, and the switch that lets the home button menu open or not.
// The requirement library installs its checks at start-up; until it does, no
// remote counts as connected or in use and the switch does nothing.
#pragma once

class RequirementChecks {
 public:
  virtual ~RequirementChecks() = default;

  virtual bool IsCoreControllerConnected(int channel) = 0;
  virtual bool IsCoreControllerRegistered(int channel) = 0;
  virtual void DisableHomeMenu() = 0;
  virtual void EnableHomeMenu() = 0;

  // The installed checks; never null.
  static RequirementChecks& Get();
  // Null puts back the checks that answer no.
  static void Install(RequirementChecks* checks);
};
