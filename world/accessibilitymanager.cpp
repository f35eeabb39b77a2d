// Minimal form, to be replaced when the world subsystem lands.
#include "world/accessibilitymanager.h"

int AccessibilityManager::sLastType = -1;
int AccessibilityManager::sLastValue = 0;
int AccessibilityManager::sRequests = 0;
bool AccessibilityManager::sPending = false;

bool AccessibilityManager::EvaluatePopup(int type, int value) {
  sLastType = type;
  sLastValue = value;
  ++sRequests;
  return false;
}
