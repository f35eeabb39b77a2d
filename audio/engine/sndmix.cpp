/*
 * Mixes the playing voices into output channels and effect buses, one slice at a time. MIX_create
 * takes the buffers and voice records from the engine heap; MIX_playinit then builds a voice's
 * chain of stages, the gain, pitch and filter setters adjust it, and MIX_play lets MIX_audioslice
 * pull samples through it. Gain changes are only noted as targets and ramped at the start of the
 * next slice. A stopped voice leaves its last level in shared residuals, which the next slice
 * fades out. After the voices comes the postMix hook, then each channel's output chain.
 */
#include "audio/engine/sndmix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/engine/sndcritical.h"
#include "audio/engine/sndfx.h"
#include "audio/engine/sndmath.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndvoice.h"
#include "audio/engine/timestretch.h"
#include "audio/engine/unpack/sndunpack.h"
#include "audio/engine/unpack/unpackmt.h"
#include "audio/engine/unpack/unpackxa.h"

namespace Snd {

SndMix& sndmix() {
  static SndMix mix;
  return mix;
}

namespace {

constexpr int kBuses = kMaxFxBuses;
constexpr int kScratchBytes = 1724;
// Aligning a heap block can use up to 64 bytes, so at least 384 remain: 96 floats, the longest
// slice MIX_audioslice accepts.
constexpr int kChannelBytes = 448;

// Blocks from the engine heap start on their first 64-byte boundary; the raw
// pointer lies in the 8 bytes before it.
float* AlignedBlock(int bytes) {
  uint8_t* raw = static_cast<uint8_t*>(SNDMEMI_allocz(bytes));
  if (raw == nullptr) return nullptr;
  uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + 8 + 63) & ~uintptr_t(63);
  std::memcpy(reinterpret_cast<void*>(at - 8), &raw, sizeof raw);
  return reinterpret_cast<float*>(at);
}
void FreeAligned(float* p) {
  if (p == nullptr) return;
  uint8_t* raw;
  std::memcpy(&raw, reinterpret_cast<uint8_t*>(p) - 8, sizeof raw);
  SNDMEMI_free(raw);
}

void Interpolate(const float* src, float* dst, float from, float to) {
  // Dividing by 17 leaves the last of the 16 samples one step short of the new gain, so the
  // following sample, mixed at the full target, continues the line. A ramp from 0 to 1 runs 1/17,
  // 2/17 and so on to 16/17.
  for (int i = 0; i < kMixRamp; ++i) dst[i] += src[i] * (from + float(i + 1) * (to - from) / 17.0f);
}
void FadeResidual(float* residual, float* dst) {
  // The level left by stopped voices falls from 16/17 to 1/17 of its value instead of dropping to
  // zero at once, which would be heard as a click.
  for (int i = 0; i < kMixRamp; ++i) dst[i] += *residual * float(16 - i) / 17.0f;
  *residual = 0.0f;
}

SNDMIXVOICE* Voice(int v) {
  SndMix& m = sndmix();
  // Null before MIX_create and for a voice number out of range; the voice functions rely on this
  // as their only check of the number.
  return m.created && v >= 0 && v < m.params.voices ? &m.voices[v] : nullptr;
}

// T must begin with its SFILTERNODE member: MIX_stop frees a stage through its node pointer, and
// SNDMEMI_free matches only the start of a block.
template <typename T>
T* NewNode(uint16_t order, uint8_t arg) {
  void* p = SNDMEMI_allocz(int(sizeof(T)));
  if (p == nullptr) return nullptr;
  T* node = new (p) T{};
  node->node.order = order;
  node->node.arg = arg;
  return node;
}

void FreeNode(SNDMIXVOICE* v, SFILTERNODE* node) {
  SFILTER_remove(&v->chain, node);
  SNDMEMI_free(node);
}

// A codec's source stage from the unpack table; none leaves the voice silent.
void AddCodecSource(SNDMIXVOICE* v, int codec, int kind, const void* data, const void* data2, size_t dataBytes,
                    int channels, int length, int loopStart, int loopEnd, int version, int voice, uint8_t arg) {
  // A packet source takes precedence over looping; otherwise a loopEnd above 0 selects the looping
  // decoder.
  const int which = kind == kSourcePacket ? kUnpackPacket : loopEnd > 0 ? kUnpackLooping : kUnpackOneShot;
  const SNDUNPACKENTRY e = MIXI_getunpack(codec, which);
  if (e.init == nullptr || e.size < int(sizeof(SFILTERNODE))) return;
  void* block = SNDMEMI_allocz(e.size);
  if (block == nullptr) return;
  SFILTERNODE* node = new (block) SFILTERNODE{};
  node->arg = arg;
  UNPACKINITPARAMS p;
  p.data = data;
  p.data2 = data2;
  p.bytes = data != nullptr ? dataBytes : 0;
  p.bytes2 = data2 != nullptr ? kUnboundedBytes : 0;
  p.channels = channels;
  p.length = length;
  p.loopStart = loopStart;
  p.loopEnd = loopEnd;
  p.voice = voice;
  p.version = version;
  e.init(node, &p);
  // Order and arg are written after init, so they hold whatever init did to the node, and before
  // SFILTER_add receives it.
  node->order = kOrderSource;
  node->arg = arg;
  v->frameQuery = p.frameQuery;
  v->source = node;
  SFILTER_add(&v->chain, node);
}

// The 16-sample ramp; the count mixed (16 or 0).
int VolRamp(SNDMIXVOICE* v) {
  SndMix& m = sndmix();
  const int r = v->chain->process(v->chain, kMixRamp, m.scratch[0], m.scratch[1], 0);
  if (r <= 0) {
    // With no samples to ramp over, the gains jump straight to their targets, and the caller still
    // has the whole slice to fill.
    std::copy(v->dryTarget, v->dryTarget + kMixMaxChannels, v->dry);
    std::copy(v->wetTarget, v->wetTarget + kBuses, v->wet);
    return 0;
  }
  const float* src = m.scratch[1];
  v->last = src[kMixRamp - 1];
  for (int b = 0; b < kBuses; ++b) {
    if (m.busStates[b] == 0) continue;
    // A changed gain is ramped, an unchanged one is mixed flat, and an unchanged zero costs
    // nothing. The old gain is set to the target after the ramp, so the rest of the slice can use
    // the targets alone.
    if (v->wet[b] != v->wetTarget[b]) {
      Interpolate(src, m.busBuffer[b], v->wet[b], v->wetTarget[b]);
      v->wet[b] = v->wetTarget[b];
    } else if (v->wetTarget[b] != 0.0f) {
      mixc(kMixRamp, src, m.busBuffer[b], v->wetTarget[b]);
    }
  }
  for (int c = 0; c < m.params.channels; ++c) {
    if (v->dry[c] != v->dryTarget[c]) {
      Interpolate(src, m.channel[c], v->dry[c], v->dryTarget[c]);
      v->dry[c] = v->dryTarget[c];
    } else if (v->dryTarget[c] != 0.0f) {
      mixc(kMixRamp, src, m.channel[c], v->dryTarget[c]);
    }
  }
  return kMixRamp;
}

}  // namespace

