// The game's four controllers, one per player (player index and remote channel
// are the same number). Each frame they turn their channel's pad record into a
// button mask, per-button timers, a Nunchuk stick and filtered accelerations,
// feed their channel of the gesture recogniser, and match the buttons against
// the action map of the current control type: that yields this frame's action
// events and moves the controller along its stack of controller states. Game
// code asks for action events, never for raw buttons; it pushes and pops
// states to switch between action sets.
#pragma once

#include <cstdint>

#include "foundation/math/mat4math.h"
#include "input/controllerenums.h"
#include "input/gestures/zembamath.h"

class Camera;
namespace VornGL {
class ViewPort;
}

// One action's state this frame: whether a row of it fired, and the hold time
// in ms of that row's button.
struct ActionEventState {
  uint8_t mFired = 0;
  int32_t mValue = 0;
};

// One row of an action map, with every name converted.
struct ControllerActionRow {
  EActionEvent mAction = EVENT_NONE;
  EControllerState mState = STATE_NONE;
  EControllerState mTransition = STATE_NONE;
  EControllerEvent mEvent = BUTTON_EVENT_NONE;
  int mRequired[2] = {0, 0};   // buttons that must be held (0: none)
  int mForbidden[2] = {0, 0};  // buttons that must not be held (0: none)
  int mButton = 0;
};

struct ControllerRumbleSlot {
  float mStrength = 0.0f;  // 0..1, the motor's duty within each interval
  int32_t mTimeLeft = -1;  // ms; -1 free
};

class Controller {
 public:
  using Point = Vorn::Zemba::Math::Coordinate2<float>;

  static constexpr int kMaxPlayers = 4;
  static constexpr int kMaxActionRows = 512;
  static constexpr int kStateStackSize = 64;
  static constexpr int kRumbleSlots = 32;
  static constexpr int kFilterSamples = 6;
  static constexpr float CONTROLLER_OFFSCREEN_X = -100.0f;
  static constexpr float CONTROLLER_OFFSCREEN_Y = -100.0f;

  // A controller of player 0 with an empty action map; Create makes the four.
  Controller();

  // Makes the four controllers (pool 0) and loads the type's action map into
  // each. A second call replaces the controllers.
  static void Create(ControlType type);
  static void Destroy();
  // The controller of player 0-3; null for any other player or before Create.
  static Controller* Get(int player);
  // The frame's entry: one pad poll, then every controller's input in order.
  static void Update(int ms);
  // Drops the remotes of channels 1-3 that are connected but in no player's use.
  static void DisconnectAllUnusedRemotes();

  // A stick byte (centre 128) to -1..1: a dead zone of 50, full scale 58 beyond.
  static float GetControllerAnalogScale(unsigned char value);
  static float GetControllerAnalogScaleNoDeadZone(unsigned char value);
  // The direction pad of a button mask as x (-1 left, +1 right) and y (-1 up,
  // +1 down); a diagonal has length 1.
  static Point GetControllerDPadDirectionScale(unsigned short mask);

  // Appends the rows of the type's action map and frees the rumble slots.
  void Initialize(ControlType type, int player);
  // Appends the rows of an action-map text (name is for messages); returns how
  // many. A table with a column the map doesn't have is refused whole, and rows
  // past the 512th are left out, each with a message.
  int LoadActionMap(char* text, int size, const char* name);
  // Another action map: rows, hold times, press timers and the state stack start
  // over; event states, the filter and the stick stay.
  void ReInitialize(ControlType type);
  // One frame of this controller: pad, action map, rumble, UI forwarding.
  void UpdateInput(int ms);

  // Out-of-range actions read as never fired.
  const ActionEventState& GetEventState(int action) const;
  EControllerState GetCurrentControllerState() const { return mStateStack[mStateTop]; }
  // Pushes a state. A full stack refuses the push with a message.
  void SetCurrentControllerState(EControllerState state);
  // Pops one state, never the first entry.
  void PopState();
  int GetStateDepth() const { return mStateTop + 1; }

  // The request goes into the first free slot; with all busy it is dropped.
  void StartRumble(int ms, float strength);
  void StopRumble();

