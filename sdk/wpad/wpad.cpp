/*
 * Keeps the state of the remote channels in one Driver object and moves it forward in OnStep,
 * which is registered as a step listener of the host input. Info requests and speaker commands are
 * queued and take effect in the next step, while format, pointer and motor changes apply at once.
 * Each step also stores a sample in the ring of a connected channel, from which WPADRead and
 * WPADHostReadHistory build their records. Calls that touch a channel hold the interrupt lock, and
 * steps are ignored until WPADInit has run.
 */
#include "sdk/wpad/wpad.h"

#include <cstring>
#include <new>

#include "sdk/host/input/hostinput.h"
#include "sdk/os/os.h"
#include "sdk/wpad/wenc.h"
#include "sdk/wpad/wpad_host.h"

namespace {

constexpr int kHistory = WPAD_HOST_HISTORY;
constexpr int kSpeakerRing = 2 * WPAD_SPEAKER_SAMPLE_RATE;  // two seconds
constexpr int kQueue = 64;

// The driver's work memory: the sample history of the four channels.
struct WorkArea {
  // Both arrays share the slot index: steps[chan][k] is the number of the step in which
  // samples[chan][k] was taken.
  HostRemoteState samples[WPAD_MAX_CONTROLLERS][kHistory];
  int64_t steps[WPAD_MAX_CONTROLLERS][kHistory];
};

struct Channel {
  bool connected = false;
  bool dropped = false;  // WPADDisconnect: off until a new press
  uint8_t devType = WPAD_DEV_NOT_FOUND;
  uint32_t format = WPAD_FMT_CORE;
  uint8_t dpd = WPAD_DPD_OFF;
  bool motor = false;
  WPADConnectCallback connectCallback = nullptr;
  WPADExtensionCallback extensionCallback = nullptr;
  WPADSamplingCallback samplingCallback = nullptr;
  int historyCount = 0;
  int historyNewest = -1;
  uint16_t lastButtons = 0;
  bool infoPending = false;
  int32_t infoRequests = 0;
  // Speaker.
  bool speakerOn = false;
  bool speakerPlaying = false;
  bool speakerMuted = false;
  bool decoderFresh = true;
  WENCInfo decoder{};
  int16_t speaker[kSpeakerRing] = {};
  // Ring of 12000 samples: speakerRead is the oldest one, and the write position is derived from
  // it and speakerCount.
  int speakerRead = 0;
  int speakerCount = 0;
};

enum class EventKind : uint8_t { Done, Info, Speaker };
struct Event {
  EventKind kind;
  int32_t chan;
  uint32_t command;
  int32_t result;
  WPADCallback callback;
  // The caller's record, written only at delivery, so it must stay valid until then.
  WPADInfo* info;
};

struct Driver {
  bool initialised = false;
  WPADAlloc alloc = nullptr;
  WPADFree free = nullptr;
  WorkArea* work = nullptr;
  bool workAllocated = false;
  Channel chan[WPAD_MAX_CONTROLLERS];
  Event queue[kQueue];
  int queued = 0;
};

// The object is never deleted, so the reference holds through program exit; WPADHostReset rebuilds
// it in place, which keeps the address too.
Driver& D() {
  static Driver* driver = new Driver;
  return *driver;
}

WorkArea& StaticWork() {
  static WorkArea* work = new WorkArea;
  return *work;
}

bool ValidChan(int32_t chan) { return chan >= 0 && chan < WPAD_MAX_CONTROLLERS; }

// Completions queued by calls are delivered at the next sampling step.
void Queue(const Event& e) {
  Driver& d = D();
  if (d.queued == kQueue) {
    // Nothing sane keeps this many requests open; drop the oldest.
    std::memmove(&d.queue[0], &d.queue[1], sizeof(Event) * (kQueue - 1));
    --d.queued;
  }
  d.queue[d.queued++] = e;
}

// Each family of three formats repeats the order buttons, accelerometer, pointer, so the remainder
// by 3 tells the parts: format 5 gives 2, which means both accelerometer and pointer.
bool FormatHasAcc(uint32_t f) { return f % 3 != 0; }
bool FormatHasDpd(uint32_t f) { return f % 3 == 2; }
bool FormatIsFreestyle(uint32_t f) { return f >= WPAD_FMT_FREESTYLE && f <= WPAD_FMT_FREESTYLE_ACC_DPD; }
bool FormatIsClassic(uint32_t f) { return f >= WPAD_FMT_CLASSIC && f <= WPAD_FMT_CLASSIC_ACC_DPD; }

size_t FormatSize(uint32_t f) {
  if (FormatIsFreestyle(f)) return sizeof(WPADFSStatus);
  if (FormatIsClassic(f)) return sizeof(WPADCLStatus);
  return sizeof(WPADStatus);
}

// One stored sample in a data format, as WPADRead delivers it.
void Fill(const Channel& c, const HostRemoteState& s, uint32_t format, WPADCLStatus* out) {
  // The Classic record is the largest of the three and starts with the same fields, so it serves
  // as the buffer for all formats; the Nunchuk fields overlay its tail. Clearing it first makes
  // absent parts read as zero.
  std::memset(out, 0, sizeof *out);
  out->devType = c.devType;
  out->error = WPAD_ERR_NONE;
  uint16_t buttons = s.buttons & WPAD_CORE_BUTTONS;
  if (FormatIsFreestyle(format) && c.devType == WPAD_DEV_FREESTYLE) {
    buttons |= s.buttons & (WPAD_BUTTON_C | WPAD_BUTTON_Z);
  }
  out->buttons = buttons;
  if (FormatHasAcc(format)) {
    out->accX = s.acc[0];
    out->accY = s.acc[1];
    out->accZ = s.acc[2];
  }
  if (FormatHasDpd(format) && c.dpd != WPAD_DPD_OFF) {
    for (int i = 0; i < WPAD_DPD_MAX_OBJECTS; ++i) {
      // Empty slots stay zero, id included, so a reader must test a point's size before using its
      // id.
      if (s.ir[i].size == 0) continue;
      out->points[i].x = s.ir[i].x;
      out->points[i].y = s.ir[i].y;
      out->points[i].size = s.ir[i].size;
      out->points[i].id = uint8_t(i);
    }
  }
  if (FormatIsFreestyle(format) && c.devType == WPAD_DEV_FREESTYLE) {
    auto* fs = reinterpret_cast<WPADFSStatus*>(out);
    fs->nunAccX = s.nunAcc[0];
    fs->nunAccY = s.nunAcc[1];
    fs->nunAccZ = s.nunAcc[2];
    fs->nunStickX = s.stick[0];
    fs->nunStickY = s.stick[1];
  }
  if (FormatIsClassic(format) && c.devType == WPAD_DEV_CLASSIC) {
    out->clButtons = s.clButtons;
    out->clLeftStickX = s.clLStick[0];
    out->clLeftStickY = s.clLStick[1];
    out->clRightStickX = s.clRStick[0];
    out->clRightStickY = s.clRStick[1];
    out->clLeftTrigger = s.clTrigger[0];
    out->clRightTrigger = s.clTrigger[1];
  }
}

void FillDisconnected(WPADCLStatus* out) {
  std::memset(out, 0, sizeof *out);
  out->devType = WPAD_DEV_NOT_FOUND;
  out->error = WPAD_ERR_NO_CONTROLLER;
}

void FillInfo(int32_t chan, const Channel& c, const HostRemoteState& s, WPADInfo* info) {
  std::memset(info, 0, sizeof *info);
  info->pointer = c.dpd != WPAD_DPD_OFF;
  info->speaker = c.speakerOn;
  info->attached = c.devType != WPAD_DEV_CORE;
  // Level 1 sets lowBattery alone; level 0 sets nearlyEmpty as well.
  info->lowBattery = s.battery <= 1;
  info->nearlyEmpty = s.battery == 0;
  info->battery = s.battery;
  info->led = uint8_t(1u << chan);
}

// Returns null until the channel has a sample since it connected. The pointer leads into the ring,
// so it must be used before later steps overwrite the slot.
const HostRemoteState* Newest(const Driver& d, int32_t chan) {
  const Channel& c = d.chan[chan];
  if (c.historyCount == 0 || d.work == nullptr) return nullptr;
  return &d.work->samples[chan][c.historyNewest];
}

void DeliverQueued(Driver& d) {
  // Callbacks may queue new requests; those wait for the next step.
  Event pending[kQueue];
  const int n = d.queued;
  std::memcpy(pending, d.queue, sizeof(Event) * n);
  d.queued = 0;
  for (int i = 0; i < n; ++i) {
    const Event& e = pending[i];
    Channel& c = d.chan[e.chan];
    int32_t result = e.result;
    // Requests accepted while connected fail here if the channel has since been lost. This step's
    // connection changes come later, so a channel marked by WPADDisconnect still completes its
    // requests normally.
    if (!c.connected) result = WPAD_ERR_NO_CONTROLLER;
    switch (e.kind) {
      case EventKind::Done:
        break;
      case EventKind::Info:
        // Cleared before the callback runs, so the callback can make the next request at once.
        c.infoPending = false;
        if (result == WPAD_ERR_NONE) {
          const HostRemoteState* s = Newest(d, e.chan);
          HostRemoteState idle;
          FillInfo(e.chan, c, s ? *s : idle, e.info);
        }
        break;
      case EventKind::Speaker:
        if (result != WPAD_ERR_NONE) break;
        switch (e.command) {
          case WPAD_SPEAKER_OFF:
            c.speakerOn = c.speakerPlaying = false;
            break;
          case WPAD_SPEAKER_ON:
            c.speakerOn = true;
            c.speakerPlaying = false;
            break;
          case WPAD_SPEAKER_MUTE: c.speakerMuted = true; break;
          case WPAD_SPEAKER_UNMUTE: c.speakerMuted = false; break;
          case WPAD_SPEAKER_PLAY:
            // Commands apply in queue order, so ON and PLAY queued together both succeed, while
            // PLAY with the speaker off reports WPAD_ERR_INVALID.
            if (!c.speakerOn) {
              result = WPAD_ERR_INVALID;
              break;
            }
            c.speakerPlaying = true;
            c.decoderFresh = true;  // the encoder starts a new stream too
            break;
          default: break;
        }
        break;
    }
    if (e.callback != nullptr) e.callback(e.chan, result);
  }
}

// Returns the per-connection settings to their defaults; installed callbacks and infoRequests
// survive. A game must therefore set its data format and pointer mode again after a reconnect.
void ResetConnection(Channel& c) {
  c.format = WPAD_FMT_CORE;
  c.dpd = WPAD_DPD_OFF;
  c.motor = false;
  c.speakerOn = c.speakerPlaying = c.speakerMuted = false;
  c.speakerCount = 0;
  c.infoPending = false;
}

// One sampling step: completions, then connection and extension changes, then
// the new sample and the sampling callbacks.
void OnStep(const HostInputFrame& frame) {
  Driver& d = D();
  if (!d.initialised) return;
  DeliverQueued(d);

  for (int32_t i = 0; i < WPAD_MAX_CONTROLLERS; ++i) {
    Channel& c = d.chan[i];
    const HostRemoteState& s = frame.remote[i];
    // Buttons down now but not in the previous step: 0x0800 followed by 0x0C00 gives 0x0400. A
    // button held since before the drop thus does not bring the remote back.
    const uint16_t newPress = uint16_t(s.buttons & ~c.lastButtons);
    c.lastButtons = s.buttons;
    if (c.dropped && (!s.connected || newPress != 0)) c.dropped = false;
    const bool connected = s.connected && !c.dropped;

    if (connected && !c.connected) {
      // The state is set before the callbacks, so a format they choose is kept. No sample of this
      // connection is stored yet, so Newest still returns null for them.
      c.connected = true;
      c.devType = s.ext;
      ResetConnection(c);
      HostInputSetMotor(i, false);
      if (c.connectCallback) c.connectCallback(i, WPAD_ERR_NONE);
      if (c.devType != WPAD_DEV_CORE && c.extensionCallback) c.extensionCallback(i, c.devType);
    } else if (!connected && c.connected) {
      c.connected = false;
      c.devType = WPAD_DEV_NOT_FOUND;
      ResetConnection(c);
      HostInputSetMotor(i, false);
      c.historyCount = 0;
      if (c.connectCallback) c.connectCallback(i, WPAD_ERR_NO_CONTROLLER);
    } else if (connected && c.devType != s.ext) {
      // Swapping the attachment changes only the device type; format and pointer mode stay as set.
      c.devType = s.ext;
      if (c.extensionCallback) c.extensionCallback(i, c.devType);
    }
    if (!c.connected) continue;

    c.historyNewest = (c.historyNewest + 1) % kHistory;
    if (c.historyCount < kHistory) ++c.historyCount;
    d.work->samples[i][c.historyNewest] = s;
    d.work->steps[i][c.historyNewest] = frame.step;
  }
  // A second loop, so that a sampling callback finds this step's samples of all the channels
  // already stored.
  for (int32_t i = 0; i < WPAD_MAX_CONTROLLERS; ++i) {
    const Channel& c = d.chan[i];
    if (c.connected && c.samplingCallback) c.samplingCallback(i);
  }
}

// Holds interrupts off for a scope and restores the level found on entry, so nested use and early
// returns leave it as it was.
struct Lock {
  Lock() : level(OSDisableInterrupts()) {}
  ~Lock() { OSRestoreInterrupts(level); }
  BOOL level;
};

}  // namespace

