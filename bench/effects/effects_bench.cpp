// 128 live effects holding 10,000 particles in all (112 quad bursts of 78 and
// 16 of 79, each particle living far longer than the run), advanced 16 ms a
// frame, evaluated in closed form and drawn as quads through the immediate
// drawer into sdk/gx. In the same run the same frames are evaluated with a
// renderer that only counts, so the drawing's share shows; the ratio printed
// is the 60 Hz frame over our evaluated-and-drawn frame (above 1: in budget).
//
//   brisko_effects_bench [--frames N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effects/particlerendervorngl.h"
#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelfx.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/memalloc.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/viewport.h"
#include "sdk/gx/gx.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "tests/support/heapallocator.h"

namespace {

constexpr int kEffects = 128, kParticles = 10000;

// Stands in for the real renderer during the second pass of each frame. It adds up the counts and
// never resets them, so the caller must zero "drawn" before each Render.
class CountingRender : public iParticleRender {
 public:
  void Render(sParticle*, cMatrix**, unsigned int count, cParticleEmitter*) override { drawn += count; }
  void TextureRegister(cParticleMaterial*, char*) override {}
  void TextureUnRegister(cParticleMaterial*) override {}
  unsigned drawn = 0;
};

// The count goes into the burst's clamp and sets how many particles one effect holds: 16 effects
// of 79 and 112 of 78 give 1264 + 8736 = 10000, the total that main checks at its end.
std::string Burst(int count) {
  return "<PYREL_EFFECT name=\"b\">\n{\n<PYREL_PARTICLES name=\"p\">\n{\n<DESCRIPTOR name=\"d\">\n{\n"
         "SHAPE = QUAD\nEMITTER_LIFE_INFINITE = 1\nDYNAMIC_PLACEMENT_FLAG = 1\n<BEHAVIOUR name=\"b\">\n{\n"
         "DO_BURST = 1\nEMISSION_COUNT_CLAMP = " +
         std::to_string(count) +
         "\nLIFE_BASE = 1000\nPOS_VARIANCE = 1 1 1\nVEL_VARIANCE = 0.2 0.2 0.2\nRADIUS = 4\n"
         "DO_SIZEXYZ = 1\nSIZEXYZ_BASE = 0.05 0.05 0\n}\n<MATERIAL name=\"m\">\n{\nTEXTURE = spark\n"
         "BLEND_MODE = ADDITIVE\n}\n}\n}\n}\n";
}

void* GfxAlloc(unsigned size, const char* tag) {
  // An empty request still asks the pool for one byte, and a null tag gets a fixed name.
  return MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, tag ? tag : "VornGL");
}
void GfxFree(void* p, unsigned) { MemMgr::Free(p); }

