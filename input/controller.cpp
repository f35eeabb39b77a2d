/*
 * Owns the players' controllers and the state they keep between frames: action map rows, the state
 * stack, rumble slots and the accelerometer filter. Create builds the controllers, and each one
 * loads its map through Initialize and LoadActionMap. Update then polls the pads once, before any
 * controller runs, so that all of them work from the same poll. The remaining functions convert
 * stick, direction pad and acceleration values.
 */
#include "input/controller.h"

#include <cstring>

#include "core/requirementchecks.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/csvparser.h"
#include "foundation/system/asyncfile.h"
#include "foundation/system/memalloc.h"
#include "foundation/system/printstr.h"
#include "input/controllernames.h"
#include "input/pad.h"
#include "sdk/wpad/wpad.h"

int gControllerDoubleDownThreshhold = 500;
int gTapPressThreshhold = 180;
int gTapHoldPressThreshhold = 120;
int gControllerRumbleMSPerInterval = 100;
bool gEnableDebugCamera = false;
bool gEnableDebugMenu = false;
// Follows the debug camera's switch at start-up, so it is off.
bool gEnableNunchuck = gEnableDebugCamera;

Controller* Controller::mController[Controller::kMaxPlayers] = {};

namespace {

// GetEventState returns a reference, so the answer for an out-of-range action has to be an object
// that outlives the call.
const ActionEventState kNeverFired{};

const char* const kColumns[] = {"ACTION_EVENT", "CONTROLLER_STATE", "CONTROLLER_STATE_TRANSITION",
                                "CONTROLLER_EVENT", "MOD1", "MOD2", "BUTTON"};

bool KnownColumn(const CString& name) {
  for (const char* c : kColumns)
    if (std::strcmp(name.c_str(), c) == 0) return true;
  return false;
}

}  // namespace

Controller::Controller() {
  for (EControllerState& s : mStateStack) s = STATE_COMBAT;
  for (int b = 0; b < NUM_CONTROLLER_BUTTONS; ++b) {
    mTimeSinceLastButtonDown[b] = -1;
    mTimeBetweenLastTwoButtonDowns[b] = -1;
    mButtonHeldState[b] = 0;
  }
}

void Controller::Create(ControlType type) {
  // Deletes any earlier set first; overwriting the table would leak it.
  Destroy();
  for (int p = 0; p < kMaxPlayers; ++p) {
    mController[p] = new ("Controller", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) Controller;
    // A failed allocation costs only this player: the entry stays null, Get returns null for it
    // and Update passes over it.
    if (mController[p] == nullptr) {
      PRINT_string("Controller: no memory for player %d's controller\n", p);
      continue;
    }
    mController[p]->Initialize(type, p);
  }
}

void Controller::Destroy() {
  // Taken by reference so that the null lands in the table itself. Deleting a null entry does
  // nothing, so repeated calls are harmless.
  for (Controller*& c : mController) {
    delete c;
    c = nullptr;
  }
}

Controller* Controller::Get(int player) {
  if (player < 0 || player >= kMaxPlayers) return nullptr;
  return mController[player];
}

void Controller::Update(int ms) {
  PAD_update();
  for (Controller* c : mController)
    if (c != nullptr) c->UpdateInput(ms);
}

void Controller::DisconnectAllUnusedRemotes() {
  RequirementChecks& checks = RequirementChecks::Get();
  // Starts at 1, so channel 0's remote is never dropped, registered or not.
  for (int channel = 1; channel < kMaxPlayers; ++channel)
    if (checks.IsCoreControllerConnected(channel) && !checks.IsCoreControllerRegistered(channel))
      WPADDisconnect(channel);
}

// ---- action maps ------------------------------------------------------------------

void Controller::Initialize(ControlType type, int player) {
  mPlayer = player;
  const char* name = ControlTypeFile(type);
  if (name == nullptr) {
    PRINT_string("Controller: control type %d has no action map\n", static_cast<int>(type));
  } else {
    int size = 0;
    char* text = static_cast<char*>(FILE_loadsize(name, &size, 0));
    if (text == nullptr) PRINT_string("Controller: %s could not be loaded\n", name);
    LoadActionMap(text, size, name);
    // The rows hold converted numbers and no pointers into the text, so it can go as soon as they
    // are loaded.
    if (text != nullptr) MEM_free(text);
  }
  ResetRumble();
}