void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free) {
  Lock lock;
  D().alloc = alloc;
  D().free = free;
}

void WPADInit() {
  HostInputInit();
  {
    Lock lock;
    Driver& d = D();
    if (d.initialised) return;
    d.work = nullptr;
    if (d.alloc != nullptr) {
      void* block = d.alloc(sizeof(WorkArea));
      if (block != nullptr) {
        d.work = new (block) WorkArea;
        d.workAllocated = true;
      }
    }
    if (d.work == nullptr) d.work = &StaticWork();
    // Only the history is reset; callbacks installed before WPADInit stay in place.
    for (Channel& c : d.chan) {
      c.historyCount = 0;
      c.historyNewest = -1;
    }
    d.initialised = true;
  }
  // Registered last, once the work memory exists and initialised is set, because OnStep writes
  // samples into that memory.
  HostInputAddStepListener(&OnStep);
}

int32_t WPADGetStatus() { return D().initialised ? WPAD_STATE_SETUP : WPAD_STATE_DISABLED; }

namespace {
// Installs a channel's callback under the lock and returns the one it replaces.
template <typename Callback>
Callback Exchange(int32_t chan, Callback Channel::*slot, Callback callback) {
  if (!ValidChan(chan)) return nullptr;
  Lock lock;
  Callback old = D().chan[chan].*slot;
  D().chan[chan].*slot = callback;
  return old;
}
}  // namespace

