// Minimal form of the world HUD's handlers, to be replaced when the front end
// lands: the "press A" prompt's visibility is kept and the calls counted.
#pragma once

class WorldHudHandlers {
 public:
  static void PressA_SetVisible(int visible);
  static int PressA_GetVisible() { return sPressAVisible; }
  static int PressA_GetCalls() { return sPressACalls; }

 private:
  static int sPressAVisible;
  static int sPressACalls;
};
