/*
 * Turns keyboard, mouse and game controllers into one frame of remote readings per sampling step.
 * A table of actions, loaded from settings or built-in defaults, links physical inputs to what a
 * remote can do. The event listener gathers short-lived events in a shared latch under a mutex;
 * each step empties the latch, adds the devices' current state, and updates every player's
 * toggles, roll, pointer and motion. The source can be had only once the window is open, while the
 * bindings can be checked without one.
 */
#include "sdk/host/input/sdlinput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/host/input/motion.h"
#include "sdk/host/options/options.h"
#include "sdk/wpad/wpad.h"

#if __has_include("sdk/host/window/window.h")
#include "sdk/host/window/window.h"
#define BRISKO_HOST_WINDOW 1
#else
#define BRISKO_HOST_WINDOW 0
#endif

namespace {

// The order matters: values index the mapping arrays, those before kStickUp are plain buttons, and
// kSwing to kThrust run in the same order as HostTrace. The names from HostInputActionName must
// follow it too.
enum Action {
  kA, kB, kOne, kTwo, kPlus, kMinus, kHome, kUp, kDown, kLeft, kRight, kC, kZ,
  kStickUp, kStickDown, kStickLeft, kStickRight,
  kSwing, kShake, kTilt, kThrust, kRollLeft, kRollRight, kNunchuk, kConnect,
};

// Catches an action added without a name, or the reverse, but compares only the count, not the
// order.
static_assert(kConnect + 1 == kHostInputActions, "one action name for every action");

// Indexed by Action, so the rows must keep the enum's order; kStickUp is the first action without
// a button bit and so gives the size, 13.
constexpr uint16_t kActionButton[kStickUp] = {
    WPAD_BUTTON_A,    WPAD_BUTTON_B,  WPAD_BUTTON_1,  WPAD_BUTTON_2,    WPAD_BUTTON_PLUS,
    WPAD_BUTTON_MINUS, WPAD_BUTTON_HOME, WPAD_BUTTON_UP, WPAD_BUTTON_DOWN, WPAD_BUTTON_LEFT,
    WPAD_BUTTON_RIGHT, WPAD_BUTTON_C,  WPAD_BUTTON_Z};

// Bindings used when a setting is absent. Each column is a comma-separated list and an empty one
// binds nothing.
struct Defaults { Action action; const char* keys; const char* mouse; const char* pad; };
const Defaults kDefaults[] = {
    {kA, "Space,Return", "left", "a"},
    {kB, "Left Shift,Right Shift", "right", "b"},
    {kOne, "1", "", "x"},
    {kTwo, "2", "", "y"},
    {kPlus, "=,Keypad +", "", "start"},
    {kMinus, "-,Keypad -", "", "back"},
    {kHome, "H,Home", "", "guide"},
    {kUp, "Up", "", "dpup"},
    {kDown, "Down", "", "dpdown"},
    {kLeft, "Left", "", "dpleft"},
    {kRight, "Right", "", "dpright"},
    {kC, "C", "", "leftshoulder"},
    {kZ, "Z", "", "lefttrigger"},
    {kStickUp, "W", "", ""},
    {kStickDown, "S", "", ""},
    {kStickLeft, "A", "", ""},
    {kStickRight, "D", "", ""},
    {kSwing, "Q", "middle", "rightshoulder"},
    {kShake, "E", "", "righttrigger"},
    {kTilt, "T", "", ""},
    {kThrust, "R", "", "rightstick"},
    {kRollLeft, "[", "", ""},
    {kRollRight, "]", "", ""},
    {kNunchuk, "N", "", "leftstick"},
    {kConnect, "F1", "", ""},
};

// Pad bindings: a controller button, or one of the two triggers.
constexpr int kPadLeftTrigger = SDL_CONTROLLER_BUTTON_MAX;
// Both triggers are axes in SDL, so they get numbers just past the real buttons; one list of ints
// can then hold either kind, and PadInput tells them apart.
constexpr int kPadRightTrigger = SDL_CONTROLLER_BUTTON_MAX + 1;
constexpr int kPadInputs = SDL_CONTROLLER_BUTTON_MAX + 2;

// For each action, every input that sets it off; an action is on when at least one of them is.
struct Mapping {
  std::vector<SDL_Scancode> keys[kHostInputActions];
  std::vector<int> mouse[kHostInputActions];  // SDL_BUTTON_* numbers
  std::vector<int> pad[kHostInputActions];
  bool nunchuk = false;
};

// Splits at commas and trims blanks and tabs around each item, dropping empty ones: "Left Shift,
// Q," gives "Left Shift" and "Q". Inner spaces stay, as key names need them. The terminating zero
// is handled like a comma so the last item is stored too.
std::vector<std::string> SplitList(const char* text) {
  std::vector<std::string> out;
  std::string item;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == '\0') {
      const size_t a = item.find_first_not_of(" \t");
      const size_t b = item.find_last_not_of(" \t");
      if (a != std::string::npos) out.push_back(item.substr(a, b - a + 1));
      item.clear();
      if (*p == '\0') break;
    } else {
      item += *p;
    }
  }
  return out;
}

