/*
 * Passes the requirement checks on to TRC through a single static object, whose address Install
 * registers with RequirementChecks; Uninstall compares that address with the current one before it
 * clears the registration.
 */
#include "platform/requirements/TRCRequirementChecks.h"

#include "platform/requirements/TRC.h"

namespace {

TRCRequirementChecks gChecks;

}  // namespace

bool TRCRequirementChecks::IsCoreControllerConnected(int channel) { return TRC::IsCoreControllerConnected(channel); }

bool TRCRequirementChecks::IsCoreControllerRegistered(int channel) { return TRC::IsCoreControllerRegistered(channel); }

void TRCRequirementChecks::DisableHomeMenu() { TRC::DisableHomeMenu(); }

void TRCRequirementChecks::EnableHomeMenu() { TRC::EnableHomeMenu(); }

void TRCRequirementChecks::Install() { RequirementChecks::Install(&gChecks); }

void TRCRequirementChecks::Uninstall() {
  if (&RequirementChecks::Get() == &gChecks) RequirementChecks::Install(nullptr);
}