void mixc(int count, const float* src, float* dst, float gain) {
  for (int i = 0; i < count; ++i) dst[i] += gain * src[i];
}

int MIX_create(const MIXCREATEPARAMS* params) {
  SndMix& m = sndmix();
  // A second call keeps the running mixer and ignores the new parameters, yet reports success.
  if (m.created) return 0;
  MIXI_setcodechooks();
  m.params = *params;
  m.params.channels = uint8_t(std::clamp<int>(m.params.channels, 2, kMixMaxChannels));
  SNDSYS_entercritical();
  bool ok = true;
  m.busStates = static_cast<uint8_t*>(SNDMEMI_allocz(kBuses));
  m.busResidual = static_cast<float*>(SNDMEMI_allocz(kBuses * int(sizeof(float))));
  m.busBuffer = static_cast<float**>(SNDMEMI_allocz(kBuses * int(sizeof(float*))));
  ok = m.busStates && m.busResidual && m.busBuffer;
  // Bus buffers leave room for the speaker resampler's look-ahead past the frame.
  for (int b = 0; ok && b < kBuses; ++b) ok = (m.busBuffer[b] = AlignedBlock(kChannelBytes + 64)) != nullptr;
  for (float*& s : m.scratch) ok = ok && (s = AlignedBlock(kScratchBytes)) != nullptr;
  for (int c = 0; ok && c < m.params.channels; ++c) ok = (m.channel[c] = AlignedBlock(kChannelBytes)) != nullptr;
  const int voices = m.params.voices;
  // One block holds all the voice records, followed by two gain arrays per voice: kBuses floats of
  // current wet gains, then kBuses floats of targets. Freeing m.block therefore releases both.
  const int recordBytes = voices * int(sizeof(SNDMIXVOICE) + 2 * kBuses * sizeof(float));
  if (ok) m.block = SNDMEMI_allocz(recordBytes);
  ok = ok && m.block != nullptr;
  if (ok) {
    m.voices = new (m.block) SNDMIXVOICE[size_t(voices)];
    float* gains = reinterpret_cast<float*>(m.voices + voices);
    for (int v = 0; v < voices; ++v) {
      m.voices[v].wet = gains + 2 * kBuses * v;
      m.voices[v].wetTarget = gains + 2 * kBuses * v + kBuses;
    }
  }
  m.created = true;  // so that destroy gives back what was taken
  SNDSYS_leavecritical();
  if (!ok) {
    MIX_destroy();
    return -2;
  }
  MIXI_initunpackxa();
  MIXI_initunpackmt();
  MIX_reset();
  for (int c = 0; c < m.params.channels; ++c) {
    SFILTER_ft24_32init(&m.converter[c]);
    m.output[c] = nullptr;
    // The converter is the first stage put on each channel's output chain, which MIX_audioslice
    // runs last.
    SFILTER_add(&m.output[c], &m.converter[c].node);
    m.preOutput[c] = nullptr;
    m.residual[c] = 0.0f;
  }
  return 0;
}