// Bindings are read twice: once at start-up to warn, headless or not, and again
// by the back end, quietly.
void LoadMapping(Mapping& m, bool warn) {
  auto Warn = [warn](const std::string& key, const std::string& value) {
    // The substr drops the leading "input.", so a bad key for an action is reported under "key."
    // and its name. Every key passed here must start with those six characters.
    if (warn) HostSettingWarn(key.c_str(), "unknown name \"" + value + "\" in " + key.substr(6) + ", ignored");
  };
  for (const Defaults& d : kDefaults) {
    const char* name = HostInputActionName(d.action);
    const std::string keyKey = std::string("input.key.") + name;
    const std::string mouseKey = std::string("input.mouse.") + name;
    const std::string padKey = std::string("input.pad.") + name;
    const char* keys = HostSettingValue(keyKey.c_str());
    const char* mouse = HostSettingValue(mouseKey.c_str());
    const char* pad = HostSettingValue(padKey.c_str());
    // A setting replaces the whole default list rather than adding to it, so a list with no items
    // leaves the action unbound.
    for (const std::string& k : SplitList(keys ? keys : d.keys)) {
      const SDL_Keycode code = SDL_GetKeyFromName(k.c_str());
      SDL_Scancode sc = code == SDLK_UNKNOWN ? SDL_SCANCODE_UNKNOWN : SDL_GetScancodeFromKey(code);
      // Before SDL starts, keys are known by their scancode names only.
      if (sc == SDL_SCANCODE_UNKNOWN) sc = SDL_GetScancodeFromName(k.c_str());
      if (sc == SDL_SCANCODE_UNKNOWN) Warn(keyKey, k);
      else m.keys[d.action].push_back(sc);
    }
    for (const std::string& b : SplitList(mouse ? mouse : d.mouse)) {
      static const struct { const char* name; int button; } kMouse[] = {
          {"left", SDL_BUTTON_LEFT}, {"middle", SDL_BUTTON_MIDDLE}, {"right", SDL_BUTTON_RIGHT},
          {"x1", SDL_BUTTON_X1}, {"x2", SDL_BUTTON_X2}};
      int button = 0;
      for (const auto& mb : kMouse) {
        if (b == mb.name) button = mb.button;
      }
      // SDL numbers mouse buttons from 1, so 0 can stand for a name that was not found.
      if (button == 0) Warn(mouseKey, b);
      else m.mouse[d.action].push_back(button);
    }
    for (const std::string& b : SplitList(pad ? pad : d.pad)) {
      // SDL returns -1 for a name it doesn't know as a button, which includes the triggers; the
      // next two lines must therefore run before the test for a negative number.
      int input = SDL_GameControllerGetButtonFromString(b.c_str());
      if (b == "lefttrigger") input = kPadLeftTrigger;
      if (b == "righttrigger") input = kPadRightTrigger;
      if (input < 0) Warn(padKey, b);
      else m.pad[d.action].push_back(input);
    }
  }
  const char* nunchuk = HostSettingValue("input.nunchuk");
  m.nunchuk = false;
  if (nunchuk != nullptr) HostParseSwitch(nunchuk, m.nunchuk);
}

// What the event listener saw since the last step: presses that were released
// again before the step still count once, and the wheel adds up.
struct Latched {
  // Guards all the fields below, which the listener fills and Next empties.
  std::mutex mutex;
  std::vector<SDL_Scancode> keys;
  uint32_t mouseButtons = 0;  // SDL_BUTTON masks
  int wheel = 0;
  // Starts true so that the first step scans for controllers that were plugged in before any event
  // arrived.
  bool devicesChanged = true;
};

// State carried from step to step for one remote. The pad handle is owned here: ScanPads opens it
// and closes it once the controller is gone.
struct Player {
  SDL_GameController* pad = nullptr;
  bool connected = false;
  bool nunchuk = false;
  bool down[kHostInputActions] = {};  // previous step, for the toggles' edges
  HostTrace trace = HostTrace::None;
  int64_t traceStart = 0;
  float roll = 0.0f;
  float distance = kHostPointerDefaultDistance;
  float cursor[2] = {0.5f, 0.5f};  // for players aiming with a stick
};

