// A controller's frame: the pad record to buttons, timers, stick and
// accelerations; the action map to events and states; rumble; forwarding.
#include "input/controller.h"
#include "input/gestures/zemba.h"
#include "input/pad.h"
#include "input/uiinputqueue.h"
#include "input/zembafeed.h"

namespace {

// Mask bits by the driver's core button bits.
struct ButtonSource {
  // One row ties a game button number to the driver bit that reports it.
  EControllerButton button;
  uint16_t driverBit;
};
// C, Z and the stick are missing here because GetInput accepts them only from an enabled Nunchuk.
constexpr ButtonSource kCoreButtons[] = {
    {BTN_UP, WPAD_BUTTON_UP},       {BTN_DOWN, WPAD_BUTTON_DOWN}, {BTN_LEFT, WPAD_BUTTON_LEFT},
    {BTN_RIGHT, WPAD_BUTTON_RIGHT}, {BTN_A, WPAD_BUTTON_A},       {BTN_B, WPAD_BUTTON_B},
    {BTN_ONE, WPAD_BUTTON_1},       {BTN_TWO, WPAD_BUTTON_2},     {BTN_HOME, WPAD_BUTTON_HOME},
    {BTN_PLUS, WPAD_BUTTON_PLUS},   {BTN_MINUS, WPAD_BUTTON_MINUS},
};

// The UI player's input codes, in the order they are queued.
struct UICode {
  EControllerButton button;
  int code;
};
// A button may own several rows, and each row queues its own code: one press of BTN_A queues 120,
// 302 and 0, in that order.
constexpr UICode kUICodes[] = {
    {BTN_A, 120},    {BTN_A, 302},    {BTN_A, 0},      {BTN_B, 304},     {BTN_ONE, 116},   {BTN_ONE, 305},
    {BTN_TWO, 303},  {BTN_C, 99},     {BTN_UP, 14},    {BTN_DOWN, 15},   {BTN_LEFT, 1},    {BTN_RIGHT, 2},
    {BTN_PLUS, 301}, {BTN_MINUS, 300}, {BTN_Z, 306},   {BTN_C, 307},
};

constexpr uint32_t Bit(int button) { return 1u << button; }

// Scales and limits the raw value so that 128 plus or minus the result stays within 1 to 255 and
// fits the unsigned char in mStick. A raw 40 gives 51, and a raw 127 gives 162, cut to 127.
int StickFromNunchuk(int8_t raw) {
  int v = static_cast<int>(static_cast<float>(raw) * 1.28f);
  if (v > 127) v = 127;
  if (v < -127) v = -127;
  return v;
}

}  // namespace

// The order matters: GetInput sets this frame's button masks and timers, which MatchActionMap and
// ForwardToUI then read.
void Controller::UpdateInput(int ms) {
  ++mUpdates;
  mLastUpdateMs = ms;
  GetInput(ms);
  MatchActionMap(ms);
  UpdateRumble(ms);
  if (mFrontEndInput) ForwardToUI();
}