WPADConnectCallback WPADSetConnectCallback(int32_t chan, WPADConnectCallback callback) {
  return Exchange(chan, &Channel::connectCallback, callback);
}

WPADExtensionCallback WPADSetExtensionCallback(int32_t chan, WPADExtensionCallback callback) {
  return Exchange(chan, &Channel::extensionCallback, callback);
}

WPADSamplingCallback WPADSetSamplingCallback(int32_t chan, WPADSamplingCallback callback) {
  return Exchange(chan, &Channel::samplingCallback, callback);
}

int32_t WPADProbe(int32_t chan, uint32_t* type) {
  if (!ValidChan(chan)) {
    if (type) *type = WPAD_DEV_NOT_FOUND;
    return WPAD_ERR_INVALID;
  }
  HostInputPoll();
  Lock lock;
  const Channel& c = D().chan[chan];
  if (!D().initialised || !c.connected) {
    if (type) *type = WPAD_DEV_NOT_FOUND;
    return WPAD_ERR_NO_CONTROLLER;
  }
  if (type) *type = c.devType;
  return WPAD_ERR_NONE;
}

void WPADRead(int32_t chan, void* status) {
  if (status == nullptr || !ValidChan(chan)) return;
  HostInputPoll();
  Lock lock;
  const Driver& d = D();
  const Channel& c = d.chan[chan];
  WPADCLStatus full;
  const HostRemoteState* s = d.initialised && c.connected ? Newest(d, chan) : nullptr;
  if (s == nullptr) FillDisconnected(&full);
  else Fill(c, *s, c.format, &full);
  // The caller's buffer must fit the current format. A disconnect resets the format to core, so
  // only a WPADStatus is then written, even into a larger record.
  std::memcpy(status, &full, FormatSize(c.format));
}