void MIX_reset() {}

void MIX_destroy() {
  SndMix& m = sndmix();
  if (!m.created) return;
  SNDSYS_entercritical();
  // Voices are stopped before anything is freed, because MIX_stop walks the voice records and adds
  // to busResidual.
  for (int v = 0; m.voices && v < m.params.voices; ++v)
    if (m.voices[v].state != 0) MIX_stop(v);
  MIX_destroyFxglobals();
  SNDMEMI_free(m.block);
  for (float*& s : m.scratch) FreeAligned(s), s = nullptr;
  for (float*& c : m.channel) FreeAligned(c), c = nullptr;
  for (int b = 0; m.busBuffer && b < kBuses; ++b) FreeAligned(m.busBuffer[b]);
  SNDMEMI_free(m.busBuffer);
  SNDMEMI_free(m.busResidual);
  SNDMEMI_free(m.busStates);
  SNDSYS_leavecritical();
  // This also clears created, so a later MIX_create builds everything afresh.
  m = SndMix{};
  MIXI_clearcodechooks();
}

void MIX_playinit(int voice, int codec, int kind, const void* data, const void* data2,
                  const uint8_t* stretchData, int stretchSize, int channels, int length, int loopStart,
                  int loopEnd, int version, int channelIndex, size_t dataBytes) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr) return;
  // Stopping a voice still in use frees its old stages and keeps its last level for the fade; the
  // assignments below would otherwise lose the chain.
  if (v->state != 0) MIX_stop(voice);
  v->chain = nullptr;
  v->source = nullptr;
  v->stretch = nullptr;
  v->resampler = nullptr;
  v->lowpass = nullptr;
  v->highpass = nullptr;
  v->frameQuery = nullptr;
  const int format = MIXI_unpackformat(codec);
  const uint8_t arg = uint8_t(channelIndex);
  // Format 0 uses the built-in sources and a positive format the unpack table. A negative format
  // adds no source.
  if (format == 0) {
    UNPACKINITPARAMS p;
    p.data = data;
    p.data2 = data2;
    p.channels = channels;
    p.length = length;
    p.loopStart = loopStart;
    p.loopEnd = loopEnd;
    p.voice = voice;
    p.version = version;
    SFILTERNODE* node = nullptr;
    if (kind == kSourcePacket) {
      // When the heap is full, node stays null and the voice goes on without a source.
      if (UNPACKPFSTATE* s = NewNode<UNPACKPFSTATE>(kOrderSource, arg)) SFILTER_unpackpfinit(s, &p), node = &s->node;
    } else if (loopEnd > 0) {
      if (UNPACKLFSTATE* s = NewNode<UNPACKLFSTATE>(kOrderSource, arg)) SFILTER_unpacklfinit(s, &p), node = &s->node;
    } else {
      if (UNPACKFSTATE* s = NewNode<UNPACKFSTATE>(kOrderSource, arg)) SFILTER_unpackfinit(s, &p), node = &s->node;
    }
    if (node != nullptr) {
      node->release = nullptr;
      node->order = kOrderSource;
      node->arg = arg;
      v->frameQuery = p.frameQuery;
      v->source = node;
      SFILTER_add(&v->chain, node);
    }
  } else if (format > 0) {
    AddCodecSource(v, codec, kind, data, data2, dataBytes, channels, length, loopStart, loopEnd, version, voice,
                   arg);
  }
  if (stretchData != nullptr) {
    if (TIMESTRETCHSTATE* s = NewNode<TIMESTRETCHSTATE>(kOrderStretch, arg)) {
      // A one-shot source passes -1 here in place of the voice number.
      SFILTER_timestretchinit(s, stretchData, stretchSize, kind == kSourceOneShot ? -1 : voice);
      s->node.order = kOrderStretch;
      s->node.arg = arg;
      v->stretch = s;
      SFILTER_add(&v->chain, &s->node);
    }
  }
  // State 1 means prepared but not heard: the slice pulls only voices in state 2, which MIX_play
  // sets.
  v->state = 1;
}

