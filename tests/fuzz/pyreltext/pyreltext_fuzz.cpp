// Effect texts on arbitrary bytes: loading (version, conversion of old texts,
// every section parser), a few frames of an instance, and unloading must never
// crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/particlerender.h"
#include "effects/pyrelfx/pyrelfx.h"
#include "effects/pyrelfx/pyreltextparser.h"
#include "tests/support/heapallocator.h"

namespace {
// Takes every batch and draws nothing.
class NullRender : public iParticleRender {
 public:
  void Render(sParticle*, cMatrix** matrices, unsigned int count, cParticleEmitter*) override {
    for (unsigned i = 0; i < count; ++i)
      if (!matrices[i]) __builtin_trap();
  }
  void TextureRegister(cParticleMaterial*, char*) override {}
  void TextureUnRegister(cParticleMaterial*) override {}
};

HeapAllocator& Heap() {
  static HeapAllocator heap;
  static NullRender render;
  static bool started = cPyrelFX::Init(&heap, &render, 256, 8192, 1024);
  (void)started;
  return heap;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  HeapAllocator& heap = Heap();
  const long before = heap.live;
  const char* text = reinterpret_cast<const char*>(data);
  cPyrelEffectDefinition* def = cPyrelFX::TextLoad(text, unsigned(size));
  // Whatever loaded also runs: an instance shown for a few frames.
  cParticleLocator* l = cPyrelFX::LocatorRegister("l");
  float* s = cPyrelFX::ScalerRegister("s");
  cParticleTrigger* t = cPyrelFX::TriggerRegister("t");
  cPyrelEffectInstance* inst = cPyrelFX::EffectCreate(def, l, s, t, 0);
  cPyrelFX::TriggerUpdate(t, 1, cTime::FromMs(1000));
  for (uint32_t ms = 1000; ms <= 1600; ms += 100) {
    *s = float(ms - 1000) / 200.0f;
    cPyrelFX::Update(cTime::FromMs(ms), 0);
    cPyrelFX::Render(cTime::FromMs(ms), 0, 0, 7);
  }
  cPyrelFX::EffectDestroy(inst);
  cPyrelFX::LocatorUnRegister(l);
  cPyrelFX::ScalerUnRegister(s);
  cPyrelFX::TriggerUnRegister(t);
  cPyrelFX::UnLoad(def);
  cPyrelFX::UnLoad(cPyrelTextParser::TextLoad(text, unsigned(size)));
  // Strings freed at unload go back to the small-block pages, which stay; every
  // other block must be back.
  if (heap.live > before + 64) __builtin_trap();
  return 0;
}