uint32_t WPADGetDataFormat(int32_t chan) {
  if (!ValidChan(chan)) return WPAD_FMT_CORE;
  Lock lock;
  return D().chan[chan].format;
}

int32_t WPADSetDataFormat(int32_t chan, uint32_t format) {
  if (!ValidChan(chan) || format > WPAD_FMT_CLASSIC_ACC_DPD) return WPAD_ERR_INVALID;
  Lock lock;
  Channel& c = D().chan[chan];
  if (!c.connected) return WPAD_ERR_NO_CONTROLLER;
  // The attachment is not checked: a Classic format on a remote without that controller is
  // accepted, and its Classic fields read as zero.
  c.format = format;
  return WPAD_ERR_NONE;
}

uint8_t WPADGetDpdFormat(int32_t chan) {
  if (!ValidChan(chan)) return WPAD_DPD_OFF;
  Lock lock;
  return D().chan[chan].dpd;
}

int32_t WPADControlDpd(int32_t chan, uint32_t command, WPADCallback callback) {
  if (!ValidChan(chan)) return WPAD_ERR_INVALID;
  if (command != WPAD_DPD_OFF && command != WPAD_DPD_STANDARD && command != WPAD_DPD_EXPANDED &&
      command != WPAD_DPD_FULL) {
    return WPAD_ERR_INVALID;
  }
  Lock lock;
  Channel& c = D().chan[chan];
  if (!c.connected) return WPAD_ERR_NO_CONTROLLER;
  // The mode changes at once; just the callback waits for the next step, and without one nothing
  // is queued.
  c.dpd = uint8_t(command);
  if (callback != nullptr) Queue({EventKind::Done, chan, command, WPAD_ERR_NONE, callback, nullptr});
  return WPAD_ERR_NONE;
}

