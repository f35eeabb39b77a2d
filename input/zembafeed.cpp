/*
 * Translates a remote's record into the recogniser's layout, with fixed values in the Nunchuk
 * fields when there is none.
 */
#include "input/zembafeed.h"

#include "input/pad.h"

bool FillZembaInput(const _WiiPadStatus& pad, Vorn::Zemba::Input& input) {
  // The range test relies on the remote kinds being numbered 2 to 4 without a gap.
  if (pad.type < WIIPAD_KIND_CORE || pad.type > WIIPAD_KIND_CLASSIC) return false;
  const bool nunchuk = pad.type == WIIPAD_KIND_FREESTYLE;
  // Each position is the recogniser's button index, so the order must follow its enumeration, with
  // C and Z last.
  static constexpr uint16_t kBits[Vorn::Zemba::NUM_INPUT_BUTTONS] = {
      WPAD_BUTTON_LEFT, WPAD_BUTTON_RIGHT, WPAD_BUTTON_DOWN, WPAD_BUTTON_UP, WPAD_BUTTON_PLUS,
      WPAD_BUTTON_MINUS, WPAD_BUTTON_HOME, WPAD_BUTTON_A, WPAD_BUTTON_B, WPAD_BUTTON_1,
      WPAD_BUTTON_2, WPAD_BUTTON_C, WPAD_BUTTON_Z};
  const uint16_t buttons = pad.wpad.buttons;
  for (int b = 0; b < Vorn::Zemba::NUM_INPUT_BUTTONS; ++b) {
    const bool nunchukButton = b >= Vorn::Zemba::BUTTON_C;
    input.buttons[b] = (!nunchukButton || nunchuk) && (buttons & kBits[b]) != 0 ? 1 : 0;
  }
  // The fs layout is valid for kind 3 only, so other kinds must not read it.
  input.stickX = nunchuk ? pad.fs.nunStickX : 128;
  input.stickY = nunchuk ? pad.fs.nunStickY : 128;
  input.accX = pad.wpad.accX;
  input.accY = pad.wpad.accY;
  input.accZ = pad.wpad.accZ;
  input.nunAccX = nunchuk ? pad.fs.nunAccX : 0;
  input.nunAccY = nunchuk ? pad.fs.nunAccY : 0;
  input.nunAccZ = nunchuk ? pad.fs.nunAccZ : 0;
  input.numPoints = 0;
  for (int i = 0; i < 2; ++i) {
    const WPADPointObject& p = pad.wpad.points[i];
    // Empty points are skipped and the rest packed: if only points[1] is seen, it lands in slot 0
    // and numPoints is 1.
    if (p.size == 0) continue;
    input.points[input.numPoints].x = p.x;
    input.points[input.numPoints].y = p.y;
    ++input.numPoints;
  }
  return true;
}
