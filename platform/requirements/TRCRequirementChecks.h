// The requirement checks these flows give the layers below them: a remote is
// connected when the remote driver finds one on the channel, in use while the
// core handlers keep its disconnect notification on, and the home menu switch
// is the home button driver's.
#pragma once

#include "core/requirementchecks.h"

class TRCRequirementChecks final : public RequirementChecks {
 public:
  bool IsCoreControllerConnected(int channel) override;
  bool IsCoreControllerRegistered(int channel) override;
  void DisableHomeMenu() override;
  void EnableHomeMenu() override;

  // Makes these the installed checks.
  static void Install();
  // Puts back the checks that answer no, unless others were installed since.
  static void Uninstall();
};