int32_t WPADGetInfoAsync(int32_t chan, WPADInfo* info, WPADCallback callback) {
  if (!ValidChan(chan) || info == nullptr) return WPAD_ERR_INVALID;
  Lock lock;
  Channel& c = D().chan[chan];
  if (!c.connected) return WPAD_ERR_NO_CONTROLLER;
  if (c.infoPending) return WPAD_ERR_BUSY;
  c.infoPending = true;
  ++c.infoRequests;
  Queue({EventKind::Info, chan, 0, WPAD_ERR_NONE, callback, info});
  return WPAD_ERR_NONE;
}

void WPADControlMotor(int32_t chan, uint32_t command) {
  if (!ValidChan(chan)) return;
  Lock lock;
  Channel& c = D().chan[chan];
  if (!c.connected) return;
  // A command other than WPAD_MOTOR_RUMBLE stops the motor.
  c.motor = command == WPAD_MOTOR_RUMBLE;
  HostInputSetMotor(chan, c.motor);
}

void WPADDisconnect(int32_t chan) {
  if (!ValidChan(chan)) return;
  Lock lock;
  Channel& c = D().chan[chan];
  // Only marks the channel; the disconnect and its callback are left to OnStep, and until then
  // other calls still see the channel as connected.
  if (c.connected) c.dropped = true;
}

int32_t WPADControlSpeaker(int32_t chan, uint32_t command, WPADCallback callback) {
  if (!ValidChan(chan) || command > WPAD_SPEAKER_PLAY) return WPAD_ERR_INVALID;
  Lock lock;
  Channel& c = D().chan[chan];
  if (!c.connected) return WPAD_ERR_NO_CONTROLLER;
  // Queued even without a callback, because DeliverQueued is what carries out the command. Stream
  // data is thus still refused right after a first PLAY, until the next step.
  Queue({EventKind::Speaker, chan, command, WPAD_ERR_NONE, callback, nullptr});
  return WPAD_ERR_NONE;
}

