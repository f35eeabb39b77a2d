/*
 * Runs the sample processing of the mixer: sources decode 16-bit data or copy floats, and the
 * stages below them filter, resample, scale or convert to integers. A create or init call sets a
 * stage's process function and starting state, SFILTER_add links it, and a modify or setpitch call
 * supplies its parameters. Pulling the head runs up to the source first, and each stage works on
 * the way back. A result of 0 or less is handed down instead of samples. History, positions and
 * filter memory stay in the nodes between pulls, so one node cannot serve two sounds.
 */
#include "audio/engine/sfilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/engine/snddriver.h"
#include "audio/engine/sndpacket.h"

namespace Snd {

// Both links are cleared before the walk, so the node must not be in a chain already: whatever
// followed it there would be cut off. With orders 40 and 160 in the chain, a node of order 80
// lands between them.
void SFILTER_add(SFILTERNODE** head, SFILTERNODE* node) {
  node->next = node->prev = nullptr;
  SFILTERNODE* at = *head;
  SFILTERNODE* before = nullptr;
  while (at != nullptr && at->order < node->order) {
    before = at;
    at = at->next;
  }
  node->prev = before;
  node->next = at;
  if (at != nullptr) at->prev = node;
  if (before != nullptr) {
    before->next = node;
  } else {
    *head = node;
  }
}

void SFILTER_remove(SFILTERNODE** head, SFILTERNODE* node) {
  bool inChain = false;
  // The search comes first because the node's own links do not prove it is in this chain, and
  // patching neighbours through stale links would damage another one.
  for (SFILTERNODE* at = *head; at != nullptr && !inChain; at = at->next) inChain = at == node;
  if (!inChain) return;
  if (node->prev != nullptr) node->prev->next = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
  if (*head == node) *head = node->next;
  node->next = node->prev = nullptr;
}

int SFILTER_pull(SFILTERNODE* node, int count, float* in, float* out) {
  // The 1 counts as delivered, so a stage without upstream works on whatever the caller has put in
  // `in`.
  if (node->next == nullptr) return 1;
  return node->next->process(node->next, count, out, in, node->arg);
}

namespace {

int Amplify(SFILTERNODE* n, int count, float* in, float* out, int) {
  const int r = SFILTER_pull(n, count, in, out);
  if (r <= 0) return r;
  const float g = reinterpret_cast<AMPLFSTATE*>(n)->gain;
  for (int i = 0; i < count; ++i) out[i] = g * in[i];
  return count;
}

int LowPass(SFILTERNODE* n, int count, float* in, float* out, int) {
  const int r = SFILTER_pull(n, count, in, out);
  if (r <= 0) return r;
  LPFRCSTATE* s = reinterpret_cast<LPFRCSTATE*>(n);
  // The last output is carried from block to block; starting each block from zero would make a
  // click at every seam.
  float y = s->y;
  for (int i = 0; i < count; ++i) out[i] = y = s->b * y + s->a * in[i];
  s->y = y;
  return count;
}

int HighPass(SFILTERNODE* n, int count, float* in, float* out, int) {
  const int r = SFILTER_pull(n, count, in, out);
  if (r <= 0) return r;
  // A memory source reports delivery with 1: the samples asked for are there.
  const int got = r == 1 ? count : std::min(r, count);
  SNDI_fir8(&reinterpret_cast<HPFSTATE*>(n)->fir, got, in, out);
  // Hands on the upstream's own result rather than `count`, so a short delivery stays visible to
  // the stage that pulled.
  return r;
}

// Keeps the last four input samples between pulls, because interpolation reads beyond its position
// at the end of a block. The first pull fetches four samples extra to build that margin; later
// pulls place the kept four in front of the new ones.
int Resample(SFILTERNODE* n, int count, float* in, float* out, int) {
  RSFSTATE* s = reinterpret_cast<RSFSTATE*>(n);
  // At a step of exactly 1.0 nothing is interpolated and the upstream writes straight into `out`,
  // which needs room for count + 4 samples. The four beyond the block become the next history.
  if (s->step == 0x10000) {
    int r;
    if (s->primed) {
      std::copy(s->history, s->history + 4, out);
      r = n->next ? n->next->process(n->next, count, in, out + 4, n->arg) : 1;
    } else {
      r = n->next ? n->next->process(n->next, count + 4, in, out, n->arg) : 1;
    }
    s->primed = 1;
    if (r <= 0) {
      std::fill(s->history, s->history + 4, 0.0f);
      return r;
    }
    std::copy(out + count, out + count + 4, s->history);
    return count;
  }
  // Whole source samples this block moves over, including the fraction left by the last one. Five
  // samples at step 0x18000 from phase 0 cover 7.5, so 7 are fetched and 0x8000 remains as phase.
  const int needed = int((uint64_t(count) * s->step + (s->phase & 0xffff)) >> 16);
  if (needed > 0 || !s->primed) {
    int r;
    if (s->primed) {
      std::copy(s->history, s->history + 4, in);
      r = n->next ? n->next->process(n->next, needed, out, in + 4, n->arg) : 1;
    } else {
      r = n->next ? n->next->process(n->next, needed + 4, out, in, n->arg) : 1;
    }
    s->primed = 1;
    if (r <= 0) {
      std::fill(s->history, s->history + 4, 0.0f);
      return r;
    }
  }
  uint32_t pos = 0, frac = s->phase & 0xffff;
  s->interp(count, in, out, &pos, &frac, s->step >> 16, s->step & 0xffff);
  // The position has advanced by the number of samples needed, so these are the last four that
  // were fetched.
  std::copy(in + pos, in + pos + 4, s->history);
  s->phase = frac;
  return count;
}

// The state holds no length, so the caller must not pull more samples in total than the memory
// has.
int MemorySource(SFILTERNODE* n, int count, float*, float* out, int) {
  SRCSTATE* s = reinterpret_cast<SRCSTATE*>(n);
  std::copy(s->read, s->read + count, out);
  s->read += count;
  return count;
}

int Convert(SFILTERNODE* n, int count, float* in, float* out, int) {
  // The output buffer holds integers: the floats arrive in `in`.
  const int r = SFILTER_pull(n, count, in, out);
  if (r <= 0) return r;
  int32_t* dst = reinterpret_cast<int32_t*>(out);
  for (int i = 0; i < count; ++i) {
    const float v = std::trunc(in[i]);
    dst[i] = v > 32767.0f ? 32767 : v < -32767.0f ? -32767 : int32_t(v);
  }
  return count;
}

// The block that reaches the end is filled up with silence and still counts as delivered; the next
// pull returns -1. With length 1000 and blocks of 256, the fourth starts at 768, decodes 232
// samples and adds 24 zeros. With decode off the position advances but `out` is left alone.
int OneShot(SFILTERNODE* n, int count, float*, float* out, int) {
  UNPACKFSTATE* s = reinterpret_cast<UNPACKFSTATE*>(n);
  if (s->pos >= s->length) return -1;
  const uint32_t from = s->pos;
  s->pos += uint32_t(count);
  const int n1 = s->pos < s->length ? count : int(s->length - from);
  if (s->decode) {
    decode16x87(n1, s->data + 2 * size_t(from), out);
    std::fill(out + n1, out + count, 0.0f);
  }
  return 1;
}

int Looping(SFILTERNODE* n, int count, float*, float* out, int) {
  UNPACKLFSTATE* s = reinterpret_cast<UNPACKLFSTATE*>(n);
  int done = 0;
  while (done < count) {
    // loopEnd is itself played, hence the + 1. With a loop from 100 to 499, position 450 and 128
    // samples wanted, 50 are taken, the position returns to 100, and 78 more leave it at 178.
    const int take = int(std::min<uint32_t>(uint32_t(count - done), s->loopEnd - s->pos + 1));
    if (s->decode) decode16x87(take, s->data + 2 * size_t(s->pos), out + done);
    done += take;
    s->pos += uint32_t(take);
    if (s->pos > s->loopEnd) s->pos = s->loopStart;
  }
  return 1;
}

int Packets(SFILTERNODE* n, int count, float*, float* out, int) {
  UNPACKPFSTATE* s = reinterpret_cast<UNPACKPFSTATE*>(n);
  // Frames used by the previous pull are given back here, at the start of the next one.
  if (s->taken > 0) SNDPKTPLAYI_freeframes(s->handle, s->channel, s->taken);
  s->taken = 0;
  int done = 0;
  while (done < count) {
    if (s->length < 0 || s->pos >= s->length) {
      int frames = 0, first = 0;
      const void* data = SNDPKTPLAYI_get(s->handle, s->channel, &frames, &first);
      if (data == nullptr) {
        // When packets run out within a block the rest is silence, while the result counts just
        // the frames taken. With none taken it is 0.
        if (done > 0 && s->decode) std::fill(out + done, out + count, 0.0f);
        break;
      }
      s->packet = static_cast<const uint8_t*>(data);
      s->length = frames;
      s->pos = 0;
      continue;
    }
    const int take = std::min(count - done, s->length - s->pos);
    if (s->decode) decode16x87(take, s->packet + 2 * size_t(s->pos), out + done);
    s->pos += take;
    done += take;
    s->taken += take;
  }
  return s->taken;
}

int OneShotFrame(SFILTERNODE* n) { return int(reinterpret_cast<UNPACKFSTATE*>(n)->pos); }
int LoopingFrame(SFILTERNODE* n) { return int(reinterpret_cast<UNPACKLFSTATE*>(n)->pos); }

}  // namespace

void SFILTER_createAMPLF(AMPLFSTATE* s) {
  s->node = SFILTERNODE{};
  s->node.process = Amplify;
  s->gain = 0.0f;
}
void SFILTER_modifyAMPLF(AMPLFSTATE* s, const int* params) { s->gain = float(params[0]) / 256.0f; }

void SFILTER_createLPFRC(LPFRCSTATE* s) {
  s->node = SFILTERNODE{};
  s->node.process = LowPass;
  s->y = 0.0f;
}
void SFILTER_modifyLPFRC(LPFRCSTATE* s, const int* params) {
  if (params[1] == 0) return;
  const float g = float(params[2]) / 256.0f;
  // The scales of 128 and 256 make this cutoff over rate: 6000 Hz at 48000 gives 0.125, and at
  // gain 256 b is 0.875.
  const float a = 2.0f * float(params[0]) / float(params[1]);
  s->a = a * g;
  s->b = (1.0f - a) * g;
}

void SNDI_fir8init(SNDFIRSTATE* s) { std::fill(s->history, s->history + 8, 0.0f); }

// The taps are symmetric, so samples at equal distance from the centre are added before one
// multiplication. The centre is x[4], which delays the output by four samples. Input is copied to
// `buf` before output is written.
void SNDI_fir8(SNDFIRSTATE* s, int count, const float* in, float* out) {
  const float h4 = s->h[0], h3 = s->h[1], h2 = s->h[2], h1 = s->h[3], h0 = s->h[4];
  // The history and the input side by side, oldest first, in chunks.
  constexpr int kChunk = 256;
  float buf[8 + kChunk];
  for (int j = 0; j < 8; ++j) buf[7 - j] = s->history[j];
  for (int done = 0; done < count;) {
    const int n = std::min(kChunk, count - done);
    std::copy(in + done, in + done + n, buf + 8);
    for (int i = 0; i < n; ++i) {
      const float* x = buf + i;
      out[done + i] = h4 * (x[8] + x[0]) + h3 * (x[7] + x[1]) + h2 * (x[6] + x[2]) + h1 * (x[5] + x[3]) + h0 * x[4];
    }
    std::copy(buf + n, buf + n + 8, buf);
    done += n;
  }
  for (int j = 0; j < 8; ++j) s->history[j] = buf[7 - j];
}

void calcFIRCoeffs(SNDFIRSTATE* s, int kind) {
  constexpr double kPi = 3.14159265358979323846;
  if (kind == 3 || kind == 4) s->highCut = std::min(s->highCut, 0.8f);
  double g[5];  // g[k]: k taps from the centre
  const double fc = kind == 2 ? s->lowCut : s->highCut;
  const double fl = s->lowCut, fh = s->highCut;
  g[0] = kind == 4 ? fl - fh : fc;
  for (int k = 1; k <= 4; ++k)
    g[k] = kind == 4 ? 2.0 * std::sin(kPi * k * (fl - fh) / 2.0) * std::cos(kPi * k * (fl + fh) / 2.0) / (kPi * k)
                     : std::sin(fc * kPi * k) / (kPi * k);
  // The window leaves the centre tap whole and shrinks the outermost to 0.08 of its value.
  for (int k = 0; k <= 4; ++k) g[k] *= 0.54 - 0.46 * std::cos(kPi * (4 - k) / 4.0);
  // A high-pass is the unit impulse minus the low-pass of the same cutoff.
  if (kind == 3) {
    for (double& t : g) t = -t;
    g[0] += 1.0;
  }
  // The taps are scaled to a gain of 1: at half the sample rate for a high-pass, where signs
  // alternate, and at zero frequency for a low-pass.
  double sum = kind == 3 ? g[0] + 2.0 * (-g[1] + g[2] - g[3] + g[4]) : g[0] + 2.0 * (g[1] + g[2] + g[3] + g[4]);
  if (sum < 0.0) sum = -sum;
  for (int k = 0; k <= 4; ++k) s->h[4 - k] = float(g[k] / sum);
}

void SFILTER_createHPFFIR8(HPFSTATE* s) {
  s->node = SFILTERNODE{};
  s->node.process = HighPass;
  SNDI_fir8init(&s->fir);
}
void SFILTER_modifyHPFFIR8(HPFSTATE* s, const int* params) {
  if (params[1] < 256) return;
  // Comes to twice the cutoff over the rate: 6000 Hz at 48000 gives 0.25 of half the rate.
  s->fir.highCut = (float(params[0]) / 128.0f) / (float(params[1]) / 256.0f);
  calcFIRCoeffs(&s->fir, 3);
}

void rsflc(int count, const float* in, float* out, uint32_t* pos, uint32_t* frac, uint32_t stepInt,
           uint32_t stepFrac) {
  const uint32_t step = stepInt << 16 | stepFrac;
  uint32_t p = *pos, f = *frac;
  // Reads one sample beyond the position. At step 0x8000 from 0 the outputs are in[0], the
  // midpoint to in[1], in[1], and so on.
  for (int i = 0; i < count; ++i) {
    out[i] = in[p] + (in[p + 1] - in[p]) * float(f) * 1.5258e-05f;
    f += step;
    p += f >> 16;
    f &= 0xffff;
  }
  *pos = p;
  *frac = f;
}

void SFILTER_rsfinit(RSFSTATE* s, int quality) {
  s->node = SFILTERNODE{};
  s->node.process = Resample;
  // Not the unity step: SFILTER_rsfsetpitch has to set the rate before the first pull.
  s->step = 0;
  s->phase = 0;
  s->primed = 0;
  std::fill(s->history, s->history + 4, 0.0f);
  s->interp = quality == 0 ? rsflc : nullptr;
}
void SFILTER_rsfsetpitch(RSFSTATE* s, uint32_t step) { s->step = step; }

void SFILTER_initSOURCE(SRCSTATE* s, const float* from) {
  s->node = SFILTERNODE{};
  s->node.process = MemorySource;
  s->read = from;
}

void SFILTER_ft24_32init(FT24_32STATE* s) {
  s->node = SFILTERNODE{};
  s->node.process = Convert;
}

void SFILTER_unpackfinit(UNPACKFSTATE* s, UNPACKINITPARAMS* p) {
  // Only the process pointer of the node is written here, so its links, order and arg stay as the
  // caller left them.
  s->node.process = OneShot;
  s->data = static_cast<const uint8_t*>(p->data);
  s->pos = 0;
  s->length = uint32_t(std::max(p->length, 0));
  s->decode = p->decode;
  p->frameQuery = OneShotFrame;
}

void SFILTER_unpacklfinit(UNPACKLFSTATE* s, UNPACKINITPARAMS* p) {
  s->node.process = Looping;
  s->data = static_cast<const uint8_t*>(p->data);
  s->pos = 0;
  s->loopEnd = uint32_t(std::max(p->loopEnd, 0));
  s->loopStart = uint32_t(std::clamp(p->loopStart, 0, p->loopEnd));
  s->decode = p->decode;
  p->frameQuery = LoopingFrame;
}

void SFILTER_unpackpfinit(UNPACKPFSTATE* s, UNPACKINITPARAMS* p) {
  s->node.process = Packets;
  s->handle = SNDPKTPLAYI_voicetopackethandle(SNDDRV_getmastervoice(p->voice));
  s->channel = uint8_t(SNDDRV_getsamplechan(p->voice));
  // A negative length makes the first pull fetch a packet.
  s->length = -1;
  s->pos = 0;
  s->taken = 0;
  s->decode = uint8_t(p->decode);
  p->frameQuery = nullptr;
}

void decode16x87(int count, const uint8_t* src, float* dst) {
  // The bytes FF 38 become -200.
  for (int i = 0; i < count; ++i) dst[i] = float(int16_t(uint16_t(src[2 * i] << 8 | src[2 * i + 1])));
}

}  // namespace Snd
