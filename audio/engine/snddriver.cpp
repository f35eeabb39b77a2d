/*
 * Puts AX hardware voices and software mixer voices behind one numbering, hardware first.
 * SNDPLATFORM_playtimbre sends a sound to PlayHardware or PlaySoftware, and later changes reach
 * its channels through EachChannel. For output, the AX aux callback copies out the slice mixed
 * last and wakes the audio thread, whose SNDDRV_threadpass mixes the next one under the engine
 * lock and runs the timers on every third frame or later. iSNDserve collects hardware voices that
 * have played out. SNDPLATFORM_init sets all this up and SNDPLATFORM_restore takes it down in an
 * order that keeps the callback and thread off freed memory.
 */
#include "audio/engine/snddriver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "audio/engine/dspmixer.h"
#include "audio/engine/sndbank.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/sndmath.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndmix.h"
#include "audio/engine/sndpacket.h"
#include "audio/engine/sndrmt.h"
#include "audio/engine/sndspeakers.h"
#include "audio/engine/sndvoice.h"
#include "audio/engine/sndvtimer.h"
#include "audio/engine/unpack/sndunpack.h"
#include "sdk/ai/ai.h"
#include "sdk/ax/ax.h"
#include "sdk/os/os.h"

namespace Snd {

SndDriver& snddrv() {
  static SndDriver d;
  return d;
}

namespace {

// The audio thread and what wakes it. A message queue, not a thread queue: a
// wake-up sent while the thread is busy is kept, so a stop request is never lost.
struct AudioThread {
  OSThread thread{};
  OSMessageQueue queue{};
  OSMessage slots[1] = {};
  // Set only when init started the thread; the callback sends no wake-ups without it.
  bool running = false;
  volatile bool stop = false;
  // Counted by the interrupt, cleared by the thread: shared without the lock.
  std::atomic<uint32_t> everythird{0};
  bool everyother = false;
  float curTick = 0.1f;
  int variableTick = 0;
};
AudioThread& T() {
  static AudioThread t;
  return t;
}

// StartMixer moves each buffer up by as much as 31 bytes to a 32-byte boundary, which leaves at
// least 385 of these for samples.
constexpr int kOutputBufferBytes = 416;

// Does no range check, so callers test Valid first.
CHANPUB& V(int voice) { return sndvoices().voices[voice]; }
bool Valid(int voice) { return voice >= 0 && voice < sndvoices().count; }
// A negative masterIndex marks a voice that is itself a master.
int MasterOf(int voice) { return V(voice).masterIndex >= 0 ? V(voice).masterIndex : voice; }
bool IsHardware(int voice) { return (V(voice).kind & kKindHardware) != 0; }
bool IsSoftware(int voice) { return (V(voice).kind & kKindSoftware) != 0 && !IsHardware(voice); }
// With 64 hardware voices, voice 70 is mixer voice 6. The result is negative for a hardware voice.
int MixVoice(int voice) { return voice - snddrv().settings.hardwareVoices; }

// Every channel voice of the sound at `voice` (its master's member list).
template <typename Fn>
void EachChannel(int voice, Fn fn) {
  const CHANPUB& m = V(MasterOf(voice));
  if (m.memberCount == 0) {
    fn(voice, 0);
    return;
  }
  for (int c = 0; c < m.memberCount; ++c) fn(int(m.members[c]), c);
}

uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Ends one hardware channel. Mode 0 gives the AX voice back at once, mode 2 leaves that to
// FreeNextFrame, and any other mode only forgets the pointer, for a voice AX has already taken
// away. The mixer channel is released first in every mode, while the pointer is still there.
void FreeAxVoice(int voice, int mode) {
  if (voice < 0 || voice >= kMaxHardwareVoices) return;
  SndDriver& d = snddrv();
  SNDDRVVOICE& r = d.voices[voice];
  if (r.voice) SNDDRV_DSPMixerReleaseChannel(r.voice);
  r.start = -1;
  // The state test keeps an already free voice from being freed again.
  if (Valid(voice) && V(voice).state != kVoiceFree) SNDVOICEI_free(voice);
  if (mode == 0) {
    if (r.voice) AXFreeVoice(r.voice);
    r.voice = nullptr;
  } else if (mode == 2) {
    // The three tests make sure a voice is counted once, as freePendingCount has to match the
    // number of flags set.
    if (!r.released && r.voice && !r.freePending) {
      r.freePending = 1;
      ++d.freePendingCount;
    }
  } else {
    // AX owns the voice again, so a pending free is cancelled; FreeNextFrame would otherwise hand
    // it back a second time.
    if (r.freePending) {
      r.freePending = 0;
      --d.freePendingCount;
    }
    r.voice = nullptr;
  }
  r.released = 1;
}

// AX calls this when it takes a voice away for another request. The user context is the channel
// voice number given at AXAcquireVoice.
void CallbackDropVoice(void* vpb) {
  AXVPB* dropped = static_cast<AXVPB*>(vpb);
  const int voice = int(dropped->userContext);
  if (!Valid(voice)) return;
  EachChannel(voice, [&](int v, int) {
    if (v >= kMaxHardwareVoices || snddrv().voices[v].voice == nullptr) return;
    // Losing one channel ends the whole sound: the dropped voice is only forgotten, while its
    // partners are marked to be freed by the next FreeNextFrame.
    FreeAxVoice(v, snddrv().voices[v].voice == dropped ? 1 : 2);
    snddrv().voices[v].playing = 0;
  });
}

void FreeNextFrame() {
  SndDriver& d = snddrv();
  for (int i = 0; i < kMaxHardwareVoices && d.freePendingCount > 0; ++i) {
    SNDDRVVOICE& r = d.voices[i];
    if (!r.freePending) continue;
    if (r.voice) AXFreeVoice(r.voice);
    r.freePending = 0;
    --d.freePendingCount;
    r.voice = nullptr;
  }
}

// Gets an AX voice for every channel or for none.
bool AllocateAxVoice(int master) {
  SndDriver& d = snddrv();
  const CHANPUB& m = V(master);
  const int n = std::max<int>(m.memberCount, 1);
  for (int c = 0; c < n; ++c) {
    const int v = m.memberCount ? m.members[c] : master;
    SNDDRVVOICE& r = d.voices[v];
    r.voice = AXAcquireVoice(SNDDRV_axpriority(m.priority), CallbackDropVoice, uint32_t(v));
    if (r.voice == nullptr) {
      r.released = 1;
      // Hands back the channels acquired so far. A sound without a member list fails at c = 0, so
      // this loop never reads an empty list.
      for (int b = c - 1; b >= 0; --b) {
        SNDDRVVOICE& back = d.voices[m.members[b]];
        if (back.voice) AXFreeVoice(back.voice);
        back.voice = nullptr;
        back.released = 1;
      }
      return false;
    }
    r.released = 0;
    const CHANPUB& cv = V(v);
    SNDI_aztospkrvol(cv.azimuth, r.gains);
    // Full volume with dry level 127 gives 127 * 258 = 32766, just inside a signed 16-bit value.
    const int volume = int(cv.volume * float(cv.dryLevel) * 258.0f);
    const uint16_t aux = c >= 5 ? 0 : uint16_t(std::clamp(cv.volume * cv.fxLevel[0] * 32767.0f, 0.0f, 65535.0f));
    SNDDRV_DSPMixerInitChannel(r.voice, c >= 5 ? kMixSilentInput : 0, volume, aux, r.gains, cv.azimuth,
                               c >= 5 || cv.noPan);
  }
  return true;
}

// The nibble of sample n: frames of 16 nibbles, a two-nibble header, 14 samples.
uint32_t AdpcmNibble(uint32_t n) { return n / 14 * 16 + 2 + n % 14; }

int PlayHardware(const SNDIPATCHHEADER* h, const uint8_t* base, int master) {
  SndDriver& d = snddrv();
  const bool loop = h->loopLength >= 0;
  const int32_t loopStart = loop ? std::max(h->loopStart, 0) : 0;
  // For a looped sound loopLength is taken as the number of the last sample, not as a count, which
  // matches the sampleCount - 1 of the other case.
  const int32_t loopEnd = loop ? h->loopLength : h->sampleCount - 1;
  if (h->sampleCount <= 0) return kErrNoVoice;
  const bool adpcm = h->codec == 18;
  if (!adpcm && h->codec != 7) return kErrNoVoice;
  const uint8_t* data0 = base + h->dataOffset[0];
  const uint32_t physical = uint32_t(reinterpret_cast<uintptr_t>(data0));
  uint32_t start;
  uint32_t scaledLoop = uint32_t(loopStart), scaledEnd = uint32_t(loopEnd);
  if (adpcm) {
    // The setup is read up to byte 45. Checking before any voice is acquired means there is
    // nothing to undo on failure.
    for (int c = 0; c < h->channels; ++c)
      if (h->setup[c].bytes == nullptr || h->setup[c].length < 46) return kErrNoVoice;
    // AX counts ADPCM addresses in nibbles and 16-bit PCM in words: byte address 0x1000 becomes
    // 0x2000 here and 0x800 below.
    start = physical * 2;
    // Exact nibble positions: scaling by 8/7 lands a sample or two early.
    scaledLoop = AdpcmNibble(scaledLoop);
    // The last of 28 samples is number 27, at nibble 16 + 2 + 13 = 31.
    scaledEnd = AdpcmNibble(scaledEnd);
  } else {
    start = physical / 2;
  }
  d.voices[master].start = int32_t(start);
  if (!AllocateAxVoice(master)) {
    d.voices[master].start = -1;
    return kErrNoVoice;
  }
  const CHANPUB& m = V(master);
  // Repeated now that the AX voices exist, since these calls pass nothing to the hardware without
  // one.
  EachChannel(master, [&](int v, int) {
    Hal::SetPan(v);
    Hal::SetVol(v);
    SNDPLATFORM_setfxlevel(v, 0);
  });
  // Source step in 16.16 fixed point: a sample at kOutputRate with finalPitch 4096 gives 65536,
  // which is 1.0, and finalPitch 8192 gives twice that.
  const uint32_t ratio = uint32_t(uint64_t(65536) * m.sampleRate / kOutputRate * m.finalPitch / 4096);
  EachChannel(master, [&](int v, int c) {
    SNDDRVVOICE& r = d.voices[v];
    AXPBADPCM ad{};
    AXPBADPCMLOOP adl{};
    if (adpcm) {
      const uint8_t* s = h->setup[c].bytes;
      for (int i = 0; i < 16; ++i) ad.a[i / 2][i % 2] = Be16(s + 2 * i);
      ad.gain = Be16(s + 32);
      ad.pred_scale = Be16(s + 34);
      ad.yn1 = Be16(s + 36);
      ad.yn2 = Be16(s + 38);
      // The decoder state to resume with at the loop start; a one-shot leaves it zero.
      if (loop) adl = {Be16(s + 40), Be16(s + 42), Be16(s + 44)};
    } else {
      ad.gain = 0x800;
    }
    // Each channel starts at its own data offset (for channels laid out one after
    // another that is the stride apart).
    const uint32_t own = uint32_t(reinterpret_cast<uintptr_t>(base + h->dataOffset[c]));
    uint32_t chanStart = adpcm ? own * 2 : own / 2;
    // The end address is the last sample itself.
    const uint32_t loopAddr = chanStart + scaledLoop;
    const uint32_t endAddr = chanStart + scaledEnd;
    // Skips the header of the first frame. This comes after the loop and end addresses because
    // AdpcmNibble has already counted those two nibbles for them.
    if (adpcm) chanStart += 2;
    AXPBADDR addr{};
    addr.loopFlag = loop ? 1 : 0;
    addr.format = adpcm ? AX_PB_FORMAT_ADPCM : AX_PB_FORMAT_PCM16;
    addr.loopAddress = loopAddr;
    addr.endAddress = endAddr;
    addr.currentAddress = chanStart;
    AXPBSRC src{};
    src.ratioHi = uint16_t(ratio >> 16);
    src.ratioLo = uint16_t(ratio);
    AXSetVoiceSrcType(r.voice, AX_SRC_TYPE_LINEAR);
    AXSetVoiceSrc(r.voice, &src);
    AXSetVoiceAdpcm(r.voice, &ad);
    AXSetVoiceAdpcmLoop(r.voice, &adl);
    AXSetVoiceAddr(r.voice, &addr);
    // The voice also goes to the remote speaker, through a low-pass set up for 3000 Hz.
    if (d.remoteFlags & 0x4) {
      uint16_t a0 = 0, b0 = 0;
      AXSetVoiceRmtOn(r.voice, 1);
      AXGetLpfCoefs(3000, &a0, &b0);
      AXSetVoiceRmtIIR(r.voice, 1, a0, b0);
    } else {
      AXSetVoiceRmtOn(r.voice, 0);
    }
    r.start = int32_t(start);
    // Started only once address, rate and decoder state are set. The playing flag comes last:
    // iSNDserve takes a stopped AX voice with that flag for one that has ended.
    AXSetVoiceState(r.voice, AX_PB_STATE_RUN);
    r.playing = 1;
  });
  return 0;
}

int PlaySoftware(const SNDIPATCHHEADER* h, const uint8_t* base, int master, int timemult, int lowpass,
                 int highpass) {
  // Codec 7 needs no unpacker; any other codec must have one for one-shot sources.
  const bool decodable = h->codec == 7 || MIXI_getunpack(h->codec, kUnpackOneShot).init != nullptr;
  if (!decodable || h->sampleCount <= 0) return kErrNoVoice;
  const bool loop = h->loopLength >= 0;
  // The sample lies in its bank: a coded one is read no further than the bank's end.
  const int slot = V(master).bank;
  const BANKVER5* image = slot >= 0 ? SNDBANKI_image(slot) : nullptr;
  const uint8_t* end = image != nullptr ? reinterpret_cast<const uint8_t*>(image) + SNDBANKI_size(slot) : nullptr;
  EachChannel(master, [&](int v, int c) {
    const uint8_t* data = base + h->dataOffset[c];
    // Without a known bank the read is unbounded; data at or beyond the bank's end gets 0 bytes.
    const size_t bytes = end == nullptr ? kUnboundedBytes : data < end ? size_t(end - data) : 0;
    MIX_playinit(MixVoice(v), h->codec, kSourceOneShot, data, nullptr, nullptr, 0, h->channels, h->sampleCount,
                 loop ? std::max(h->loopStart, 0) : 0, loop ? h->loopLength : 0, h->version, c, bytes);
    // SetPan ends in SetVol, so this sets the gains and effect sends as well.
    Hal::SetPan(v);
  });
  SNDPLATFORM_setpitch(master);
  SNDPLATFORM_timemult(master, timemult);
  SNDPLATFORM_lowpass(master, lowpass);
  SNDPLATFORM_highpass(master, highpass);
  // A loop of its own, so that no channel starts before all of them are fully set up.
  EachChannel(master, [&](int v, int) { MIX_play(MixVoice(v)); });
  return 0;
}

void StartMixer() {
  SndDriver& d = snddrv();
  MIXCREATEPARAMS p;
  p.rate = kOutputRate;
  p.voiceFree = SNDDRV_mixvoicefree;
  p.voices = uint8_t(d.settings.softwareVoices);
  // Mono output still mixes two channels.
  p.channels = uint8_t(d.settings.outputChannels == 1 ? 2 : d.settings.outputChannels);
  // On failure mixerRunning stays false, and software sounds are then refused with kErrNoVoice.
  if (MIX_create(&p) != 0) return;
  d.mixerChannels = p.channels;
  SNDSYS_entercritical();
  for (int c = 0; c < d.mixerChannels; ++c) {
    uint8_t* raw = static_cast<uint8_t*>(SNDMEMI_allocz(kOutputBufferBytes));
    // An address ending in 0x14 moves up to 0x20. The raw pointer is kept beside it because only
    // that one can be freed.
    d.outputs[c] = raw ? reinterpret_cast<int32_t*>((reinterpret_cast<uintptr_t>(raw) + 31) & ~uintptr_t(31)) : nullptr;
    d.outputRaw[c] = raw;
  }
  SNDSYS_leavecritical();
  // Set last, as the callback and the thread look at the outputs only when this is true.
  d.mixerRunning = true;
}

void StopMixer() {
  SndDriver& d = snddrv();
  if (!d.mixerRunning) return;
  // Cleared before the buffers go, so the callback no longer reads them.
  d.mixerRunning = false;
  SNDSYS_entercritical();
  for (int c = 0; c < kMixMaxChannels; ++c) {
    SNDMEMI_free(d.outputRaw[c]);
    d.outputRaw[c] = nullptr;
    d.outputs[c] = nullptr;
  }
  SNDSYS_leavecritical();
  MIX_destroy();
}

// Makes one pass per message. The queue holds a single message and senders do not wait, so
// wake-ups that pile up during a long pass become one. The stop flag is tested after waking and
// before any mixing.
void* ThreadMain(void*) {
  AudioThread& t = T();
  for (;;) {
    OSMessage m = nullptr;
    OSReceiveMessage(&t.queue, &m, OS_MESSAGE_BLOCK);
    if (t.stop) break;
    SNDDRV_threadpass();
  }
  return nullptr;
}

}  // namespace

void SNDI_mutexalloc() {
  SndDriver& d = snddrv();
  if (d.mutexInited) return;
  OSInitMutex(&d.mutex);
  d.mutexInited = true;
}

// Nothing to release: the mutex is part of the static driver record and stays initialised.
void SNDI_mutexfree() {}
void SNDI_mutexlock() { OSLockMutex(&snddrv().mutex); }
void SNDI_mutexunlock() { OSUnlockMutex(&snddrv().mutex); }

int SNDPLATFORM_hardwarevoices() { return snddrv().settings.hardwareVoices; }
int SNDPLATFORM_totalvoices() { return snddrv().settings.hardwareVoices + snddrv().settings.softwareVoices; }

// Maps the engine's priorities to the AX range of 1 to 31: 100 gives 30, 50 gives 15 and 0 gives
// 1. 101 is set apart as 31, the AX priority that is never dropped.
uint32_t SNDDRV_axpriority(int priority) {
  if (priority == 101) return 31;
  const int p = SNDI_ftoiround(float(priority) * 0.3f);
  return uint32_t(std::clamp(p, 1, 31));
}

// Hardware wins when both kinds are asked for. With neither, the outputs are left as they were, so
// callers need to preset them.
void SNDPLATFORM_getvoicerange(int kinds, int* first, int* end) {
  const SndDriver& d = snddrv();
  if (kinds & kKindHardware) {
    *first = 0;
    *end = d.settings.hardwareVoices;
  } else if (kinds & kKindSoftware) {
    *first = d.settings.hardwareVoices;
    *end = d.settings.hardwareVoices + d.settings.softwareVoices;
  }
}

int SNDPLATFORM_init(const SndPlatformSettings& settings) {
  SndDriver& d = snddrv();
  if (d.started) return 0;
  d.settings = settings;
  // The voice counts are held to the sizes of the per-voice arrays.
  d.settings.hardwareVoices = std::clamp(settings.hardwareVoices, 0, kMaxHardwareVoices);
  d.settings.softwareVoices = std::clamp(settings.softwareVoices, 0, kMaxSoftwareVoices);
  d.settings.outputChannels = std::clamp(settings.outputChannels, 1, 4);
  SNDDRV_DSPMixerInit(d.settings.outputChannels);
  // -1 chooses the default of 20 ms; other periods are held to 10 to 100 ms.
  float period = settings.variableTimerMs == -1.0f ? 20.0f : std::clamp(settings.variableTimerMs, 10.0f, 100.0f);
  d.settings.variableTimerMs = period;
  // 20 ms gives a step of 0.5, which SNDDRV_threadpass adds at each timer service.
  d.variableStep = 10.0f / period;
  d.remoteFlags = 0;
  AIInit(nullptr);
  AXInit();
  AXSetCompressor(0);
  // Three channels become four here, before StartMixer takes its channel count from the setting.
  if (d.settings.outputChannels > 2) {
    AXSetMode(AX_MODE_DPL2);
    d.settings.outputChannels = 4;
  } else {
    AXSetMode(AX_MODE_STEREO);
  }
  for (SNDDRVVOICE& r : d.voices) r = SNDDRVVOICE{};
  if (d.settings.softwareVoices > 0 && !d.mixerRunning) StartMixer();
  d.freePendingCount = 0;
  SNDSYS_entercritical();
  // A failed allocation is tolerated: users of the bus records test for null.
  d.buses = static_cast<SNDBUSREC**>(SNDMEMI_allocz(kMaxFxBuses * int(sizeof(SNDBUSREC*))));
  for (int b = 0; d.buses && b < kMaxFxBuses; ++b) {
    d.buses[b] = static_cast<SNDBUSREC*>(SNDMEMI_allocz(int(sizeof(SNDBUSREC))));
    if (d.buses[b]) *d.buses[b] = SNDBUSREC{};
  }
  SNDSYS_leavecritical();
  AudioThread& t = T();
  // An earlier SNDPLATFORM_restore leaves this true, and a new thread would end at its first
  // message.
  t.stop = false;
  t.everythird = 0;
  t.curTick = 0.1f;
  sndvtimer().tick = 0;
  sndvtimer().serviced = -1;  // a restart's first tick is new whatever the last one was
  if (d.settings.startThread) {
    OSInitMessageQueue(&t.queue, t.slots, 1);
    static uint8_t stack[32 * 1024];
    // The stack is passed by its upper end, since it grows downwards. The thread is created
    // suspended, hence the resume, and not detached, so that SNDPLATFORM_restore can join it.
    OSCreateThread(&t.thread, ThreadMain, nullptr, stack + sizeof stack, sizeof stack, 1, 0);
    OSResumeThread(&t.thread);
    t.running = true;
  }
  // Hooked up last, when the mixer, its buffers and the thread's queue are ready.
  AXRegisterAuxACallback(SNDDRV_audiocallback, nullptr);
  AXSetAuxAReturnVolume(0xFFFF);
  d.started = true;
  return 0;
}

int SNDPLATFORM_restore() {
  SndDriver& d = snddrv();
  if (!d.started) return 0;
  // Unhooked first, so nothing reads the outputs or wakes the thread during the teardown.
  AXRegisterAuxACallback(nullptr, nullptr);
  AudioThread& t = T();
  if (t.running) {
    // The thread is told to stop and joined: it may hold the engine lock, and
    // neither unlocking for it nor killing it would be safe.
    t.stop = true;
    // If the queue is full this send is dropped, but the message already waiting wakes the thread
    // just as well.
    OSSendMessage(&t.queue, nullptr, OS_MESSAGE_NOBLOCK);
    OSJoinThread(&t.thread, nullptr);
    t.running = false;
  }
  SNDSYS_entercritical();
  for (int i = 0; i < kMaxHardwareVoices; ++i)
    if (d.voices[i].voice) {
      AXFreeVoice(d.voices[i].voice);
      d.voices[i] = SNDDRVVOICE{};
    }
  for (int b = 0; d.buses && b < kMaxFxBuses; ++b) SNDMEMI_free(d.buses[b]);
  SNDMEMI_free(d.buses);
  d.buses = nullptr;
  SNDSYS_leavecritical();
  // Only after the join, as the thread mixes into these buffers.
  StopMixer();
  AXQuit();
  AIReset();
  d.started = false;
  return 0;
}

int SNDPLATFORM_playtimbre(const SNDIPATCHHEADER* h, const uint8_t* base, int voice, int timemult,
                           int lowpass, int highpass) {
  if (!Valid(voice)) return kErrNoVoice;
  CHANPUB& m = V(voice);
  m.sampleRate = h->sampleRate;
  m.sampleCount = h->sampleCount;
  m.codec = h->codec;
  // Each channel gets its own copy because SNDPLATFORM_getcurframe reads the codec from the voice
  // it is asked about.
  EachChannel(voice, [&](int v, int) {
    V(v).sampleRate = h->sampleRate;
    V(v).codec = h->codec;
  });
  // The time multiplier and both cut-offs have no effect on a hardware voice.
  if (IsHardware(voice)) return PlayHardware(h, base, voice);
  if (IsSoftware(voice) && snddrv().mixerRunning)
    return PlaySoftware(h, base, voice, timemult, lowpass, highpass);
  return kErrNoVoice;
}

int SNDPLATFORM_stop(int voice) {
  if (!Valid(voice)) return kErrBadHandle;
  int result = 0;
  const int master = MasterOf(voice);
  int members[kMaxSoundVoices];
  int n = 0;
  // The members are noted first, so the loop below does not depend on the master's list while its
  // voices are being freed.
  EachChannel(master, [&](int v, int) { members[n++] = v; });
  for (int i = 0; i < n; ++i) {
    const int v = members[i];
    if (IsHardware(v) && v < kMaxHardwareVoices) {
      SNDDRVVOICE& r = snddrv().voices[v];
      if (r.voice == nullptr) {
        // A channel without an AX voice turns the result into an error, but the remaining channels
        // are still stopped.
        result = kErrBadHandle;
        continue;
      }
      AXSetVoiceState(r.voice, AX_PB_STATE_STOP);
      if (r.playing) {
        FreeAxVoice(v, 0);
        r.playing = 0;
      }
    } else if (IsSoftware(v)) {
      MIX_stop(MixVoice(v));
      SNDVOICEI_free(v);
    }
  }
  return result;
}

void SNDI_stopvoice(int voice) {
  if (!Valid(voice)) return;
  const int master = MasterOf(voice);
  // A voice of neither kind has nothing to stop on the platform and is only ended in the voice
  // table.
  if (V(master).kind & (kKindHardware | kKindSoftware)) SNDPLATFORM_stop(master);
  SNDVOICEI_stopsound(master);
}

int SNDPLATFORM_setpitch(int voice) {
  if (!Valid(voice)) return kErrBadHandle;
  const int master = MasterOf(voice);
  const CHANPUB& m = V(master);
  int result = 0;
  if (IsHardware(master)) {
    // The AX ratio as a float: finalPitch 4096 at kOutputRate gives 1.0.
    const float ratio = float((int64_t(m.sampleRate) * 4096 / kOutputRate * m.finalPitch) >> 12) / 4096.0f;
    EachChannel(master, [&](int v, int) {
      AXVPB* pv = v < kMaxHardwareVoices ? snddrv().voices[v].voice : nullptr;
      if (pv == nullptr) {
        result = kErrBadHandle;
        return;
      }
      AXSetVoiceSrcRatio(pv, ratio);
    });
  } else if (IsSoftware(master)) {
    // The mixer's step is 16.16: at kOutputRate, 4096 * 32768 >> 11 = 65536, which is 1.0.
    const uint32_t step = uint32_t((uint64_t(m.finalPitch) * ((uint64_t(m.sampleRate) << 15) / kOutputRate)) >> 11);
    EachChannel(master, [&](int v, int) { MIX_setpitch(MixVoice(v), step); });
  }
  return result;
}

void SNDPLATFORM_timemult(int voice, int mult) {
  if (!Valid(voice) || !IsSoftware(MasterOf(voice))) return;
  EachChannel(voice, [&](int v, int) { MIX_settimemult(MixVoice(v), mult); });
}

// Works on a single channel voice; SNDCTRL_filteradd does the walk over the sound.
int SNDPLATFORM_filteradd(int voice, const SNDFILTERDEF* definition) {
  if (!Valid(voice) || definition == nullptr) return kErrBadHandle;
  // Only the mixer's voices run stages; a hardware voice has no chain.
  if (!IsSoftware(MasterOf(voice))) return kErrNoFilter;
  MIX_filteradd(MixVoice(voice), 0, definition);
  return 0;
}

void SNDPLATFORM_lowpass(int voice, int cutoff) {
  if (!Valid(voice) || !IsSoftware(MasterOf(voice))) return;
  // The play options' 65535 is open; below it the value is a cut-off in hertz.
  const float fraction = cutoff >= 65535 ? 1.0f : float(cutoff) / (0.5f * float(kOutputRate));
  // The mixer takes a fraction of half the output rate, so a cut-off of kOutputRate / 4 arrives as
  // 0.5.
  EachChannel(voice, [&](int v, int) { MIX_setlowpass(MixVoice(v), fraction); });
}

void SNDPLATFORM_highpass(int voice, int value) {
  if (!Valid(voice) || !IsSoftware(MasterOf(voice))) return;
  EachChannel(voice, [&](int v, int) { MIX_sethighpass(MixVoice(v), value); });
}

int SNDPLATFORM_setfxlevel(int voice, int bus) {
  if (!Valid(voice) || bus < 0 || bus >= kMaxFxBuses) return kErrUnsupported;
  SndDriver& d = snddrv();
  const CHANPUB& c = V(voice);
  // The send follows the volume, so it has to be set again after each volume change, which
  // Hal::SetVol does.
  const float level = c.volume * c.fxLevel[bus];
  if (IsHardware(voice)) {
    if (voice >= kMaxHardwareVoices || d.voices[voice].voice == nullptr) return 0;
    const uint16_t value = uint16_t(std::clamp(level * 32767.0f, 0.0f, 65535.0f));
    const SNDBUSREC* rec = d.buses ? d.buses[bus] : nullptr;
    if (rec != nullptr && d.remoteFlags != 0 && (rec->flags & 0x4))
      SNDDRV_DSPMixerSetAuxBus(d.voices[voice].voice, value, rec->remoteChannel);
    // Independent of the test above: a record whose mask is 0 can get both the remote send and
    // this one.
    if (rec == nullptr || rec->mask == 0) SNDDRV_DSPMixerSetAuxBus(d.voices[voice].voice, value, 16);
    return 0;
  }
  if (IsSoftware(voice)) {
    SNDMIX_setwetgain(MixVoice(voice), bus, level);
    return 0;
  }
  return kErrUnsupported;
}

int SNDPLATFORM_getcurframe(int voice) {
  if (!Valid(voice)) return kErrBadHandle;
  if (IsSoftware(voice)) return MIX_getframe(MixVoice(voice));
  if (!IsHardware(voice) || voice >= kMaxHardwareVoices) return 0;
  const SNDDRVVOICE& r = snddrv().voices[voice];
  if (r.voice == nullptr || r.start == -1) return 0;
  // AX updates the block from its interrupt, so state and address are read as a pair with
  // interrupts off.
  const BOOL level = OSDisableInterrupts();
  const AXPB& pb = r.voice->pb;
  const uint32_t at = pb.state == AX_PB_STATE_STOP ? pb.addr.endAddress : pb.addr.currentAddress;
  OSRestoreInterrupts(level);
  // The start is an unsigned address kept in a signed field. Casting it back before widening keeps
  // a high address from turning negative.
  const int64_t delta = int64_t(at) - int64_t(uint32_t(r.start));
  // An ADPCM frame of 16 nibbles holds 14 samples, hence 7 / 8. A PCM distance is already in
  // samples.
  return int(V(voice).codec == 18 ? delta * 7 / 8 : delta);
}

int SNDPLATFORM_outputlatency() { return kErrUnsupported; }

int SNDPLATFORM_packetoverhead() { return 0; }
int SNDPLATFORM_packetplaycreate(int, void*) { return 0; }
int SNDPLATFORM_packetplaydestroy(int) { return 0; }

// Starts a voice fed by packets, which only the mixer can play. The codec is taken from the voice
// record, so the caller has to set it beforehand. There is no sample count and no loop, and the
// channels start together after all settings, as in PlaySoftware.
int SNDPLATFORM_packetplay(int player, int voice, int timemult, int lowpass, int highpass,
                           const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attr) {
  if (!Valid(voice) || !IsSoftware(voice) || !snddrv().mixerRunning) return kErrUnsupported;
  (void)player;
  CHANPUB& m = V(voice);
  m.sampleRate = format->rate;
  m.sampleCount = 0;
  EachChannel(voice, [&](int v, int c) {
    MIX_playinit(MixVoice(v), m.codec, kSourcePacket, nullptr, nullptr, attr->stretch[c], attr->stretchSize[c],
                 format->channels, 0, -1, -1, attr->mode, c);
  });
  SNDPLATFORM_setpitch(voice);
  EachChannel(voice, [&](int v, int) {
    Hal::SetPan(v);
    Hal::SetVol(v);
  });
  SNDPLATFORM_timemult(voice, timemult);
  SNDPLATFORM_lowpass(voice, lowpass);
  SNDPLATFORM_highpass(voice, highpass);
  EachChannel(voice, [&](int v, int) { MIX_play(MixVoice(v)); });
  return 0;
}

void Hal::SetVolInternal(int voice) {
  if (!Valid(voice)) return;
  const CHANPUB& c = V(voice);
  SndDriver& d = snddrv();
  if (IsHardware(voice)) {
    if (voice < kMaxHardwareVoices && d.voices[voice].voice)
      SNDDRV_DSPMixerSetVol(d.voices[voice].voice, int(c.volume * float(c.dryLevel) * 258.0f));
  } else if (IsSoftware(voice)) {
    const float g = c.volume * float(c.dryLevel) / 127.0f;
    const int mv = MixVoice(voice);
    if (mv < 0 || mv >= kMaxSoftwareVoices) return;
    // The pan gains were stored by Hal::SetPan: volume 0.5 at dry level 127 with a gain of 0.707
    // gives about 0.354.
    for (int i = 0; i < d.mixerChannels; ++i) SNDMIX_setdrygain(mv, i, g * d.mixGains[mv][i]);
  }
}

void Hal::SetVol(int voice) {
  if (!Valid(voice)) return;
  SetVolInternal(voice);
  // With this bit every effect bus follows the volume, otherwise bus 0 alone.
  if (V(voice).renderMode & 0x4) {
    for (int b = 0; b < kMaxFxBuses; ++b) SNDPLATFORM_setfxlevel(voice, b);
  } else {
    SNDPLATFORM_setfxlevel(voice, 0);
  }
}

void Hal::SetDry(int voice) {
  if (Valid(voice) && (IsHardware(voice) || IsSoftware(voice))) SetVol(voice);
}

void Hal::SetPan(int voice) {
  if (!Valid(voice)) return;
  SndDriver& d = snddrv();
  const CHANPUB& c = V(voice);
  float gains[6] = {};
  if (c.noPan) {
    // all zero
  } else if (sndspeakers().foldDownTarget == 0) {
    // Without a fold-down target both sides get the same gain, whose squares add up to 1.
    gains[0] = gains[1] = 0.707107f;
  } else {
    SNDI_aztospkrvol(c.azimuth, gains);
  }
  if (IsSoftware(voice)) {
    if (d.mixerChannels > 2 && !c.noPan) {
      // The table is indexed by the high byte of the azimuth: 0x4000 picks entry 64.
      const SndBalance& b = SNDDRV_dolbypl2balance(c.azimuth >> 8);
      // Mixer channels run right, right surround, left surround, left.
      gains[0] = float(b.r) / 32767.0f;
      gains[1] = float(b.rs) / 32767.0f;
      gains[2] = float(b.ls) / 32767.0f;
      gains[3] = float(b.l) / 32767.0f;
      gains[5] = 0.0f;
    }
    const int mv = MixVoice(voice);
    if (mv >= 0 && mv < kMaxSoftwareVoices) std::copy(gains, gains + 6, d.mixGains[mv]);
    // The stored gains reach the mixer only through SetVol.
    SetVol(voice);
  } else if (IsHardware(voice) && voice < kMaxHardwareVoices) {
    // Kept even without an AX voice, so the record holds the latest pan.
    std::copy(gains, gains + 6, d.voices[voice].gains);
    if (d.voices[voice].voice) SNDDRV_DSPMixerSetPan(d.voices[voice].voice, gains, c.azimuth, c.noPan);
  }
}

int SNDDRV_getmastervoice(int mixvoice) {
  const int v = mixvoice + snddrv().settings.hardwareVoices;
  return Valid(v) ? MasterOf(v) : v;
}

int SNDDRV_getsamplechan(int mixvoice) {
  const int v = mixvoice + snddrv().settings.hardwareVoices;
  if (!Valid(v) || V(v).masterIndex < 0) return 0;
  const CHANPUB& m = V(V(v).masterIndex);
  // Starts at 1 because 0 is also the answer for a master or an unknown voice.
  for (int c = 1; c < m.memberCount; ++c)
    if (m.members[c] == v) return c;
  return 0;
}

void SNDDRV_mixvoicefree(int mixvoice) { SNDVOICEI_free(mixvoice + snddrv().settings.hardwareVoices); }

void iSNDserve() {
  SndDriver& d = snddrv();
  const int n = std::min(d.settings.hardwareVoices, sndvoices().count);
  for (int v = 0; v < n; ++v) {
    SNDDRVVOICE& r = d.voices[v];
    // AX stops a one-shot by itself at its end address; a voice still flagged as playing but
    // stopped has therefore played out.
    if (r.voice == nullptr || !r.playing || r.start == -1 || r.voice->pb.state != AX_PB_STATE_STOP) continue;
    // One ended channel ends the whole sound, so its partners are freed with it.
    EachChannel(v, [&](int cv, int) {
      if (cv < kMaxHardwareVoices && d.voices[cv].playing) {
        FreeAxVoice(cv, 0);
        d.voices[cv].playing = 0;
      }
    });
  }
  FreeNextFrame();
  SNDDRV_DSPMixerUpdate();
}

void SNDDRV_audiocallback(void* buffers, void* context) {
  (void)context;
  SndDriver& d = snddrv();
  int32_t** aux = static_cast<int32_t**>(buffers);
  if (d.mixerRunning) {
    const uint8_t* states = sndmix().busStates;
    for (int b = 0; states && b < kMaxFxBuses; ++b) {
      if (states[b] != 1) continue;
      float* wet = MIX_getwetbuffer(b);
      // Taken from the aux input before the mixer's output overwrites the same buffer below.
      for (int i = 0; wet && i < kFrameSamples; ++i) wet[i] = float(aux[0][i]);
    }
    if (d.mixerChannels < 4) {
      // Mixer channel 0 is the right side and the host's buffer 0 the left, so the two cross over.
      if (d.outputs[0]) std::memcpy(aux[1], d.outputs[0], kFrameSamples * sizeof(int32_t));
      if (d.outputs[1]) std::memcpy(aux[0], d.outputs[1], kFrameSamples * sizeof(int32_t));
    } else {
      // Right, right surround, left surround, left; the host has one surround bus.
      for (int i = 0; i < kFrameSamples; ++i) {
        aux[1][i] = d.outputs[0][i];
        // The two surrounds are averaged: 100 and 300 give 200.
        aux[2][i] = (d.outputs[1][i] + d.outputs[2][i]) / 2;
        aux[0][i] = d.outputs[3][i];
      }
    }
  }
  AudioThread& t = T();
  // An interrupt must not wait; when a wake-up is already queued this one is dropped.
  if (t.running) OSSendMessage(&t.queue, nullptr, OS_MESSAGE_NOBLOCK);
  t.everythird.fetch_add(1, std::memory_order_relaxed);
}

void SNDDRV_threadpass() {
  SndDriver& d = snddrv();
  AudioThread& t = T();
  // The lock itself, not the section: its depth counts the game's nesting only.
  gMutexLockFn();
  if (d.mixerRunning) {
    MIX_audioslice(d.outputs, kFrameSamples);
    SNDPKTPLAYI_flushcallbackdata();
  }
  if (d.remoteFlags & 0x1) {
    SNDDRV_UpdateRmtSpeaker(t.everyother);
    t.everyother = !t.everyother;
  }
  // The counter is cleared rather than lowered by 3, so a count of 5 after a delay still gives one
  // service.
  if (t.everythird.load(std::memory_order_relaxed) >= 3) {
    t.everythird.store(0, std::memory_order_relaxed);
    SNDSYSI_timerservice(111);
    t.curTick += d.variableStep;
    // With a step of 0.5 the sum runs 0.6, 1.1, 1.6, 2.1 and rounds to 1, 1, 2, 2. The starting
    // 0.1 keeps it away from exact halves.
    t.variableTick = SNDI_ftoiround(t.curTick);
    // Wraps after the rounding, so tick 30 is still handed out: 30.1 gives 30, falls back to 0.1,
    // and the next sum gives 1.
    if (t.curTick > 30.0f) t.curTick -= 30.0f;
    sndvtimer().tick = t.variableTick;
    SNDSYSI_variabletimerservice();
  }
  gMutexUnlockFn();
}

}  // namespace Snd