void Controller::GetInput(int ms) {
  mReleased = mPressed = mHeld = 0;
  const _WiiPadStatus* pad = PAD_getdataptr(mPlayer);
  // Only the remote kinds give the game input; anything else (nothing, a
  // GameCube controller, a failed read) leaves the timers as they were.
  if (pad == nullptr || !PAD_active(mPlayer) || pad->type < WIIPAD_KIND_CORE || pad->type > 5) {
    // mPreviousButtons is kept, so when the pad returns its buttons are compared with the last
    // good frame. A button held throughout the gap gives no second press.
    mHeldButtons = 0;
    mStick[0] = mStick[1] = 128;
    return;
  }
  const bool nunchuk = pad->type == WIIPAD_KIND_FREESTYLE;
  int stickX = 128, stickY = 128;
  if (nunchuk) {
    stickX = 128 + StickFromNunchuk(pad->fs.nunStickX);
    // The vertical axis is flipped: pushing the stick towards positive raw values lowers stickY
    // below 128.
    stickY = 128 - StickFromNunchuk(pad->fs.nunStickY);
  }

  // Last frame's accelerations must be saved before the filtered values below replace them.
  mLastCoreAcc = mCoreAcc;
  mLastNunchukAcc = mNunchukAcc;
  const int raw[NUM_WIIMOTE_AXES] = {pad->wpad.accX,
                                     pad->wpad.accY,
                                     pad->wpad.accZ,
                                     nunchuk ? pad->fs.nunAccX : 0,
                                     nunchuk ? pad->fs.nunAccY : 0,
                                     nunchuk ? pad->fs.nunAccZ : 0};
  float filtered[NUM_WIIMOTE_AXES];
  for (int a = 0; a < NUM_WIIMOTE_AXES; ++a)
    filtered[a] = static_cast<float>(GetFilteredValue(static_cast<EWiiMoteAxis>(a), raw[a]));
  mCoreAcc = hmVector3(filtered[0], filtered[1], filtered[2]);
  mNunchukAcc = hmVector3(filtered[3], filtered[4], filtered[5]);

  uint32_t mask = 0;
  for (const ButtonSource& s : kCoreButtons)
    if (pad->wpad.buttons & s.driverBit) mask |= Bit(s.button);
  if (gEnableNunchuck && nunchuk) {
    if (pad->wpad.buttons & WPAD_BUTTON_C) mask |= Bit(BTN_C);
    if (pad->wpad.buttons & WPAD_BUTTON_Z) mask |= Bit(BTN_Z);
    const int dx = stickX - 128, dy = stickY - 128;
    // The stick counts as a button once an axis is more than 50 from centre: a raw 40 scales to 51
    // and sets the bit, a raw 39 scales to 49 and doesn't.
    if (dx > 50 || dx < -50 || dy > 50 || dy < -50) mask |= Bit(BTN_ANALOG);
  }
  // With previous bits 0110 and new bits 0011, released is 0100 and pressed is 0001.
  // mPreviousButtons may change only after both are worked out.
  mReleased = mPreviousButtons & ~mask;
  mPressed = mask & ~mPreviousButtons;
  mHeld = mask;
  mPreviousButtons = mask;

  for (int b = 0; b < NUM_CONTROLLER_BUTTONS; ++b) {
    if (mPressed & Bit(b)) {
      // The hold time restarts on a press, not on a release, so the release frame can still read
      // how long the button was down.
      mButtonHeldState[b] = 0;
      // The gap must be saved before the timer is zeroed. At 16 ms a frame, a second press ten
      // frames after the first saves 144, as the press frame itself adds nothing.
      mTimeBetweenLastTwoButtonDowns[b] = mTimeSinceLastButtonDown[b];
      mTimeSinceLastButtonDown[b] = 0;
    } else {
      if (mHeld & Bit(b)) mButtonHeldState[b] += ms;
      // A button never pressed keeps -1, so its first press can't count as
      // the second of a double press.
      if (mTimeSinceLastButtonDown[b] >= 0) mTimeSinceLastButtonDown[b] += ms;
    }
  }

  Vorn::Zemba::Input input;
  if (FillZembaInput(*pad, input)) Vorn::Zemba::Update(mPlayer, input);

  mHeldButtons = static_cast<uint16_t>(mask);
  mStick[0] = static_cast<unsigned char>(stickX);
  mStick[1] = static_cast<unsigned char>(stickY);
}

