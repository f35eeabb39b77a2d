/*
 * Runs the effects on the mixer's buses after the voices have been mixed. Each bus has a linked
 * list of effect instances, kept with the per-controller speaker buffers in one static state. The
 * init calls link an instance in, mark the bus state and install the post-mix hook. On each mixed
 * frame the hook runs the filter chains over the bus buffer and adds the result to the main
 * channels, or to the speaker buffers when the bus state is 2. The restore calls unlink and free
 * an instance, and return the bus to state 0 once its list is empty.
 */
#include "audio/engine/sndfx.h"

#include <algorithm>
#include <new>

#include "audio/engine/snddriver.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndmix.h"
#include "audio/engine/sndvoice.h"

namespace Snd {
namespace {

// The filter stages of one speaker effect, placed directly behind its instance in the same
// allocation, so freeing the instance frees them too.
struct SpeakerChain {
  AMPLFSTATE amp;
  RSFSTATE rsf;
  LPFRCSTATE lpf;
};

struct SndFx {
  BUSNODE_INSTANCE* lists[kMaxFxBuses] = {};
  float* speaker[kControllers] = {};
};
SndFx& F() {
  static SndFx fx;
  return fx;
}

// Null when the driver has no bus table, when the index is out of range, or when the table entry
// itself is null, so callers need only one test.
const SNDBUSREC* Record(int bus) {
  const SndDriver& d = snddrv();
  return d.buses && bus >= 0 && bus < kMaxFxBuses ? d.buses[bus] : nullptr;
}

// Adds `count` samples into dst at `target`, the first 16 ramping from `from`.
void MixRamped(int count, const float* src, float* dst, float from, float target, bool ramp) {
  // The ramp reaches the target exactly on its 16th sample: from 1.0 to 0.5, the first sample gets
  // 0.96875 and the 16th gets 0.5. Without a ramp, i stays 0 and the whole block is mixed at the
  // target.
  int i = 0;
  if (ramp)
    for (; i < std::min(count, 16); ++i) dst[i] += src[i] * (from + (target - from) * float(i + 1) / 16.0f);
  if (i < count) mixc(count - i, src + i, dst + i, target);
}

void GeneralPass(BUSNODE_INSTANCE* inst, float* busBuffer, int count) {
  SndMix& m = sndmix();
  const int mixerChannels = std::min<int>(m.params.channels < 2 ? 2 : m.params.channels, kMixMaxChannels);
  if (inst->description[inst->channels - 1] != 0 && inst->source != nullptr) {
    // A fresh source over this frame's bus, keeping its place in the chain.
    const SFILTERNODE links = inst->source->node;
    SFILTER_initSOURCE(inst->source, busBuffer);
    inst->source->node.next = links.next;
    inst->source->node.prev = links.prev;
    inst->source->node.order = links.order;
    inst->source->node.arg = links.arg;
  }
  // Marks channels that already hold output from this instance, so a channel filled by copying
  // does not run its own chain on top.
  bool written[6] = {};
  const bool ramp = inst->rampPending != 0;
  for (int c = 0; c < std::min(inst->channels, mixerChannels); ++c) {
    SFILTERNODE* head = inst->chains[c];
    if (written[c] || head == nullptr) continue;
    std::fill(m.scratch[1], m.scratch[1] + count, 0.0f);
    if (head->process(head, count, m.scratch[0], m.scratch[1], 0) <= 0) continue;
    MixRamped(count, m.scratch[1], m.channel[c], inst->gain[c], inst->target[c], ramp);
    written[c] = true;
    int8_t more[5];
    MIXI_tablecopyto(inst->channels, mixerChannels, c, more);
    // The table may fill all five entries, as one effect channel into six does, leaving no -1 to
    // stop at; hence the bound on k as well.
    for (int k = 0; k < 5 && more[k] >= 0; ++k) {
      if (more[k] >= mixerChannels) continue;
      // A copy uses the gain of the channel it came from, so with a mono effect only gain 0
      // matters.
      MixRamped(count, m.scratch[1], m.channel[more[k]], inst->gain[c], inst->target[c], ramp);
      written[more[k]] = true;
    }
    inst->gain[c] = inst->target[c];
  }
  // One flag serves all channels: those whose gain did not change ramp between equal values, which
  // is a constant gain.
  inst->rampPending = 0;
}

}  // namespace

BUSNODE_INSTANCE* MIX_initrmtspeakerfx(int bus) {
  SndMix& m = sndmix();
  const SNDBUSREC* rec = Record(bus);
  if (!m.created || rec == nullptr) return nullptr;
  SndFx& fx = F();
  for (int k = 0; k < kControllers; ++k) {
    // A mask of 0 matches no controller and allocates nothing. A buffer that another bus already
    // set up for the same controller is shared.
    if (!(rec->mask & sWiiRmtChannel[k]) || fx.speaker[k]) continue;
    fx.speaker[k] = static_cast<float*>(SNDMEMI_allocz(kSpeakerFrame * int(sizeof(float))));
    if (fx.speaker[k] == nullptr) return nullptr;
  }
  void* block = SNDMEMI_allocz(int(sizeof(BUSNODE_INSTANCE) + sizeof(SpeakerChain)));
  if (block == nullptr) return nullptr;
  BUSNODE_INSTANCE* inst = new (block) BUSNODE_INSTANCE{};
  SpeakerChain* chain = new (inst + 1) SpeakerChain{};
  SFILTER_createLPFRC(&chain->lpf);
  chain->lpf.node.order = 161;
  // Both rates are scaled by 256, which makes the first value half of kSpeakerRate. Content above
  // that half would alias once resampled to the speaker rate.
  const int lp[3] = {kSpeakerRate * 128, int(m.params.rate) * 256, 256};
  SFILTER_modifyLPFRC(&chain->lpf, lp);
  SFILTER_rsfinit(&chain->rsf, 0);
  chain->rsf.node.order = kOrderPitch;
  SFILTER_rsfsetpitch(&chain->rsf, uint32_t(float(m.params.rate) / float(kSpeakerRate) * 65535.0f));
  SFILTER_createAMPLF(&chain->amp);
  chain->amp.node.order = 0;
  const int unity[1] = {256};
  SFILTER_modifyAMPLF(&chain->amp, unity);
  SFILTER_add(&inst->chain, &chain->lpf.node);
  SFILTER_add(&inst->chain, &chain->rsf.node);
  SFILTER_add(&inst->chain, &chain->amp.node);
  std::fill(inst->gain, inst->gain + 6, 1.0f);
  std::fill(inst->target, inst->target + 6, 1.0f);
  inst->next = fx.lists[bus];
  fx.lists[bus] = inst;
  m.postMix = SNDMIXI_modlapifxadd;
  m.busStates[bus] = 2;
  return inst;
}

int MIX_restorermtspeakerfx(int bus, BUSNODE_INSTANCE* instance) {
  SndFx& fx = F();
  if (bus < 0 || bus >= kMaxFxBuses || instance == nullptr) return -8;
  // The pointer is only compared until it is found in the list, so an instance that is not on this
  // bus gets -8 without being read.
  BUSNODE_INSTANCE** at = &fx.lists[bus];
  while (*at && *at != instance) at = &(*at)->next;
  if (*at == nullptr) return -8;
  *at = instance->next;
  SNDMEMI_free(instance);  // its chain lives in the same block
  SndMix& m = sndmix();
  // The frame pass skips a bus with an empty list and no longer clears its buffer, so leftover
  // samples have to be zeroed here.
  if (fx.lists[bus] == nullptr && m.created) {
    m.busStates[bus] = 0;
    std::fill(m.busBuffer[bus], m.busBuffer[bus] + 96, 0.0f);
  }
  const SNDBUSREC* rec = Record(bus);
  for (int k = 0; rec && k < kControllers; ++k) {
    if (!(rec->mask & sWiiRmtChannel[k]) || fx.speaker[k] == nullptr) continue;
    int users = 0;
    for (int b = 0; b < kMaxFxBuses; ++b) {
      const SNDBUSREC* r = Record(b);
      if (r && (r->flags & 0x8) && (r->mask & sWiiRmtChannel[k])) ++users;
    }
    // The bus being restored still has its record and counts itself when its 0x8 flag is set, so a
    // count of one means that no other flagged bus needs this buffer.
    if (users <= 1) {
      SNDMEMI_free(fx.speaker[k]);
      fx.speaker[k] = nullptr;
    }
  }
  return 0;
}

// Lists the further mixer channels that receive a copy of one effect channel, for effects with
// fewer channels than the mixer. `out` must hold five entries; unused ones are -1. One effect
// channel into four gives 1, 2, 3, -1, -1 for channel 0. Pairings not listed, such as equal
// counts, give no copies.
void MIXI_tablecopyto(int effectChannels, int mixerChannels, int channel, int8_t* out) {
  std::fill(out, out + 5, int8_t(-1));
  int n = 0;
  auto to = [&](int c) { out[n++] = int8_t(c); };
  const int e = effectChannels, m = mixerChannels;
  if (e == 1 && m >= 2 && m <= 6 && channel == 0) {
    for (int c = 1; c < m; ++c) to(c);
  } else if (e == 2 && m == 3) {
    if (channel == 0) to(1);
  } else if (e == 2 && m == 4) {
    if (channel == 0) to(1);
    if (channel == 2) to(3);
  } else if (e == 2 && (m == 5 || m == 6)) {
    if (channel == 0) { to(1); to(2); }
    if (channel == 3) to(4);
  } else if (e == 3 && m == 4) {
    if (channel == 0) to(1);
    if (channel == 2) to(3);
  } else if (e == 3 && (m == 5 || m == 6)) {
    if (channel == 1) to(2);
    if (channel == 3) to(4);
  } else if (e == 4 && (m == 5 || m == 6)) {
    if (channel == 0) to(1);
  }
}

// Only the chain heads are copied, so the nodes must outlive the instance; MIX_restorereverb later
// calls their release functions. A null head is allowed and leaves that channel without output of
// its own.
BUSNODE_INSTANCE* MIX_initfx(int bus, int channels, SFILTERNODE* const* chains, int busChain, SRCSTATE* source,
                             const uint32_t* description) {
  SndMix& m = sndmix();
  if (!m.created || bus < 0 || bus >= kMaxFxBuses || channels < 1 || channels > 6 || chains == nullptr ||
      busChain < 0 || busChain >= channels)
    return nullptr;
  if (m.busStates[bus] == 2) return nullptr;  // a speaker bus keeps its one effect
  void* block = SNDMEMI_allocz(int(sizeof(BUSNODE_INSTANCE)));
  if (block == nullptr) return nullptr;
  BUSNODE_INSTANCE* inst = new (block) BUSNODE_INSTANCE{};
  inst->channels = channels;
  std::copy(chains, chains + channels, inst->chains);
  inst->busChain = busChain;
  inst->source = source;
  if (description) std::copy(description, description + 6, inst->description);
  std::fill(inst->gain, inst->gain + 6, 1.0f);
  std::fill(inst->target, inst->target + 6, 1.0f);
  SndFx& fx = F();
  inst->next = fx.lists[bus];
  fx.lists[bus] = inst;
  m.postMix = SNDMIXI_modlapifxadd;
  if (m.busStates[bus] == 0) m.busStates[bus] = 1;
  return inst;
}

// Takes effect in the next frame pass. A general effect ramps to the new gain, while a speaker
// effect uses channel 0's target at once.
void MIX_setfxgain(BUSNODE_INSTANCE* instance, int channel, float gain) {
  if (instance == nullptr || channel < 0 || channel >= 6) return;
  instance->target[channel] = gain;
  instance->rampPending = 1;
}

int MIX_restorereverb(int bus, BUSNODE_INSTANCE* instance) {
  SndFx& fx = F();
  if (bus < 0 || bus >= kMaxFxBuses || instance == nullptr) return -8;
  BUSNODE_INSTANCE** at = &fx.lists[bus];
  while (*at && *at != instance) at = &(*at)->next;
  if (*at == nullptr) return -8;
  *at = instance->next;
  for (SFILTERNODE* head : instance->chains)
    for (SFILTERNODE* n = head; n != nullptr;) {
      // Read before the release call, which may free the node.
      SFILTERNODE* up = n->next;
      if (n->release) n->release(n);
      n = up;
    }
  SNDMEMI_free(instance);
  SndMix& m = sndmix();
  if (m.created) {
    std::fill(m.busBuffer[bus], m.busBuffer[bus] + 96, 0.0f);
    if (fx.lists[bus] == nullptr) m.busStates[bus] = 0;
  }
  return 0;
}

// Null until a speaker effect has been set up for that controller. The pointer goes stale once the
// last bus using it is restored.
float* MIX_rmtspeakerbuffer(int controller) {
  return controller >= 0 && controller < kControllers ? F().speaker[controller] : nullptr;
}

void MIX_destroyFxglobals() {
  SndFx& fx = F();
  for (BUSNODE_INSTANCE*& head : fx.lists) {
    while (head) {
      BUSNODE_INSTANCE* next = head->next;
      SNDMEMI_free(head);
      head = next;
    }
  }
  for (float*& s : fx.speaker) {
    SNDMEMI_free(s);
    s = nullptr;
  }
}

void SNDMIXI_modlapifxadd(int count) {
  SndMix& m = sndmix();
  SndFx& fx = F();
  for (int b = 0; b < kMaxFxBuses; ++b) {
    BUSNODE_INSTANCE* inst = fx.lists[b];
    if (inst == nullptr) continue;
    if (m.busStates[b] == 2) {
      inst->chain->process(inst->chain, kSpeakerFrame, m.busBuffer[b], m.scratch[0], 0);
      const SNDBUSREC* rec = Record(b);
      if (rec && (rec->flags & 0x8))
        for (int k = 0; k < kControllers; ++k)
          if ((rec->mask & sWiiRmtChannel[k]) && fx.speaker[k])
            mixc(kSpeakerFrame, m.scratch[0], fx.speaker[k], inst->target[0]);
    } else {
      // Instances on one bus work in parallel: each adds its own result to the channels, and the
      // bus is cleared only after the last one has run.
      for (; inst != nullptr; inst = inst->next) GeneralPass(inst, m.busBuffer[b], count);
    }
    std::fill(m.busBuffer[b], m.busBuffer[b] + count, 0.0f);
  }
}

}  // namespace Snd