int Controller::LoadActionMap(char* text, int size, const char* name) {
  if (text == nullptr || size <= 0) return 0;
  cCSVParser reader(text, size);
  // A column this table doesn't know means the file isn't what it claims to
  // be; reading it anyway would bind buttons by guesswork.
  for (int i = 0; i < reader.GetNumColumns(); ++i) {
    if (!KnownColumn(reader.GetColumnName(i))) {
      PRINT_string("Controller: %s has an unknown column \"%s\"; its rows are not loaded\n", name,
                   reader.GetColumnName(i).c_str());
      return 0;
    }
  }
  int added = 0;
  CString cell;
  while (reader.NextRecord()) {
    // Tested only after another record has been read, so a map of exactly 512 rows loads without
    // the message.
    if (mNumActionRows == kMaxActionRows) {
      PRINT_string("Controller: %s brings the action map past %d rows; the rest are left out\n", name,
                   kMaxActionRows);
      break;
    }
    ControllerActionRow& row = mActionRows[mNumActionRows];
    // After ReInitialize the slot may still hold a row of the previous map, and a blank modifier
    // cell writes nothing below, so old modifiers would survive without this.
    row = ControllerActionRow{};
    reader.GetStringField("ACTION_EVENT", cell);
    row.mAction = ActionEventFromName(cell.c_str());
    reader.GetStringField("CONTROLLER_STATE", cell);
    row.mState = ControllerStateFromName(cell.c_str());
    reader.GetStringField("CONTROLLER_STATE_TRANSITION", cell);
    row.mTransition = ControllerStateFromName(cell.c_str());
    reader.GetStringField("CONTROLLER_EVENT", cell);
    row.mEvent = ControllerEventFromName(cell.c_str());
    const char* const mods[2] = {"MOD1", "MOD2"};
    for (int m = 0; m < 2; ++m) {
      reader.GetStringField(mods[m], cell);
      const char* t = cell.c_str();
      // A blank cell keeps the row's 0, which means no condition. Otherwise a leading ~ selects
      // the forbidden list, so a ~ name in MOD2 fills mForbidden[1]; the name is looked up with
      // its tilde.
      if (t[0] == '\0') continue;
      (t[0] == '~' ? row.mForbidden[m] : row.mRequired[m]) = ControllerButtonFromName(t);
    }
    reader.GetStringField("BUTTON", cell);
    row.mButton = ControllerButtonFromName(cell.c_str());
    ++mNumActionRows;
    ++added;
  }
  return added;
}

void Controller::ReInitialize(ControlType type) {
  // Initialize appends, so without this the old map's rows would stay in force beside the new
  // ones.
  mNumActionRows = 0;
  for (int b = 0; b < NUM_CONTROLLER_BUTTONS; ++b) {
    mButtonHeldState[b] = 0;
    mTimeSinceLastButtonDown[b] = -1;
    mTimeBetweenLastTwoButtonDowns[b] = -1;
  }
  for (EControllerState& s : mStateStack) s = STATE_COMBAT;
  mStateTop = 0;
  Initialize(type, mPlayer);
}

const ActionEventState& Controller::GetEventState(int action) const {
  if (action < 0 || action >= NUM_ACTION_EVENTS) return kNeverFired;
  return mEventState[action];
}

// ---- the state stack --------------------------------------------------------------

void Controller::SetCurrentControllerState(EControllerState state) {
  // Entry 0 is the base state and isn't pushed, so 63 pushes fit and the next one is refused.
  if (mStateTop + 1 >= kStateStackSize) {
    PRINT_string("Controller: player %d's state stack is full (%d); state %d is not entered\n", mPlayer,
                 kStateStackSize, static_cast<int>(state));
    return;
  }
  mStateStack[++mStateTop] = state;
}

void Controller::PopState() {
  if (mStateTop > 0) --mStateTop;
}

// ---- rumble -----------------------------------------------------------------------

void Controller::ResetRumble() {
  StopRumble();
  mRumbleClock = 0;
}

void Controller::StartRumble(int ms, float strength) {
  for (ControllerRumbleSlot& s : mRumble) {
    if (s.mTimeLeft >= 0) continue;
    s.mStrength = strength;
    s.mTimeLeft = ms;
    return;
  }
}