void MIX_play(int voice) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr) return;
  v->last = 0.0f;
  v->rampPending = 0;
  // Gains set before the start apply from the first sample, without a ramp from whatever the voice
  // used before.
  std::copy(v->wetTarget, v->wetTarget + kBuses, v->wet);
  std::copy(v->dryTarget, v->dryTarget + kMixMaxChannels, v->dry);
  v->state = 2;
}

void MIX_stop(int voice) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr) return;
  SndMix& m = sndmix();
  // The last sample at its current gain is what the listener was left with: 0.5 at gain 0.8 adds
  // 0.4. Adding, not assigning, lets several voices stopped between two slices share one fade.
  for (int b = 0; b < kBuses; ++b) m.busResidual[b] += v->last * v->wet[b];
  for (int c = 0; c < m.params.channels; ++c) m.residual[c] += v->last * v->dry[c];
  v->last = 0.0f;
  for (SFILTERNODE* n = v->chain; n != nullptr;) {
    // The next pointer is read first because the node's memory is given back in this pass. The
    // release function, where there is one, runs while the node is still intact.
    SFILTERNODE* next = n->next;
    if (n->release) n->release(n);
    SNDMEMI_free(n);
    n = next;
  }
  v->chain = nullptr;
  v->state = 0;
}

void SNDMIX_setdrygain(int voice, int channel, float gain) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr || channel < 0 || channel >= kMixMaxChannels) return;
  // Only the target changes here; the old gain stays as the start of the ramp in the next slice.
  v->dryTarget[channel] = gain;
  v->rampPending = 1;
}