  void EnableFrontEndInput(bool on) { mFrontEndInput = on; }
  bool IsFrontEndInputEnabled() const { return mFrontEndInput; }
  // This frame's newly pressed buttons, 1 << EControllerButton.
  uint32_t GetPressedButtons() const { return mPressed; }

  const hmVector3& GetCoreAccelerometers() const { return mCoreAcc; }
  const hmVector3& GetLastCoreAccelerometers() const { return mLastCoreAcc; }
  const hmVector3& GetNunchukAccelerometers() const { return mNunchukAcc; }
  // Stores the sample and returns the truncated mean of the axis's last six.
  int GetFilteredValue(EWiiMoteAxis axis, int raw);

  // The newest recogniser record's roll-corrected pointer, -0.5..0.5 each;
  // (-1, -1) without a record or a sensor pair seen this frame.
  Point GetDPDMousePointRotationallyCorrected() const;
  // The same in the 854 by 480 design frame: (-1, -1) without a record, the
  // off-screen point without a seen pair.
  Point GetDPDMousePointInScreenCoordsRotationallyCorrected() const;
  // Radians; 0 without a record.
  float GetMouseRotation() const;
  // A point on the pointer's ray from the camera, in viewport-pixel scale; false
  // without a viewport, camera, output or pointer.
  bool GetWorldVectorFromDPDRotationallyCorrected(VornGL::ViewPort* viewport, Camera* camera, int,
                                                  hmVector3* out) const;

  int GetPlayer() const { return mPlayer; }
  int GetActionRowCount() const { return mNumActionRows; }
  const ControllerActionRow& GetActionRow(int i) const { return mActionRows[i]; }

  // Read directly by game code.
  uint16_t mHeldButtons = 0;  // the button mask, 1 << EControllerButton
  unsigned char mStick[2] = {128, 128};  // x grows to the right, y downwards
  bool mCursorVisible = false;  // the front end keeps the UI cursor's visibility here
  int mUpdates = 0;             // frames this controller has run
  int mLastUpdateMs = -1;       // the frame time of the last one

 private:
  static Controller* mController[kMaxPlayers];

  void GetInput(int ms);
  void MatchActionMap(int ms);
  bool RowFires(const ControllerActionRow& row, int ms) const;
  void UpdateRumble(int ms);
  void ForwardToUI() const;
  void ResetRumble();

  hmVector3 mLastCoreAcc{0.0f, 0.0f, 0.0f};
  hmVector3 mLastNunchukAcc{0.0f, 0.0f, 0.0f};
  hmVector3 mCoreAcc{0.0f, 0.0f, 0.0f};
  hmVector3 mNunchukAcc{0.0f, 0.0f, 0.0f};
  ControllerRumbleSlot mRumble[kRumbleSlots];
  int32_t mRumbleClock = 0;
  EControllerState mStateStack[kStateStackSize];
  int mStateTop = 0;
  int mPlayer = 0;
  int32_t mTimeSinceLastButtonDown[NUM_CONTROLLER_BUTTONS];
  int32_t mTimeBetweenLastTwoButtonDowns[NUM_CONTROLLER_BUTTONS];
  int32_t mButtonHeldState[NUM_CONTROLLER_BUTTONS];
  uint32_t mPreviousButtons = 0;
  uint32_t mReleased = 0, mPressed = 0, mHeld = 0;  // this frame's masks
  ActionEventState mEventState[NUM_ACTION_EVENTS];
  ControllerActionRow mActionRows[kMaxActionRows];
  int mNumActionRows = 0;
  int32_t mFilter[NUM_WIIMOTE_AXES][kFilterSamples] = {};
  int mFilterPos[NUM_WIIMOTE_AXES] = {};
  bool mFrontEndInput = true;
};

// Tunables and build switches.
extern int gControllerDoubleDownThreshhold;
extern int gTapPressThreshhold;
extern int gTapHoldPressThreshhold;
extern int gControllerRumbleMSPerInterval;
extern bool gEnableNunchuck;
extern bool gEnableDebugMenu;
extern bool gEnableDebugCamera;
