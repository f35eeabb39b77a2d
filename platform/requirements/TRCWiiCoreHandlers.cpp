#include "platform/requirements/TRCWiiCoreHandlers.h"

#include "platform/requirements/TRCRequirementChecks.h"

TRCWiiCoreHandlers* gpTrcCorehandlers = nullptr;

TRCWiiCoreHandlers* TRCWiiCoreHandlers::Create() {
  if (gpTrcCorehandlers == nullptr)
    gpTrcCorehandlers = new TRCWiiCoreHandlers();
  return gpTrcCorehandlers;
}

void TRCWiiCoreHandlers::Destroy() {
  TRCRequirementChecks::Uninstall();
  delete gpTrcCorehandlers;
  gpTrcCorehandlers = nullptr;
}
