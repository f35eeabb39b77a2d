/*
 * Feeds the speakers in the controllers from the engine's effect buses, around one shared object
 * held by Object(). Hal::SetPresetFxEx ties a bus to a hardware controller channel or to the
 * software effect, and SNDDRV_UpdateRmtSpeaker gathers, converts, encodes and sends what those
 * buses carry. Switching a speaker on or off ends in a driver callback that sets the `on` flag the
 * update reads, so a speaker sounds only after its callbacks have run. Object() is null before
 * CreateInstance and after Release.
 */
#include "audio/engine/sndrmt.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/engine/sndcritical.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndfx.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndmix.h"
#include "audio/engine/sndvoice.h"
#include "sdk/ax/ax.h"
#include "sdk/os/os.h"
#include "sdk/wpad/wpad.h"

namespace Snd {
namespace {

constexpr uint32_t kBound = 0x43534253;  // "CSBS"
constexpr uint32_t kFree = 0x46584253;   // "FXBS"
constexpr int kSilentBlocks = 10;

FxPresetWiiRmtSpeaker*& Object() {
  static FxPresetWiiRmtSpeaker* object = nullptr;
  return object;
}

// Null for a channel out of range or when no object exists, so a driver callback that arrives
// after Release finds nothing to write to.
FxPresetWiiRmtSpeaker::Controller* At(int32_t chan) {
  FxPresetWiiRmtSpeaker* o = Object();
  return o && chan >= 0 && chan < kControllers ? &o->controllers[chan] : nullptr;
}

// Last step of SpeakerOn. A new stream starts here, so the encoder state is cleared and `first`
// makes the next packet open the stream.
void SpeakerPlayCallback(int32_t chan, int32_t result) {
  FxPresetWiiRmtSpeaker::Controller* c = At(chan);
  if (result != 0 || c == nullptr) return;
  c->on = 1;
  c->first = 1;
  c->spare = 0;
  c->encoder = WENCInfo{};
}
// A speaker has to be on before it can play, so the second command goes out only once the first
// has succeeded.
void SpeakerOnCallback(int32_t chan, int32_t result) {
  if (result == 0) WPADControlSpeaker(chan, WPAD_SPEAKER_PLAY, SpeakerPlayCallback);
}
void SpeakerOffCallback(int32_t chan, int32_t result) {
  FxPresetWiiRmtSpeaker::Controller* c = At(chan);
  if (result != 0 || c == nullptr) return;
  c->on = 0;
  c->first = 0;
}
// Play step after a pause. `on` is still set from before, so success only restarts the encoder,
// while failure clears `on` and thereby stops the update sending to that controller.
void SpeakerPlayRelaunchCallback(int32_t chan, int32_t result) {
  FxPresetWiiRmtSpeaker::Controller* c = At(chan);
  if (c == nullptr) return;
  if (result != 0) {
    c->on = 0;
    return;
  }
  c->first = 1;
  c->encoder = WENCInfo{};
}
void SpeakerRelaunchCallback(int32_t chan, int32_t result) {
  if (result == 0) WPADControlSpeaker(chan, WPAD_SPEAKER_PLAY, SpeakerPlayRelaunchCallback);
}

SNDBUSREC* Bus(int bus) {
  SndDriver& d = snddrv();
  return d.buses && bus >= 0 && bus < kMaxFxBuses ? d.buses[bus] : nullptr;
}

}  // namespace

FxPresetWiiRmtSpeaker* RmtSpeaker() { return Object(); }

// The constructor has to run over the zeroed memory: channel gains start at 1, `first` at 1 and
// the tag at its mark, none of which zeros would give. A full heap gives -2 and a null *out.
int FxPresetWiiRmtSpeaker::CreateInstance(FxPresetWiiRmtSpeaker** out) {
  SNDSYS_entercritical();
  void* p = SNDMEMI_allocz(int(sizeof(FxPresetWiiRmtSpeaker)));
  FxPresetWiiRmtSpeaker* o = p ? new (p) FxPresetWiiRmtSpeaker{} : nullptr;
  if (o) {
    Object() = o;
    snddrv().remoteFlags = 0x1;
  }
  SNDSYS_leavecritical();
  if (out) *out = o;
  return o ? 0 : -2;
}

int FxPresetWiiRmtSpeaker::Release() {
  if (tag != 0x46585052) return 0;
  // No callback is passed because the object is about to be freed.
  if (!paused)
    for (int k = 0; k < kControllers; ++k)
      if (controllers[k].on) WPADControlSpeaker(k, WPAD_SPEAKER_OFF, nullptr);
  SNDSYS_entercritical();
  snddrv().remoteFlags = 0;
  tag = 0;
  SNDMEMI_free(this);
  Object() = nullptr;
  SNDSYS_leavecritical();
  return 0;
}

// A result of 0 means only that the driver took the command; `on` is set later, by
// SpeakerPlayCallback. While paused both switches refuse with -6.
int FxPresetWiiRmtSpeaker::SpeakerOn(int controller) {
  if (paused) return -6;
  return WPADControlSpeaker(controller, WPAD_SPEAKER_ON, SpeakerOnCallback) == WPAD_ERR_NONE ? 0 : -6;
}

int FxPresetWiiRmtSpeaker::SpeakerOff(int controller) {
  if (paused) return -6;
  return WPADControlSpeaker(controller, WPAD_SPEAKER_OFF, SpeakerOffCallback) == WPAD_ERR_NONE ? 0 : -6;
}

// Swaps bit 0x1 of remoteFlags for 0x2 and leaves each controller's `on` alone, which is how
// SpeakerUnPause knows which speakers to start again.
void FxPresetWiiRmtSpeaker::SpeakerPause() {
  if (paused) return;
  paused = 1;
  snddrv().remoteFlags = uint16_t((snddrv().remoteFlags & ~0x1) | 0x2);
}

void FxPresetWiiRmtSpeaker::SpeakerUnPause() {
  if (!paused) return;
  for (int k = 0; k < kControllers; ++k)
    if (controllers[k].on) WPADControlSpeaker(k, WPAD_SPEAKER_ON, SpeakerRelaunchCallback);
  paused = 0;
  snddrv().remoteFlags = uint16_t((snddrv().remoteFlags & ~0x2) | 0x1);
}

int Hal::SetPresetFxEx(GlobalFxProcessor* p, void*) {
  // A bound processor returns 0 at once, so a repeated call cannot claim a second channel;
  // Hal::Reset puts the free mark back.
  if (p == nullptr || p->magic == kBound) return 0;
  p->magic = kBound;
  int result = 0;
  SNDSYS_entercritical();
  SNDBUSREC* rec = Bus(p->bus);
  if (rec == nullptr) {
    result = -15;
  } else if (p->kind == 2) {
    int channel = -1;
    // Takes the lowest channel that no bus holds: with 0 and 2 in use the result is 1. When all
    // are held, `channel` stays -1 and the call fails with -1.
    for (int c = 0; c < kControllers && channel < 0; ++c) {
      bool used = false;
      for (int b = 0; b < kMaxFxBuses; ++b)
        if (const SNDBUSREC* r = Bus(b); r && r->remoteChannel == c) used = true;
      if (!used) channel = c;
    }
    if (channel >= 0) {
      rec->remoteChannel = int8_t(channel);
      rec->flags |= 0x4;
    } else {
      result = -1;
    }
    snddrv().remoteFlags |= 0x4;
  } else if (p->kind == 0) {
    p->effect = MIX_initrmtspeakerfx(p->bus);
    if (p->effect == nullptr) {
      result = -6;
    } else {
      rec->flags |= 0x8;
    }
  } else {
    result = -15;
  }
  SNDSYS_leavecritical();
  return result;
}

int Hal::Reset(GlobalFxProcessor* p) {
  if (p == nullptr) return -8;
  int result = 0;
  SNDSYS_entercritical();
  SNDBUSREC* rec = Bus(p->bus);
  if (p->magic == kBound && Object() != nullptr && rec != nullptr) {
    if (p->kind == 2) {
      rec->flags &= uint16_t(~0x4);
      if (rec->remoteChannel >= 0 && rec->remoteChannel < kControllers) {
        // The gain goes back to 1 before the channel is given up, so the next bus to claim it does
        // not inherit this one's volume.
        Object()->channelGain[rec->remoteChannel] = 1.0f;
        rec->remoteChannel = -1;
      }
      // This bus's 0x4 flag is already cleared, so the scan sees only the others; the driver-wide
      // bit falls when no mapped bus still has a hardware channel.
      bool any = false;
      for (int b = 0; b < kMaxFxBuses; ++b)
        if (const SNDBUSREC* r = Bus(b); r && r->mask != 0 && (r->flags & 0x4)) any = true;
      if (!any) snddrv().remoteFlags &= uint16_t(~0x4);
    } else if (p->kind == 0) {
      result = MIX_restorermtspeakerfx(p->bus, p->effect);
      rec->flags &= uint16_t(~0x8);
      p->effect = nullptr;
    }
    p->magic = kFree;
  }
  SNDSYS_leavecritical();
  return result;
}

void floattoshort(float* in, int16_t* out, int count) {
  for (int i = 0; i < count; ++i) {
    // The bias is 1.5 times 2^23, where a float's steps are whole numbers, so the addition rounds
    // the sample and leaves it in two's complement in the low mantissa bits. For example, -1 gives
    // low bits 0xFFFFF, which cut to 16 bits is -1 again.
    in[i] += 12582912.0f;
    uint32_t bits;
    std::memcpy(&bits, &in[i], sizeof bits);
    const uint32_t low = bits & 0xFFFFF;
    // Between the two bounds lie the values that do not fit 16 bits. 40000 is 0x9C40, under
    // 0x80000, and becomes 32767; -40000 is 0xF63C0 and becomes -32768.
    if (low > 0x7FFF && low < 0xF8000) {
      out[i] = low < 0x80000 ? int16_t(0x7FFF) : int16_t(-32768);
    } else {
      out[i] = int16_t(uint16_t(low));
    }
  }
}

void SNDDRV_UpdateRmtSpeaker(bool second) {
  FxPresetWiiRmtSpeaker* o = Object();
  if (o == nullptr) return;
  bool advance = false;
  for (int k = 0; k < kControllers; ++k) {
    for (int b = 0; b < kMaxFxBuses; ++b) {
      const SNDBUSREC* r = Bus(b);
      // A bus counts for controller k when its mask reaches that controller and it holds a
      // hardware channel.
      if (r == nullptr || !(r->mask & sWiiRmtChannel[k]) || !(r->flags & 0x4) || r->remoteChannel < 0) continue;
      // A short read is replaced by a whole frame of silence and does not ask for the read
      // position to move.
      if (AXRmtGetSamples(r->remoteChannel, o->readBuffer, kSpeakerFrame) < kSpeakerFrame) {
        std::fill(o->readBuffer, o->readBuffer + kSpeakerFrame, int16_t(0));
      } else {
        advance = true;
      }
      for (int i = 0; i < kSpeakerFrame; ++i)
        o->accumulator[i] += float(o->readBuffer[i]) * o->channelGain[r->remoteChannel];
    }
    float* effect = MIX_rmtspeakerbuffer(k);
    if (effect) mixc(kSpeakerFrame, effect, o->accumulator, 1.0f);
    // The first step fills the front half of the block and the second the back half, so a block is
    // complete only when `second` is true.
    floattoshort(o->accumulator, o->blocks[k] + (second ? kSpeakerFrame : 0), kSpeakerFrame);
    FxPresetWiiRmtSpeaker::Controller& c = o->controllers[k];
    if (second && c.on && !c.spare) {
      // The play callbacks reset `first` and the encoder, so interrupts stay off from the
      // readiness test to the send.
      const BOOL level = OSDisableInterrupts();
      if (WPADCanSendStreamData(k)) {
        const uint32_t flag = c.first ? WENC_FLAG_FIRST : WENC_FLAG_CONT;
        c.first = 0;
        // Silent means every sample is 0: a sum of the words could wrap or cancel.
        const bool silent = std::all_of(o->blocks[k], o->blocks[k] + 36, [](int16_t v) { return v == 0; });
        // Silent blocks are still encoded, which keeps the encoder in step with the stream. The
        // first nine are sent; from the tenth on nothing is, and the count is held at ten. One
        // non-zero sample sets it back to 0.
        o->silence[k] = silent ? o->silence[k] + 1 : 0;
        WENCGetEncodeData(&c.encoder, flag, o->blocks[k], 36, o->packet);
        if (o->silence[k] < kSilentBlocks) {
          WPADSendStreamData(k, o->packet, 18);
        } else {
          o->silence[k] = kSilentBlocks;
        }
      }
      OSRestoreInterrupts(level);
    }
    if (effect) std::fill(effect, effect + kSpeakerFrame, 0.0f);
    // The controllers share one accumulator, and floattoshort leaves biased values in it, so it
    // must be zeroed before the next controller adds to it.
    std::fill(o->accumulator, o->accumulator + kSpeakerFrame, 0.0f);
  }
  // Moved once, after all controllers: a bus whose mask reaches two of them is read twice and must
  // give both the same samples.
  if (advance) AXRmtAdvancePtr(kSpeakerFrame);
}

}  // namespace Snd