// Tests one row against this frame's masks and timers. The row's extra button conditions come
// first and can veto any event.
bool Controller::RowFires(const ControllerActionRow& row, int ms) const {
  for (int m = 0; m < 2; ++m) {
    // Button 0 in a required or forbidden slot means no condition.
    if (row.mRequired[m] != 0 && !(mHeld & Bit(row.mRequired[m]))) return false;
    if (row.mForbidden[m] != 0 && (mHeld & Bit(row.mForbidden[m]))) return false;
  }
  const int b = row.mButton;
  // This check also protects MatchActionMap, which indexes the hold times with the row's button
  // once the row has fired.
  if (b < 0 || b >= NUM_CONTROLLER_BUTTONS) return false;
  const bool held = (mHeld & Bit(b)) != 0;
  // Timers compare unsigned: a timer at -1 (never pressed) is above every limit.
  const uint32_t hold = static_cast<uint32_t>(mButtonHeldState[b]);
  // The hold time one frame ago lets a limit fire just on the frame that crosses it. At 16 ms, 992
  // to 1008 fires BUTTON_SECOND, and 1008 to 1024 doesn't.
  const uint32_t heldBefore = hold - static_cast<uint32_t>(ms);
  switch (row.mEvent) {
    case BUTTON_UP:
      return (mReleased & Bit(b)) != 0;
    case BUTTON_DOWN:
      return (mPressed & Bit(b)) != 0;
    case BUTTON_DOUBLEDOWN:
      return (mPressed & Bit(b)) != 0 &&
             static_cast<uint32_t>(mTimeBetweenLastTwoButtonDowns[b]) <
                 static_cast<uint32_t>(gControllerDoubleDownThreshhold);
    case BUTTON_PRESSED:
      return held;
    case BUTTON_SECOND:
      return held && hold >= 1000u && heldBefore < 1000u;
    // A tap is known only at release, from the hold time left by the frames before.
    case BUTTON_TAP:
      return (mReleased & Bit(b)) != 0 && hold < static_cast<uint32_t>(gTapPressThreshhold);
    case BUTTON_HOLD:
      return held && hold >= static_cast<uint32_t>(gTapPressThreshhold) &&
             heldBefore < static_cast<uint32_t>(gTapPressThreshhold);
    case BUTTON_HOLDPRESSED:
      return held && hold >= static_cast<uint32_t>(gTapHoldPressThreshhold);
    default:
      return false;
  }
}

// Runs the rows in order against the state at the start of the frame and applies at most one state
// change, after the loop. A press therefore can't also fire rows of the state it has just opened.
void Controller::MatchActionMap(int ms) {
  for (ActionEventState& e : mEventState) e = ActionEventState{};
  const EControllerState top = GetCurrentControllerState();
  EControllerState pending = top;
  for (int i = 0; i < mNumActionRows; ++i) {
    const ControllerActionRow& row = mActionRows[i];
    // A STATE_ANY row is skipped if its transition is already pending. As pending starts as the
    // current state, this includes a row leading to where the controller already is.
    const bool applies = row.mState == top || (row.mState == STATE_ANY && row.mTransition != pending);
    if (!applies || !RowFires(row, ms)) continue;
    if (row.mAction >= 0 && row.mAction < NUM_ACTION_EVENTS) {
      mEventState[row.mAction].mFired = 1;
      // The value is the button's hold time in ms, so it is 0 on the press frame. If several rows
      // fire the same action, the last one sets it.
      mEventState[row.mAction].mValue = mButtonHeldState[row.mButton];
    }
    // A later row replaces the transition chosen by an earlier one.
    if (row.mTransition != STATE_NONE) pending = row.mTransition;
    // A refused debug state sets pending back to the current state, which also drops a transition
    // chosen earlier in this frame.
    if (pending == STATE_DEBUGMENU && !(mPlayer == 0 && gEnableDebugMenu)) pending = top;
    if (pending == STATE_FREECAM && !(mPlayer == 0 && gEnableDebugCamera)) pending = top;
  }
  if (pending == top) return;
  if (pending == STATE_RETURN)
    PopState();
  else
    SetCurrentControllerState(pending);
}

void Controller::ForwardToUI() const {
  for (const UICode& c : kUICodes) {
    // The second argument is 0 for a press and 1 for a release. Player 0 is sent as 2.
    if (mPressed & Bit(c.button)) VizoQueueControllerInput(c.code, 0, mPlayer + 2);
    if (mReleased & Bit(c.button)) VizoQueueControllerInput(c.code, 1, mPlayer + 2);
  }
}
