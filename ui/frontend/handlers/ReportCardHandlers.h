// Minimal form of the report card's handler set: it answers nothing.
#pragma once

#include "ui/frontend/handlers/MinimalHandlerSet.h"

class ReportCardHandlers {
 public:
  BRISKO_MINIMAL_HANDLER_SET(ReportCardHandlers)
};
