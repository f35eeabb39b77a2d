/*
 * Turns up to 96 voice parameter blocks into one 3 ms stereo block at a time, and keeps a short
 * ring of controller-speaker samples beside it. AXInit hooks OnDma to the audio interface; from
 * then on a block runs the frame callback, then Mix, which lets RenderVoice add the running voices
 * to a shared bus, and goes out through AIHostSubmitBlock. The AXSetVoice calls only write
 * parameters, which the next Mix reads and the renderer itself moves on. Callers and mixer meet in
 * the one Ax object.
 */
#include "sdk/ax/ax.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sdk/ai/ai.h"
#include "sdk/ax/voice_render.h"
#include "sdk/os/os.h"

namespace {

// Everything changes under the interrupt lock: the mixer runs at interrupt level.
struct Ax {
  bool initialised = false;
  AXVPB voices[AX_MAX_VOICES] = {};
  uint64_t acquisitions = 0;
  AXAuxCallback auxA = nullptr;
  void* auxAContext = nullptr;
  uint16_t auxAReturn = 0;
  AXFrameCallback frame = nullptr;
  uint32_t mode = AX_MODE_STEREO;
  uint32_t compressor = 0;
  axi::Bus bus;
  // The controller outputs: 4 blocks of 18 samples per channel, so that a reader
  // that starts late is at most 12 ms behind; the counts written and read only
  // grow, their difference is what is unread.
  static constexpr uint64_t kRmtRing = 4 * AX_RMT_SAMPLES_PER_FRAME;
  int16_t rmt[AX_MAX_RMT_CHANNELS][kRmtRing] = {};
  uint64_t rmtWritten = 0, rmtRead = 0;
};

Ax& TheAx() {
  // Allocated once and not deleted, so a callback that still fires during program exit finds it
  // intact.
  static Ax* ax = new Ax;
  return *ax;
}

// Puts back the level it found instead of simply enabling interrupts, so locks nest: a drop
// callback may call AXFreeVoice while AXAcquireVoice holds its own.
struct Lock {
  Lock() : level(OSDisableInterrupts()) {}
  ~Lock() { OSRestoreInterrupts(level); }
  BOOL level;
};

int16_t Clamp16(int64_t v) { return int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

void Mix(Ax& ax, int16_t* stereo) {
  // Voices add to the bus, so the previous block has to be wiped first.
  ax.bus.Clear();
  for (AXVPB& v : ax.voices) {
    if (v.priority != AX_PRIORITY_FREE && v.pb.state == AX_PB_STATE_RUN) axi::RenderVoice(v.pb, ax.bus);
  }
  // Bus A reaches the main mix only through this branch: with no callback, the voices' aux sends
  // are not heard.
  if (ax.auxA != nullptr) {
    int32_t* buffers[4] = {ax.bus.auxA[0], ax.bus.auxA[1], ax.bus.auxA[2], ax.bus.auxA[3]};
    ax.auxA(buffers, ax.auxAContext);
    // 0xFFFF returns a sample unchanged; 0x8000 turns 1000 into 1000 * 32768 / 65535 = 500. The
    // product needs 64 bits.
    const int64_t ret = ax.auxAReturn;
    for (uint32_t i = 0; i < kAIHostBlockFrames; ++i) {
      ax.bus.main[0][i] += int32_t(int64_t(ax.bus.auxA[0][i]) * ret / 0xFFFF);
      ax.bus.main[1][i] += int32_t(int64_t(ax.bus.auxA[1][i]) * ret / 0xFFFF);
      ax.bus.main[2][i] += int32_t(int64_t(ax.bus.auxA[2][i]) * ret / 0xFFFF);
    }
  }
  for (int r = 0; r < AX_MAX_RMT_CHANNELS; ++r) {
    // The ring holds 72 samples: with 54 written, this block fills slots 54 to 71 and the next
    // starts again at slot 0.
    for (int j = 0; j < AX_RMT_SAMPLES_PER_FRAME; ++j)
      ax.rmt[r][(ax.rmtWritten + uint64_t(j)) % Ax::kRmtRing] = Clamp16(ax.bus.rmt[r][j]);
  }
  ax.rmtWritten += AX_RMT_SAMPLES_PER_FRAME;
  // Without a reader the oldest block goes: at 90 written and 0 read, the read count jumps to 18,
  // leaving 72 unread.
  if (ax.rmtWritten - ax.rmtRead > Ax::kRmtRing) ax.rmtRead = ax.rmtWritten - Ax::kRmtRing;
  const bool surround = ax.mode != AX_MODE_STEREO;
  for (uint32_t i = 0; i < kAIHostBlockFrames; ++i) {
    int64_t l = ax.bus.main[0][i], r = ax.bus.main[1][i];
    if (surround) {
      l += ax.bus.main[2][i] / 2;
      r += ax.bus.main[2][i] / 2;
    }
    stereo[2 * i] = Clamp16(l);
    stereo[2 * i + 1] = Clamp16(r);
  }
}

void OnDma() {
  Ax& ax = TheAx();
  // Runs before the mix, so voice changes made in the callback are heard in this same block.
  if (ax.frame != nullptr) ax.frame();
  int16_t block[kAIHostBlockFrames * 2];
  Mix(ax, block);
  AIHostSubmitBlock(block);
}

}  // namespace

void AXInit() {
  Lock lock;
  Ax& ax = TheAx();
  if (ax.initialised) return;
  ax.initialised = true;
  for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) {
    ax.voices[i] = AXVPB{};
    ax.voices[i].index = i;
  }
  ax.auxA = nullptr;
  ax.auxAReturn = 0;
  ax.frame = nullptr;
  ax.mode = AX_MODE_STEREO;
  ax.rmtWritten = ax.rmtRead = 0;
  AIInit(nullptr);
  AIRegisterDMACallback(&OnDma);
}