class SdlInput : public HostInputSource {
 public:
  SdlInput() {
    LoadMapping(mapping_, false);
    for (Player& p : players_) p.nunchuk = mapping_.nunchuk;
    players_[0].connected = true;
    padsReady_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) == 0;
  }

  // Static because it touches only the latch, so it can be registered as a plain function pointer.
  static void OnEvent(const void* event);
  void Next(HostInputFrame& frame) override;

 private:
  void ScanPads();
  bool PadInput(SDL_GameController* pad, int input) const;

  Mapping mapping_;
  Player players_[kHostRemotes];
  bool padsReady_ = false;
};

Latched gLatched;

void SdlInput::OnEvent(const void* data) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(data);
  std::lock_guard<std::mutex> lock(gLatched.mutex);
  switch (e.type) {
    case SDL_KEYDOWN:
      // A held key already shows in the keyboard state Next reads, so repeats are not latched.
      if (!e.key.repeat) gLatched.keys.push_back(e.key.keysym.scancode);
      break;
    case SDL_MOUSEBUTTONDOWN:
      gLatched.mouseButtons |= SDL_BUTTON(e.button.button);
      break;
    case SDL_MOUSEWHEEL:
      // A flipped wheel reports its amount with the opposite sign; undoing that keeps one
      // direction for all mice.
      gLatched.wheel += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      gLatched.devicesChanged = true;
      break;
    default:
      break;
  }
}

// Detached controllers are closed first, so their places are free for new ones in the same pass.
// Each unopened controller then goes to the lowest player without one, starting with player 0, who
// can use it beside the keyboard.
void SdlInput::ScanPads() {
  for (Player& p : players_) {
    if (p.pad != nullptr && !SDL_GameControllerGetAttached(p.pad)) {
      SDL_GameControllerClose(p.pad);
      p.pad = nullptr;
    }
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    bool open = false;
    for (const Player& p : players_) {
      // Compares instance ids because the device index i shifts when controllers come and go,
      // while the id stays with a controller as long as it is attached.
      open = open || (p.pad != nullptr &&
                      SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p.pad)) == id);
    }
    if (open) continue;
    for (Player& p : players_) {
      if (p.pad != nullptr) continue;
      p.pad = SDL_GameControllerOpen(i);
      if (p.pad != nullptr && SDL_GameControllerHasSensor(p.pad, SDL_SENSOR_ACCEL)) {
        SDL_GameControllerSetSensorEnabled(p.pad, SDL_SENSOR_ACCEL, SDL_TRUE);
      }
      // One controller fills one place only; without the break it would be given to every free
      // player.
      break;
    }
  }
  // Players 1 to 3 exist while their controller does; player 0 is the keyboard.
  for (int i = 1; i < kHostRemotes; ++i) players_[i].connected = players_[i].pad != nullptr;
}

bool SdlInput::PadInput(SDL_GameController* pad, int input) const {
  if (pad == nullptr) return false;
  if (input == kPadLeftTrigger) {
    // Trigger axes run from 0 to 32767, so a trigger counts as pressed from about half way.
    return SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 16000;
  }
  if (input == kPadRightTrigger) {
    return SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 16000;
  }
  return SDL_GameControllerGetButton(pad, SDL_GameControllerButton(input)) != 0;
}

// The Nunchuk's stick reaches about 100 from the centre at full throw.
constexpr int kStickThrow = 100;
// Scales in int, since 32767 * 100 doesn't fit in 16 bits. 32767 gives 100, 16384 gives 50, and
// values under 328 are cut to 0.
int StickByte(Sint16 v) { return int(v) * kStickThrow / 32767; }