void Controller::StopRumble() {
  for (ControllerRumbleSlot& s : mRumble) s.mTimeLeft = -1;
}

void Controller::UpdateRumble(int ms) {
  mRumbleClock += ms;
  // The clock restarts at 0 without carrying the excess over. With 16 ms frames and an interval of
  // 100 it runs 0, 16, up to 96, then 112 becomes 0: seven frames a cycle. At strength 0.5 the
  // motor is on for the phases 0, 0.16, 0.32 and 0.48, four frames of the seven.
  if (mRumbleClock > gControllerRumbleMSPerInterval) mRumbleClock = 0;
  bool active = false;
  float strength = 0.0f;
  for (ControllerRumbleSlot& s : mRumble) {
    // Tested before the time is taken off, so a slot still counts in the frame that uses it up: 40
    // ms at 16 ms a frame is active at 40, 24 and 8, three frames. Overlapping requests don't add
    // up; the strongest one wins.
    if (s.mTimeLeft >= 0) {
      active = true;
      if (s.mStrength > strength) strength = s.mStrength;
    }
    s.mTimeLeft -= ms;
    // Holds free slots at -1; otherwise they would go on counting down every frame.
    if (s.mTimeLeft < 0) s.mTimeLeft = -1;
  }
  // The motor is only on or off, so a strength is its duty within each
  // interval; full strength stays on through the interval's last tick too.
  const float phase = static_cast<float>(mRumbleClock) / static_cast<float>(gControllerRumbleMSPerInterval);
  const bool on = active && (strength >= 1.0f || phase < strength);
  WPADControlMotor(mPlayer, on ? WPAD_MOTOR_RUMBLE : WPAD_MOTOR_STOP);
}

// ---- stick and direction pad ------------------------------------------------------

float Controller::GetControllerAnalogScale(unsigned char value) {
  const int d = static_cast<int>(value) - 128;
  // Taking the dead zone off first makes the output start from 0 at its edge instead of jumping. A
  // byte of 200 is 72 from centre, leaving 22, or about 0.38; full scale is reached at 20 and 236,
  // short of the byte's limits.
  int m = (d < 0 ? -d : d) - 50;
  if (m < 0) m = 0;
  if (m > 58) m = 58;
  return static_cast<float>(d < 0 ? -m : m) / 58.0f;
}

float Controller::GetControllerAnalogScaleNoDeadZone(unsigned char value) {
  const int d = static_cast<int>(value) - 128;
  int m = d < 0 ? -d : d;
  if (m > 128) m = 128;
  // The byte range is lopsided around 128: 0 gives exactly -1, but 255 gives 127/128, about 0.992.
  return static_cast<float>(d < 0 ? -m : m) * (1.0f / 128.0f);
}

Controller::Point Controller::GetControllerDPadDirectionScale(unsigned short mask) {
  Point p;
  // If opposite directions are both set, left wins over right, and up over down below.
  if (mask & (1u << BTN_LEFT))
    p.x = -1.0f;
  else if (mask & (1u << BTN_RIGHT))
    p.x = 1.0f;
  if (mask & (1u << BTN_UP))
    p.y = -1.0f;
  else if (mask & (1u << BTN_DOWN))
    p.y = 1.0f;
  if (p.x != 0.0f && p.y != 0.0f) p = p * 0.707107f;
  return p;
}

int Controller::GetFilteredValue(EWiiMoteAxis axis, int raw) {
  // An unknown axis gets its sample back unfiltered, and no ring is touched.
  if (axis < 0 || axis >= NUM_WIIMOTE_AXES) return raw;
  int32_t* ring = mFilter[axis];
  // The position always points at the oldest sample, which the new one replaces. The ring starts
  // as zeros and the sum is divided by six from the first call, so a steady 60 reads 10, 20, 30
  // and so on, reaching 60 at the sixth sample.
  ring[mFilterPos[axis]] = raw;
  mFilterPos[axis] = (mFilterPos[axis] + 1) % kFilterSamples;
  int sum = 0;
  for (int i = 0; i < kFilterSamples; ++i) sum += ring[i];
  return sum / kFilterSamples;
}
