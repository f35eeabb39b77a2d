/*
 * Samples the controllers on demand and keeps the newest frame for the drivers. HostInputPoll
 * starts a step when the retrace number has changed, HostInputStepNow without asking the clock;
 * Step then copies the last frame, lets the chosen source alter it, records it and calls the
 * listeners. The step and motor functions share one State, which they change with interrupts
 * disabled. The motor functions keep a short history of switches from which a rumble strength is
 * worked out.
 */
#include "sdk/host/input/hostinput.h"

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <vector>

#include "sdk/host/input/inputscript.h"
#include "sdk/host/input/motion.h"
#include "sdk/host/input/sdlinput.h"
#include "sdk/host/options/framecount.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"

namespace {

// Without a script or a window: one remote on channel 0, held level and aimed
// at the middle of the screen, so a headless run has a player.
class IdleSource : public HostInputSource {
 public:
  void Next(HostInputFrame& frame) override {
    // The frame carries its values over from step to step, so setting them once at step 0 is
    // enough.
    if (frame.step != 0) return;
    HostRemoteState& r = frame.remote[0];
    r.connected = true;
    HostPointerObjects(0.5f, 0.5f, kHostPointerDefaultDistance, 0.0f,
                       HostGetOptions().aspect == HostAspect::Wide16x9, r.ir);
  }
};

// Motor transitions of the last moments, for the duty the host rumbles at.
struct MotorTrace {
  static constexpr int kCapacity = 64;
  OSTime time[kCapacity] = {};
  bool on[kCapacity] = {};
  int count = 0;
  bool current = false;
};
constexpr OSTime kDutyWindow = OSMillisecondsToTicks(100);

struct State {
  HostInputFrame frame;
  bool initialised = false;
  bool stepping = false;
  int64_t lastRetrace = INT64_MIN;
  HostInputSource* testSource = nullptr;
  std::unique_ptr<HostInputScript> script;  // from --input
  std::unique_ptr<HostInputSource> idle;
  HostInputSource* sdl = nullptr;
  HostInputRecorder recorder;
  std::vector<HostInputStepListener> listeners;
  MotorTrace motor[kHostRemotes];
};

State& S() {
  static State* state = new State;  // lives to the end: exit paths may still poll
  return *state;
}

// Asked anew at each step, so a test's source takes over at the next one. When a window is wanted
// but there is no SDL source, the idle remote is used and SDL is asked again next step.
HostInputSource* ChooseSource(State& s) {
  if (s.testSource != nullptr) return s.testSource;
  if (s.script) return s.script.get();
  const HostOptions& options = HostGetOptions();
  if (!options.headless) {
    if (s.sdl == nullptr) s.sdl = HostSdlInputSource();
    if (s.sdl != nullptr) return s.sdl;
  }
  if (!s.idle) s.idle = std::make_unique<IdleSource>();
  return s.idle.get();
}

void Step(State& s) {
  // Set before anything is called, so a poll made from inside a step can't start another: the
  // source would get the previous frame, a listener the new one.
  s.stepping = true;
  HostInputInit();
  HostInputFrame next = s.frame;
  next.step = s.frame.step + 1;
  ChooseSource(s)->Next(next);
  for (HostRemoteState& r : next.remote) {
    // What is plugged into a remote that isn't there can't be seen; keep frames
    // canonical so a recording replays to the same frames.
    if (!r.connected) r.ext = kHostDevCore;
  }
  s.frame = next;
  s.recorder.Write(s.frame);
  // A replay ends with its recording, unless --frames asks for a length of its own.
  if (s.script && s.testSource == nullptr && s.script->Ended() && HostGetOptions().frames < 0) {
    HostFrameRequestStop();
  }
  for (HostInputStepListener listener : s.listeners) listener(s.frame);
  s.stepping = false;
}

// At any end of the run (the last frame, a quit, Ctrl+C), the recording gets its
// end line.
void MarkFrameEnd(int64_t) {
  const BOOL level = OSDisableInterrupts();
  S().recorder.MarkFrameEnd();
  OSRestoreInterrupts(level);
}

void FinishRecording() {
  const BOOL level = OSDisableInterrupts();
  S().recorder.Finish();
  OSRestoreInterrupts(level);
}

}  // namespace

void HostInputInit() {
  State& s = S();
  if (s.initialised) return;
  s.initialised = true;
  // Static rather than in State: HostInputReset clears initialised, yet the bindings are checked
  // once per process.
  static bool bindingsChecked = false;
  if (!bindingsChecked) {
    bindingsChecked = true;
    HostInputCheckBindings();
    HostSettingsFlushWarnings();
  }
  const HostOptions& options = HostGetOptions();
  if (!options.inputScript.empty() && s.testSource == nullptr) {
    auto script = std::make_unique<HostInputScript>();
    int line = 0;
    std::string error;
    if (!script->Load(options.inputScript.c_str(), &line, &error)) {
      if (line > 0) {
        std::fprintf(stderr, "brisko: input script %s:%d: %s\n", options.inputScript.c_str(),
                     line, error.c_str());
      } else {
        std::fprintf(stderr, "brisko: input script: %s\n", error.c_str());
      }
      std::fflush(stderr);
      std::exit(kHostExitUsage);
    }
    s.script = std::move(script);
  }
  if (!options.recordScript.empty() && !s.recorder.IsOpen()) {
    if (!s.recorder.Open(options.recordScript.c_str())) {
      std::fprintf(stderr, "brisko: cannot write the input script \"%s\": %s\n", options.recordScript.c_str(),
                   std::strerror(errno));
      std::fflush(stderr);
      std::exit(kHostExitUsage);
    }
    // The hooks outlive a HostInputReset, so a second HostInputInit must not register them again.
    // With the recorder closed they do nothing.
    static bool finishRegistered = false;
    if (!finishRegistered) {
      finishRegistered = true;
      OSHostAtExit(&FinishRecording);
      HostFrameAddListener(&MarkFrameEnd);
    }
  }
}