void AXQuit() {
  Lock lock;
  Ax& ax = TheAx();
  if (!ax.initialised) return;
  // The audio interface is left running and puts out silence; the voices stay as they are until
  // the next AXInit clears them.
  AIRegisterDMACallback(nullptr);
  ax.initialised = false;
}

bool AXIsInit() { return TheAx().initialised; }

AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback dropCallback, uint32_t userContext) {
  if (priority == AX_PRIORITY_FREE || priority >= AX_PRIORITY_STACKS) return nullptr;
  Lock lock;
  Ax& ax = TheAx();
  AXVPB* chosen = nullptr;
  for (AXVPB& v : ax.voices) {
    if (v.priority == AX_PRIORITY_FREE) {
      chosen = &v;
      break;
    }
  }
  // No voice is free, so one of strictly lower priority gives way. Asked for 10, with voices at 7,
  // 3 (acquired fifth) and 3 (acquired second), the last is taken.
  if (chosen == nullptr) {
    for (AXVPB& v : ax.voices) {
      if (v.priority >= priority || v.priority == AX_PRIORITY_NODROP) continue;
      if (chosen == nullptr || v.priority < chosen->priority ||
          (v.priority == chosen->priority && v.acquired < chosen->acquired)) {
        chosen = &v;
      }
    }
    if (chosen == nullptr) return nullptr;
    // Called before the wipe, with the lock held, so the owner still sees its index, context and
    // parameters.
    if (chosen->callback != nullptr) chosen->callback(chosen);
  }
  // The reset would zero the index. It also leaves the state at stop, so the new voice is silent
  // until AXSetVoiceState.
  const uint32_t index = chosen->index;
  *chosen = AXVPB{};
  chosen->index = index;
  chosen->priority = priority;
  chosen->callback = dropCallback;
  chosen->userContext = userContext;
  chosen->acquired = ++ax.acquisitions;
  return chosen;
}

// Does not call the drop callback; that is for voices taken away by AXAcquireVoice.
void AXFreeVoice(AXVPB* vpb) {
  if (vpb == nullptr) return;
  Lock lock;
  const uint32_t index = vpb->index;
  *vpb = AXVPB{};
  vpb->index = index;
}

void AXSetVoicePriority(AXVPB* vpb, uint32_t priority) {
  if (priority == AX_PRIORITY_FREE || priority >= AX_PRIORITY_STACKS) return;
  Lock lock;
  vpb->priority = priority;
}

// Each setter locks only for itself, so a block can be mixed between two calls: set the addresses,
// format and gains first and the run state last.
void AXSetVoiceState(AXVPB* vpb, uint16_t state) {
  Lock lock;
  vpb->pb.state = state;
}

void AXSetVoiceSrcType(AXVPB* vpb, uint32_t type) {
  Lock lock;
  vpb->pb.srcType = type;
}

// Also replaces the position fraction and the last samples used for interpolation;
// AXSetVoiceSrcRatio leaves those alone and suits a pitch change during play.
void AXSetVoiceSrc(AXVPB* vpb, const AXPBSRC* src) {
  Lock lock;
  vpb->pb.src = *src;
}

void AXSetVoiceSrcRatio(AXVPB* vpb, float ratio) {
  const double fixed = std::round(double(ratio) * 65536.0);
  // Limited before the cast, which is undefined out of range. A ratio of 1.5 gives 98304, or
  // 0x18000: high half 1, low half 0x8000.
  const uint32_t r = fixed <= 0 ? 0 : (fixed >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(fixed));
  Lock lock;
  vpb->pb.src.ratioHi = uint16_t(r >> 16);
  vpb->pb.src.ratioLo = uint16_t(r);
}

void AXSetVoiceAdpcm(AXVPB* vpb, const AXPBADPCM* adpcm) {
  Lock lock;
  vpb->pb.adpcm = *adpcm;
}