// Takes its own copy to sort, so the caller's samples keep their order. For an even count it picks
// the upper middle one: of 120 samples, index 60. The list must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 120;
  // Stops one short of the end so that a value always follows the flag; a trailing "--frames" is
  // ignored. Text that is no number reads as 0 and is raised to 1, which keeps the sample lists
  // from being empty.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));

  MEMHostInitBanks();
  MEMHostResetBanks();
  for (MEMCLASS*& c : memclass) c = nullptr;
  // The pools must be set up before the device is made, since GfxAlloc takes its memory from one
  // of them.
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  OSHostSetClock(OSHostClock::Virtual);
  VornGL::Device::SetNewOverride(GfxAlloc, nullptr);
  VornGL::Device::SetDeleteOverride(GfxFree);
  auto* device = new VornGL::Device();
  device->Init();
  VornGL::RenderContext* context = device->NewRenderContext();
  context->SetSize(640, 448);
  context->SetFifoSize(0x400000);
  VornGL::RenderContext::SetVolatileBufferSize(0x200000);
  context->SetupFrameBuffers();

  HeapAllocator heap;
  ParticleRenderVorngl gx;
  gx.Initialize();
  CountingRender counter;
  if (!cPyrelFX::Init(&heap, &gx, 256, 16384, 1024)) {
    std::fprintf(stderr, "the effects library did not start\n");
    return 1;
  }
  const std::string big = Burst(79), small = Burst(78);
  // The order matters below: index 0 is the burst of 79, index 1 the burst of 78.
  cPyrelEffectDefinition* defs[2] = {cPyrelFX::TextLoad(big.c_str(), unsigned(big.size())),
                                     cPyrelFX::TextLoad(small.c_str(), unsigned(small.size()))};
  if (!defs[0] || !defs[1]) {
    std::fprintf(stderr, "the bench effect did not load\n");
    return 1;
  }
  std::vector<cPyrelEffectInstance*> live;
  uint32_t ms = 1000;
  for (int i = 0; i < kEffects; ++i) {
    // The number makes each name unique, so every effect has its own locator, scaler and trigger.
    const std::string n = std::to_string(i);
    cParticleLocator* l = cPyrelFX::LocatorRegister(("l" + n).c_str());
    float* s = cPyrelFX::ScalerRegister(("s" + n).c_str());
    cParticleTrigger* t = cPyrelFX::TriggerRegister(("t" + n).c_str());
    cMatrix m = cMatrix::Identity();
    // A grid of 16 columns by 8 rows centred on the view axis: effect 0 sits at (-7.5, -3.5),
    // effect 127 at (7.5, 3.5).
    m.SetTrans(cVector(float(i % 16) - 7.5f, float(i / 16) - 3.5f, -8.0f));
    cPyrelFX::LocatorUpdate(l, m, cTime::FromMs(ms));
    cPyrelFX::ScalerUpdate(s, 1.0f, cTime::FromMs(ms));
    live.push_back(cPyrelFX::EffectCreate(defs[i < 16 ? 0 : 1], l, s, t, 0));
    cPyrelFX::TriggerUpdate(t, 1, cTime::FromMs(ms));
  }
  // Untimed steps at 1016, 1032 and 1048 ms, so the first timed frame, at 1064, finds the
  // triggered bursts already started.
  for (int i = 0; i < 3; ++i) cPyrelFX::Update(cTime::FromMs(ms += 16), 0);

  using Clock = std::chrono::steady_clock;
  std::vector<double> drawn, evaluated;
  unsigned counted = 0;
  for (int f = 0; f < frames; ++f) {
    ms += 16;
    // Evaluated and drawn through the graphics library.
    auto a = Clock::now();
    context->BeginFrame();
    VornGL::ViewPort* vp = context->NewViewPort();
    vp->SetShape(0, 0, 640, 448, 0, 1);
    vp->SetPerspective(60.0f, 640.0f / 448.0f, 0.5f, 100.0f);
    const MATRIX4 view = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    vp->SetViewMatrix(view);
    vp->BeginView();
    cPyrelFX::Update(cTime::FromMs(ms), 0);
    gx.SetViewPort(vp);
    cPyrelFX::Render(cTime::FromMs(ms), 0, 0, 63);
    gx.SetViewPort(nullptr);
    // Waits until the graphics processor has finished the frame's commands, so that their cost
    // falls inside the measured time.
    GXDrawDone();
    vp->EndView();
    context->EndFrame();
    drawn.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    // The same frame's evaluation only.
    cParticleRender::mSingleton.mRender = &counter;
    counter.drawn = 0;
    // This span holds Render alone. Update, the viewport set-up and the frame's begin and end
    // count only in the first figure.
    a = Clock::now();
    cPyrelFX::Render(cTime::FromMs(ms), 0, 0, 63);
    evaluated.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    counted = counter.drawn;
    // Puts the drawing renderer back, or the next frame's first pass would only count.
    cParticleRender::mSingleton.mRender = &gx;
  }
  const double frame = Median(drawn), eval = Median(evaluated), budget = 1000.0 / 60.0;
  std::printf("%d effects, %u of %d particles evaluated per frame, %d frames\n", kEffects, counted, kParticles,
              frames);
  std::printf("evaluated and drawn through sdk/gx: %.3f ms median (min %.3f, max %.3f)\n", frame,
              *std::min_element(drawn.begin(), drawn.end()), *std::max_element(drawn.begin(), drawn.end()));
  std::printf("evaluated only (same frames):       %.3f ms median\n", eval);
  std::printf("ratio, 60 Hz frame %.3f ms over ours: %.2f\n", budget, budget / frame);
  // Instances go before the definitions they were created from, and the library shuts down while
  // its allocator and renderer are still in scope.
  for (cPyrelEffectInstance* i : live) cPyrelFX::EffectDestroy(i);
  for (cPyrelEffectDefinition* d : defs) cPyrelFX::UnLoad(d);
  cPyrelFX::DeInit();
  delete device;
  // Only the last frame's count is checked; any other total makes the run exit with 1.
  return counted == unsigned(kParticles) ? 0 : 1;
}