void SNDMIX_setwetgain(int voice, int bus, float gain) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr || bus < 0 || bus >= kBuses) return;
  v->wetTarget[bus] = gain;
  v->rampPending = 1;
}

void MIX_setpitch(int voice, uint32_t pitch) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr) return;
  pitch = std::min<uint32_t>(pitch, 0x40000);
  // The resampler is made by the first pitch call and kept for later ones, so a voice whose pitch
  // is never set runs without that stage.
  if (v->resampler == nullptr) {
    v->resampler = NewNode<RSFSTATE>(kOrderPitch, 0);
    if (v->resampler == nullptr) return;
    SFILTER_rsfinit(v->resampler, 0);
    v->resampler->node.order = kOrderPitch;
    SFILTER_add(&v->chain, &v->resampler->node);
  }
  SFILTER_rsfsetpitch(v->resampler, pitch);
}

void MIX_setlowpass(int voice, float fraction) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr) return;
  // A fraction of 1 or more needs no filtering, so the stage is taken out of the chain and freed;
  // a later lower value builds a new one.
  if (fraction >= 1.0f) {
    if (v->lowpass) FreeNode(v, &v->lowpass->node);
    v->lowpass = nullptr;
    return;
  }
  if (v->lowpass == nullptr) {
    v->lowpass = NewNode<LPFRCSTATE>(kOrderLowPass, 0);
    if (v->lowpass == nullptr) return;
    SFILTER_createLPFRC(v->lowpass);
    v->lowpass->node.order = kOrderLowPass;
    SFILTER_add(&v->chain, &v->lowpass->node);
  }
  const int rate = int(sndmix().params.rate);
  const int cutoff = SNDI_ftoiround(std::max(fraction, 0.0f) * float(rate));
  // The cutoff is scaled by 128 but the rate by 256, so the fraction counts against half the rate.
  // At 48000, a fraction of 0.5 gives a cutoff of 24000 and the pair 3072000 and 12288000, a ratio
  // of one quarter.
  const int params[3] = {cutoff * 128, rate * 256, 256};
  SFILTER_modifyLPFRC(v->lowpass, params);
}

void MIX_sethighpass(int voice, int cutoff) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr) return;
  if (cutoff <= 0) {
    if (v->highpass) FreeNode(v, &v->highpass->node);
    v->highpass = nullptr;
    return;
  }
  if (v->highpass == nullptr) {
    v->highpass = NewNode<HPFSTATE>(kOrderHighPass, 0);
    if (v->highpass == nullptr) return;
    SFILTER_createHPFFIR8(v->highpass);
    v->highpass->node.order = kOrderHighPass;
    SFILTER_add(&v->chain, &v->highpass->node);
  }
  // The cap keeps the scaled cutoff within an int: 0x7fffff * 256 is 2147483392, just under the
  // limit. Unlike in MIX_setlowpass, cutoff and rate share one scale.
  const int params[2] = {std::min(cutoff, 0x7fffff) * 256, int(sndmix().params.rate) * 256};
  SFILTER_modifyHPFFIR8(v->highpass, params);
}

void MIX_settimemult(int voice, int ratio) {
  SNDMIXVOICE* v = Voice(voice);
  if (v != nullptr && v->stretch != nullptr) SFILTER_timestretchsetratio(v->stretch, ratio);
}

void MIX_filteradd(int voice, int arg, const SNDFILTERDEF* d) {
  SNDMIXVOICE* v = Voice(voice);
  // The definition gives the size of the whole stage, which has to cover at least the SFILTERNODE
  // built at its start.
  if (v == nullptr || d == nullptr || d->size < int(sizeof(SFILTERNODE)) || d->process == nullptr) return;
  SFILTERNODE* node = static_cast<SFILTERNODE*>(SNDMEMI_allocz(d->size));
  if (node == nullptr) return;
  new (node) SFILTERNODE{};
  if (d->construct) d->construct(node, d->user, arg);
  // These fields are set after construct, so the definition decides them whatever construct wrote.
  // The caller's arg goes to construct alone.
  node->order = d->order;
  node->process = d->process;
  node->release = d->release;
  node->arg = 0;
  SFILTER_add(&v->chain, node);
}

