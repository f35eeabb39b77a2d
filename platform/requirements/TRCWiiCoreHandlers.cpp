#include "platform/requirements/TRCWiiCoreHandlers.h"

TRCWiiCoreHandlers* gpTrcCorehandlers = nullptr;

TRCWiiCoreHandlers* TRCWiiCoreHandlers::Create() {
  if (gpTrcCorehandlers == nullptr)
    gpTrcCorehandlers = new TRCWiiCoreHandlers();
  return gpTrcCorehandlers;
}

void TRCWiiCoreHandlers::Destroy() {
  delete gpTrcCorehandlers;
  gpTrcCorehandlers = nullptr;
}
