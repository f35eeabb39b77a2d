#include "audio/engine/sndfx.h"

#include <algorithm>
#include <new>

#include "audio/engine/snddriver.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndmix.h"
#include "audio/engine/sndvoice.h"

namespace Snd {
namespace {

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

const SNDBUSREC* Record(int bus) {
  const SndDriver& d = snddrv();
  return d.buses && bus >= 0 && bus < kMaxFxBuses ? d.buses[bus] : nullptr;
}

}  // namespace

BUSNODE_INSTANCE* MIX_initrmtspeakerfx(int bus) {
  SndMix& m = sndmix();
  const SNDBUSREC* rec = Record(bus);
  if (!m.created || rec == nullptr) return nullptr;
  SndFx& fx = F();
  for (int k = 0; k < kControllers; ++k) {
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
  BUSNODE_INSTANCE** at = &fx.lists[bus];
  while (*at && *at != instance) at = &(*at)->next;
  if (*at == nullptr) return -8;
  *at = instance->next;
  SNDMEMI_free(instance);  // its chain lives in the same block
  SndMix& m = sndmix();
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
    if (users <= 1) {
      SNDMEMI_free(fx.speaker[k]);
      fx.speaker[k] = nullptr;
    }
  }
  return 0;
}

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
    }
    std::fill(m.busBuffer[b], m.busBuffer[b] + count, 0.0f);
  }
}

}  // namespace Snd