int MIX_getframe(int voice) {
  SNDMIXVOICE* v = Voice(voice);
  // Only sources whose init supplied a frame query can answer; the others report -1.
  if (v == nullptr || v->frameQuery == nullptr || v->source == nullptr) return -1;
  return v->frameQuery(v->source);
}

float* MIX_getwetbuffer(int bus) {
  SndMix& m = sndmix();
  return m.created && bus >= 0 && bus < kBuses ? m.busBuffer[bus] : nullptr;
}

void MIX_audioslice(int32_t** outputs, int count) {
  SndMix& m = sndmix();
  if (!m.created) return;
  count = std::clamp(count, 0, 96);
  for (int b = 0; b < kBuses; ++b)
    if (m.busStates[b] != 0 && m.busResidual[b] != 0.0f) FadeResidual(&m.busResidual[b], m.busBuffer[b]);
  for (int c = 0; c < m.params.channels; ++c) {
    // Each channel starts the slice silent, and has to be cleared before the residual and the
    // voices are added.
    std::fill(m.channel[c], m.channel[c] + count, 0.0f);
    if (m.residual[c] != 0.0f) FadeResidual(&m.residual[c], m.channel[c]);
  }
  for (int i = 0; i < m.params.voices; ++i) {
    SNDMIXVOICE* v = &m.voices[i];
    // Only a voice with a chain can be pulled: one without a source stays silent.
    if (v->state != 2 || v->chain == nullptr) continue;
    int n = 0;
    // The ramp fills the first 16 samples and the loops below the rest, written n samples further
    // on. A slice of 96 with a pending ramp is thus pulled as 16 and then 80.
    if (v->rampPending) {
      n = VolRamp(v);
      v->rampPending = 0;
    }
    if (count - n == 0) continue;
    const int r = v->chain->process(v->chain, count - n, m.scratch[0], m.scratch[1], 0);
    // A negative result ends the voice. It is stopped before voiceFree is told, and skipped
    // afterwards because its chain no longer exists.
    if (r < 0) {
      MIX_stop(i);
      if (m.params.voiceFree) m.params.voiceFree(i);
      continue;
    }
    if (r == 0) continue;
    // Memory sources say 1 for a whole delivery; the other stages give the count.
    const int got = r == 1 ? count - n : std::min(r, count - n);
    const float* src = m.scratch[1];
    // Kept for MIX_stop, which needs the last level heard to start its fade.
    v->last = src[got - 1];
    for (int c = 0; c < m.params.channels; ++c)
      if (v->dryTarget[c] != 0.0f) mixc(got, src, m.channel[c] + n, v->dryTarget[c]);
    for (int b = 0; b < kBuses; ++b)
      if (m.busStates[b] != 0 && v->wetTarget[b] != 0.0f) mixc(got, src, m.busBuffer[b] + n, v->wetTarget[b]);
  }
  // The hook runs after the last voice and before the output stages, so what it adds to the
  // channels is converted with them.
  if (m.postMix) m.postMix(count);
  for (int c = 0; c < m.params.channels; ++c) {
    float* out = reinterpret_cast<float*>(outputs[c]);
    // An optional extra chain works from the channel into scratch[0], which is free again now that
    // the voices are done, and the output chain reads it from there.
    if (m.preOutput[c] != nullptr) {
      m.preOutput[c]->process(m.preOutput[c], count, m.channel[c], m.scratch[0], 0);
      m.output[c]->process(m.output[c], count, m.scratch[0], out, 0);
    } else {
      m.output[c]->process(m.output[c], count, m.channel[c], out, 0);
    }
  }
}

}  // namespace Snd