const HostInputFrame& HostInputPoll() {
  State& s = S();
  // Only the game's thread samples (the host's window state is its own); another
  // thread sees the newest frame.
  if (!OSHostIsMainThread()) return s.frame;
  const BOOL level = OSDisableInterrupts();
  if (!s.stepping) {
    // Whole division numbers the retraces: with 1000 ticks to one, times 2000 to 2999 are all
    // retrace 2. The test is for a different number, not a larger one, so a clock set back samples
    // too.
    const int64_t retrace = OSGetTime() / kOSHostRetraceTicks;
    if (retrace != s.lastRetrace) {
      s.lastRetrace = retrace;
      Step(s);
    }
  }
  OSRestoreInterrupts(level);
  return s.frame;
}

const HostInputFrame& HostInputCurrent() { return S().frame; }

const HostInputFrame& HostInputStepNow() {
  State& s = S();
  const BOOL level = OSDisableInterrupts();
  if (!s.stepping) {
    // Noted so that a HostInputPoll in the same retrace adds no second step.
    s.lastRetrace = OSGetTime() / kOSHostRetraceTicks;
    Step(s);
  }
  OSRestoreInterrupts(level);
  return s.frame;
}

void HostInputAddStepListener(HostInputStepListener listener) {
  State& s = S();
  const BOOL level = OSDisableInterrupts();
  bool present = false;
  for (HostInputStepListener l : s.listeners) present = present || l == listener;
  if (!present) s.listeners.push_back(listener);
  OSRestoreInterrupts(level);
}

void HostInputSetMotor(int channel, bool on) {
  if (channel < 0 || channel >= kHostRemotes) return;
  const BOOL level = OSDisableInterrupts();
  MotorTrace& m = S().motor[channel];
  // Only changes are stored, so the entries alternate between on and off.
  if (on != m.current) {
    const OSTime now = OSGetTime();
    // Keep the transitions of the window, plus the one that opened it.
    int keep = 0;
    while (keep + 1 < m.count && m.time[keep + 1] <= now - kDutyWindow) ++keep;
    // At 250 ms the window starts at 150. Of switches at 20, 100 and 180 ms only the first goes:
    // the one at 100 still tells whether the motor was on when the window opened.
    if (keep > 0) {
      for (int i = keep; i < m.count; ++i) {
        m.time[i - keep] = m.time[i];
        m.on[i - keep] = m.on[i];
      }
      m.count -= keep;
    }
    // Still full with the window's own switches: the oldest goes, so the write below stays inside
    // the array.
    if (m.count == MotorTrace::kCapacity) {
      for (int i = 1; i < m.count; ++i) {
        m.time[i - 1] = m.time[i];
        m.on[i - 1] = m.on[i];
      }
      --m.count;
    }
    m.time[m.count] = now;
    m.on[m.count] = on;
    ++m.count;
    m.current = on;
  }
  OSRestoreInterrupts(level);
}

bool HostInputGetMotor(int channel) {
  if (channel < 0 || channel >= kHostRemotes) return false;
  return S().motor[channel].current;
}

float HostInputMotorDuty(int channel) {
  if (channel < 0 || channel >= kHostRemotes) return 0.0f;
  const BOOL level = OSDisableInterrupts();
  const MotorTrace& m = S().motor[channel];
  const OSTime now = OSGetTime();
  const OSTime start = now - kDutyWindow;
  OSTime onTime = 0;
  // Each on entry lasts until the next entry, or until now, and is cut to the window. At 200 ms,
  // with on at 80, off at 130 and on at 180, that is 30 + 20 = 50 ms, a duty of 0.5.
  for (int i = 0; i < m.count; ++i) {
    if (!m.on[i]) continue;
    const OSTime from = m.time[i] > start ? m.time[i] : start;
    const OSTime to = i + 1 < m.count ? m.time[i + 1] : now;
    if (to > from) onTime += to - from;
  }
  OSRestoreInterrupts(level);
  return float(double(onTime) / double(kDutyWindow));
}

void HostInputSetSource(HostInputSource* source) {
  const BOOL level = OSDisableInterrupts();
  S().testSource = source;
  OSRestoreInterrupts(level);
}

void HostInputReset() {
  const BOOL level = OSDisableInterrupts();
  State& s = S();
  s.recorder.Finish();
  s.frame = HostInputFrame{};
  s.initialised = false;
  s.stepping = false;
  s.lastRetrace = INT64_MIN;
  s.testSource = nullptr;
  s.script.reset();
  s.idle.reset();
  s.listeners.clear();
  for (MotorTrace& m : s.motor) m = MotorTrace{};
  OSRestoreInterrupts(level);
}