// Builds the readings of all remotes for frame.step. The latch is emptied once, before the loop,
// and the other fields are filled for disconnected remotes as well.
void SdlInput::Next(HostInputFrame& frame) {
  std::vector<SDL_Scancode> tapped;
  uint32_t clicked = 0;
  int wheel = 0;
  bool rescan = false;
  {
    // Takes and clears everything under one lock, so no event is lost or counted twice, and
    // releases it before the slower device calls.
    std::lock_guard<std::mutex> lock(gLatched.mutex);
    tapped.swap(gLatched.keys);
    clicked = gLatched.mouseButtons;
    gLatched.mouseButtons = 0;
    wheel = gLatched.wheel;
    gLatched.wheel = 0;
    rescan = gLatched.devicesChanged;
    gLatched.devicesChanged = false;
  }
  if (padsReady_ && rescan) ScanPads();

  const Uint8* keyboard = SDL_GetKeyboardState(nullptr);
  int mx = 0, my = 0;
  // Latched clicks use the same bit masks as SDL's held buttons, so a click shorter than a step is
  // simply merged in.
  const uint32_t mouseHeld = SDL_GetMouseState(&mx, &my) | clicked;
  SDL_Window* focus = SDL_GetMouseFocus();
  const bool wide = HostGetOptions().aspect == HostAspect::Wide16x9;

  for (int c = 0; c < kHostRemotes; ++c) {
    Player& p = players_[c];
    bool now[kHostInputActions] = {};
    for (int a = 0; a < kHostInputActions; ++a) {
      if (c == 0) {
        for (SDL_Scancode sc : mapping_.keys[a]) {
          now[a] = now[a] || keyboard[sc] != 0 ||
                   std::find(tapped.begin(), tapped.end(), sc) != tapped.end();
        }
        for (int b : mapping_.mouse[a]) now[a] = now[a] || (mouseHeld & SDL_BUTTON(b)) != 0;
      }
      for (int in : mapping_.pad[a]) now[a] = now[a] || PadInput(p.pad, in);
    }
    // True only in the step where an action goes from off to on, so holding a key doesn't flip a
    // toggle again or restart a trace. It needs p.down from the previous step, which is why the
    // copy into p.down comes after the last use.
    auto pressed = [&](int a) { return now[a] && !p.down[a]; };
    // For players 1 to 3 this toggle lasts until the next scan, which sets their state from the
    // controller again.
    if (pressed(kConnect)) p.connected = !p.connected;
    if (pressed(kNunchuk)) p.nunchuk = !p.nunchuk;
    for (int a = kSwing; a <= kThrust; ++a) {
      if (pressed(a)) {
        // Maps by position: kTilt is 2 after kSwing, and Swing is 1, giving 3, which is
        // HostTrace::Tilt. A new press replaces a running trace and starts from sample 0 in this
        // same step.
        p.trace = HostTrace(int(HostTrace::Swing) + (a - kSwing));
        p.traceStart = frame.step;
      }
    }
    std::copy(now, now + kHostInputActions, p.down);

    HostRemoteState& r = frame.remote[c];
    r.connected = p.connected;
    r.ext = p.nunchuk ? kHostDevNunchuk : kHostDevCore;
    r.buttons = 0;
    for (int a = 0; a < kStickUp; ++a) {
      if (now[a]) r.buttons |= kActionButton[a];
    }

    // Nunchuk stick: the keys give full throws, a controller's left stick its
    // own position (y up, as the Nunchuk reports it).
    int sx = (now[kStickRight] ? kStickThrow : 0) - (now[kStickLeft] ? kStickThrow : 0);
    int sy = (now[kStickUp] ? kStickThrow : 0) - (now[kStickDown] ? kStickThrow : 0);
    if (p.pad != nullptr) {
      const int px = StickByte(SDL_GameControllerGetAxis(p.pad, SDL_CONTROLLER_AXIS_LEFTX));
      const int py = -StickByte(SDL_GameControllerGetAxis(p.pad, SDL_CONTROLLER_AXIS_LEFTY));
      // Each axis takes whichever source is pushed further, so a resting stick doesn't cancel a
      // held key. Opposite keys cancel to 0.
      if (std::abs(px) > std::abs(sx)) sx = px;
      if (std::abs(py) > std::abs(sy)) sy = py;
    }
    r.stick[0] = int8_t(std::clamp(sx, -128, 127));
    r.stick[1] = int8_t(std::clamp(sy, -128, 127));

    // Roll eases toward the held direction and back to level.
    const float target = now[kRollLeft] ? -1.0472f : now[kRollRight] ? 1.0472f : 0.0f;
    // Moves at most 0.1 radians a step and stops exactly on the target, so a full 60-degree roll
    // takes 11 steps from level. Left wins if both directions are held.
    if (p.roll < target) p.roll = std::min(target, p.roll + 0.1f);
    else if (p.roll > target) p.roll = std::max(target, p.roll - 0.1f);

    // Pointer.
    bool visible = false;
    float ax = p.cursor[0], ay = p.cursor[1];
    if (c == 0 && focus != nullptr) {
      int w = 0, h = 0;
      SDL_GetWindowSize(focus, &w, &h);
      if (w > 0 && h > 0) {
        // Dividing by the window's size gives the 0..1 fractions HostPointerObjects expects: x 320
        // in a window 640 wide is 0.5.
        ax = float(mx) / float(w);
        ay = float(my) / float(h);
        visible = ax >= 0.0f && ax <= 1.0f && ay >= 0.0f && ay <= 1.0f;
      }
      if (wheel != 0) {
        // Scrolling up brings the remote closer: three notches from 2.0 give 1.7. Wheel movement
        // is dropped when no window has the mouse, because the latch is already cleared.
        p.distance = std::clamp(p.distance - 0.1f * float(wheel), kHostPointerMinDistance,
                                kHostPointerMaxDistance);
      }
    }
    // The right stick aims only when the mouse doesn't, so player 0 can switch by moving the mouse
    // out of the window. The stick moves the cursor rather than setting it: past a dead zone of
    // 0.2, full throw adds 0.02 a step, 25 steps from centre to edge.
    if (!visible && p.pad != nullptr) {
      const float rx = SDL_GameControllerGetAxis(p.pad, SDL_CONTROLLER_AXIS_RIGHTX) / 32767.0f;
      const float ry = SDL_GameControllerGetAxis(p.pad, SDL_CONTROLLER_AXIS_RIGHTY) / 32767.0f;
      if (std::fabs(rx) > 0.2f) p.cursor[0] = std::clamp(p.cursor[0] + rx * 0.02f, 0.0f, 1.0f);
      if (std::fabs(ry) > 0.2f) p.cursor[1] = std::clamp(p.cursor[1] + ry * 0.02f, 0.0f, 1.0f);
      ax = p.cursor[0];
      ay = p.cursor[1];
      visible = true;
    }
    if (visible) HostPointerObjects(ax, ay, p.distance, p.roll, wide, r.ir);
    else for (HostPointerObject& o : r.ir) o = HostPointerObject{};

    // Motion: a trace while one runs, else the controller's accelerometer, else
    // a remote held level at the current roll.
    int16_t acc[3];
    // Written first as the fallback; the sensor, then the trace, overwrites it only when it has a
    // reading.
    HostRollToAcc(p.roll, acc);
    float sensor[3];
    if (p.pad != nullptr && SDL_GameControllerHasSensor(p.pad, SDL_SENSOR_ACCEL) &&
        SDL_GameControllerGetSensorData(p.pad, SDL_SENSOR_ACCEL, sensor, 3) == 0) {
      const float k = float(kHostAccOneG) / SDL_STANDARD_GRAVITY;
      // Converts m/s² to the remote's units and swaps axes: SDL's y points up from a controller
      // lying flat, where the remote has z, and SDL's z points toward the player, the reverse of
      // the remote's y. At rest, y 9.80665 becomes kHostAccOneG in z.
      const float v[3] = {sensor[0] * k, -sensor[2] * k, sensor[1] * k};
      for (int i = 0; i < 3; ++i) {
        acc[i] = int16_t(std::clamp<long>(std::lround(v[i]), kHostAccMin, kHostAccMax));
      }
    }
    // HostTraceSample leaves acc alone when the trace is over, so the step that ends it already
    // reports the sensor or the roll.
    if (p.trace != HostTrace::None &&
        !HostTraceSample(p.trace, int(frame.step - p.traceStart), acc)) {
      p.trace = HostTrace::None;
    }
    std::copy(acc, acc + 3, r.acc);
    // The Nunchuk is held still, upright.
    r.nunAcc[0] = 0;
    r.nunAcc[1] = 0;
    r.nunAcc[2] = int16_t(kHostAccOneG);

    if (p.pad != nullptr) {
      const float duty = HostInputMotorDuty(c);
      const Uint16 strength = Uint16(std::lround(duty * 65535.0f));
      // Each call lasts 120 ms and is renewed every step, so the motor runs on smoothly but stops
      // by itself if steps stop coming. A duty of 0 ends it at once.
      SDL_GameControllerRumble(p.pad, strength, strength, 120);
    }
  }
}

}  // namespace

// Loads a mapping only for its warnings and throws it away; the input source loads its own.
void HostInputCheckBindings() {
  Mapping m;
  LoadMapping(m, true);
}

// Returns null until the window is open, so a caller may ask again later. The source is then
// created once, its listener registered once, and the same object returned from then on; callers
// must not delete it.
HostInputSource* HostSdlInputSource() {
#if BRISKO_HOST_WINDOW
  static SdlInput* input = nullptr;
  if (input == nullptr) {
    if (!HostWindowIsOpen()) return nullptr;
    input = new SdlInput;
    HostWindowAddEventListener(&SdlInput::OnEvent);
  }
  return input;
#else
  (void)&SdlInput::OnEvent;
  return nullptr;
#endif
}