int32_t WPADCanSendStreamData(int32_t chan) {
  if (!ValidChan(chan)) return 0;
  Lock lock;
  const Channel& c = D().chan[chan];
  return c.connected && c.speakerPlaying;
}

int32_t WPADSendStreamData(int32_t chan, const void* data, uint32_t length) {
  if (!ValidChan(chan) || data == nullptr || length == 0 || length > WPAD_STREAM_DATA_MAX) {
    return WPAD_ERR_INVALID;
  }
  Lock lock;
  Channel& c = D().chan[chan];
  if (!c.connected) return WPAD_ERR_NO_CONTROLLER;
  if (!c.speakerPlaying) return WPAD_ERR_INVALID;
  int16_t pcm[2 * WPAD_STREAM_DATA_MAX];
  const int n = WENCHostDecode(&c.decoder, c.decoderFresh ? WENC_FLAG_FIRST : WENC_FLAG_CONT,
                               static_cast<const uint8_t*>(data), int32_t(length), pcm);
  c.decoderFresh = false;
  for (int i = 0; i < n; ++i) {
    // Muted packets are still decoded, so the decoder state keeps up with the stream, and silence
    // of equal length goes into the ring.
    const int16_t v = c.speakerMuted ? 0 : pcm[i];
    if (c.speakerCount == kSpeakerRing) {  // the host fell behind: drop the oldest
      c.speakerRead = (c.speakerRead + 1) % kSpeakerRing;
      --c.speakerCount;
    }
    // With speakerRead at 11990 and 20 samples held, the write goes to 12010 % 12000, slot 10.
    c.speaker[(c.speakerRead + c.speakerCount) % kSpeakerRing] = v;
    ++c.speakerCount;
  }
  return WPAD_ERR_NONE;
}

int32_t WPADHostReadSpeaker(int32_t chan, int16_t* out, int32_t count) {
  if (!ValidChan(chan) || out == nullptr || count <= 0) return 0;
  Lock lock;
  Channel& c = D().chan[chan];
  int32_t n = 0;
  while (n < count && c.speakerCount > 0) {
    out[n++] = c.speaker[c.speakerRead];
    c.speakerRead = (c.speakerRead + 1) % kSpeakerRing;
    --c.speakerCount;
  }
  return n;
}

bool WPADHostMotorOn(int32_t chan) {
  if (!ValidChan(chan)) return false;
  Lock lock;
  return D().chan[chan].motor;
}

int32_t WPADHostInfoRequests(int32_t chan) {
  if (!ValidChan(chan)) return 0;
  Lock lock;
  return D().chan[chan].infoRequests;
}

int64_t WPADHostReadHistory(int32_t chan, int32_t age, WPADCLStatus* out) {
  if (!ValidChan(chan) || out == nullptr || age < 0) return -1;
  Lock lock;
  const Driver& d = D();
  const Channel& c = d.chan[chan];
  if (!d.initialised || !c.connected || age >= c.historyCount) return -1;
  // age is below historyCount and so below kHistory, which keeps the sum from going negative: with
  // the newest sample in slot 1, age 3 lands in slot kHistory - 2.
  const int slot = (c.historyNewest - age + kHistory) % kHistory;
  // Older samples are shown with the present format and device type, not those in force when they
  // were taken.
  Fill(c, d.work->samples[chan][slot], c.format, out);
  return d.work->steps[chan][slot];
}

void WPADHostReset() {
  Lock lock;
  Driver& d = D();
  if (d.workAllocated && d.free != nullptr) {
    // Must come before the Driver is rebuilt, which clears the pointer to the block. WorkArea was
    // built there with placement new, so its destructor is called by hand.
    d.work->~WorkArea();
    d.free(d.work);
  }
  d.~Driver();
  // Rebuilding at the same address keeps references from D() usable. The step listener is not
  // removed here; OnStep returns early until the next WPADInit.
  new (&d) Driver;
}