void AXSetVoiceAdpcmLoop(AXVPB* vpb, const AXPBADPCMLOOP* loop) {
  Lock lock;
  vpb->pb.adpcmLoop = *loop;
}

void AXSetVoiceAddr(AXVPB* vpb, const AXPBADDR* addr) {
  Lock lock;
  vpb->pb.addr = *addr;
}

// The renderer writes the volume it reached back after each block, so this call restarts the
// envelope from the given value. The gains in AXSetVoiceMix behave the same way.
void AXSetVoiceVe(AXVPB* vpb, const AXPBVE* ve) {
  Lock lock;
  vpb->pb.ve = *ve;
}

void AXSetVoiceMix(AXVPB* vpb, const AXPBMIX* mix) {
  Lock lock;
  vpb->pb.mix = *mix;
}

void AXSetVoiceMixerCtrl(AXVPB* vpb, uint32_t mixerCtrl) {
  Lock lock;
  vpb->pb.mixerCtrl = mixerCtrl;
}

void AXSetVoiceRmtOn(AXVPB* vpb, uint16_t on) {
  Lock lock;
  vpb->pb.rmtOn = on;
}

void AXSetVoiceRmtIIR(AXVPB* vpb, uint16_t on, uint16_t a0, uint16_t b0) {
  Lock lock;
  vpb->pb.lpfOn = on;
  vpb->pb.lpfA0 = a0;
  vpb->pb.lpfB0 = b0;
}

void AXSetVoiceRmtMix(AXVPB* vpb, const AXPBRMTMIX* mix) {
  Lock lock;
  vpb->pb.rmtMix = *mix;
}

void AXSetVoiceRmtMixerCtrl(AXVPB* vpb, uint32_t ctrl) {
  Lock lock;
  vpb->pb.rmtMixerCtrl = ctrl;
}

// At 1000 Hz, b is about 0.8217, giving b0 = 26925 and a0 = 5842; together they make 32767, so a
// steady input passes at about full level.
void AXGetLpfCoefs(uint16_t freq, uint16_t* a0, uint16_t* b0) {
  // y[n] = a0 x[n] + b0 y[n-1], both 0.15: b0 = e^(-2 pi f / rate), a0 = 1 - b0.
  const double b = std::exp(-2.0 * M_PI * double(freq) / double(kAIHostRate));
  *b0 = uint16_t(std::lround(b * 32767.0));
  *a0 = uint16_t(std::lround((1.0 - b) * 32767.0));
}

// Both change under one lock, so the mixer cannot pair a new callback with an old context.
void AXRegisterAuxACallback(AXAuxCallback callback, void* context) {
  Lock lock;
  TheAx().auxA = callback;
  TheAx().auxAContext = context;
}

void AXGetAuxACallback(AXAuxCallback* callback, void** context) {
  Lock lock;
  *callback = TheAx().auxA;
  *context = TheAx().auxAContext;
}

void AXSetAuxAReturnVolume(uint16_t volume) {
  Lock lock;
  TheAx().auxAReturn = volume;
}

AXFrameCallback AXRegisterCallback(AXFrameCallback callback) {
  Lock lock;
  const AXFrameCallback old = TheAx().frame;
  TheAx().frame = callback;
  return old;
}

void AXSetMode(uint32_t mode) {
  Lock lock;
  TheAx().mode = mode;
}

uint32_t AXGetMode() { return TheAx().mode; }

void AXSetCompressor(uint32_t on) {
  Lock lock;
  TheAx().compressor = on;
}

// Skips the frame callback but otherwise counts as a real block: voices, gains and the controller
// ring all move on.
void AXHostMixBlock(int16_t* stereo) {
  Lock lock;
  Mix(TheAx(), stereo);
}

int32_t AXRmtGetSamples(int32_t channel, int16_t* out, int32_t count) {
  if (channel < 0 || channel >= AX_MAX_RMT_CHANNELS || out == nullptr || count <= 0) return 0;
  Lock lock;
  const Ax& ax = TheAx();
  // The four channels share one read count, so it stays put here: read each channel, then call
  // AXRmtAdvancePtr once.
  const uint64_t n = std::min<uint64_t>(uint64_t(count), ax.rmtWritten - ax.rmtRead);
  for (uint64_t i = 0; i < n; ++i) out[i] = ax.rmt[channel][(ax.rmtRead + i) % Ax::kRmtRing];
  return int32_t(n);
}

void AXRmtAdvancePtr(int32_t count) {
  if (count <= 0) return;
  Lock lock;
  Ax& ax = TheAx();
  // Held to what is unread; a read count past the written one would make the unsigned difference
  // wrap to a huge number.
  ax.rmtRead += std::min<uint64_t>(uint64_t(count), ax.rmtWritten - ax.rmtRead);
}
