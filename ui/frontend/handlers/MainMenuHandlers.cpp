#include "ui/frontend/handlers/MainMenuHandlers.h"

MainMenuHandlers* MainMenuHandlers::GetInstance() {
  static MainMenuHandlers instance;
  return &instance;
}
