/*
 * Holds one pointer to the checks in force; it starts at a set that answers no and returns there
 * on Install(nullptr), so Get needs no null test.
 */
#include "core/requirementchecks.h"

namespace {

class NoRequirementChecks final : public RequirementChecks {
 public:
  bool IsCoreControllerConnected(int) override { return false; }
  bool IsCoreControllerRegistered(int) override { return false; }
  void DisableHomeMenu() override {}
  void EnableHomeMenu() override {}
};

NoRequirementChecks gNoChecks;
RequirementChecks* gInstalled = &gNoChecks;

}  // namespace

RequirementChecks& RequirementChecks::Get() { return *gInstalled; }

void RequirementChecks::Install(RequirementChecks* checks) { gInstalled = checks ? checks : &gNoChecks; }
