/*
 * Runs the render engine from creation to teardown: a single shared Engine, its graphics device
 * and context, the scene slots and the start and end of each frame. Create makes the object, and
 * Initialize then brings up the libraries and registers the engine's own fields for asset files to
 * link against. The two palette globals reach their words through Engine::mInstance, so what they
 * read depends on whether an engine exists. BeginFrame asks the installed hooks about the game's
 * state to choose the flip rate before it opens the frame.
 */
#include "engine/render/engine.h"

#include <cstdio>
#include <new>

#include "animation/MemoryPoolManager.h"
#include "engine/render/scene.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/creates.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/rendercontext.h"
#include "sdk/sc/sc.h"

namespace Ren {

uint8_t gEnableVSync = 1;
AnimMatricesPointer gRenAnimMatrices;
hmMatrix4* gRenOldAnimMatrices = nullptr;
TextureMatrixPalette gRenTextureMatrixPalette;
Engine* Engine::mInstance = nullptr;

namespace {

EngineHooks gHooks;

constexpr unsigned kFifoSize = 0x280000;
constexpr unsigned kVolatileBufferSize = 0x80000;
constexpr unsigned kAnimationPoolSize = 0x80000;

// The linker keeps the names it is given, so they live as long as the program.
const char* TextureMatrixName(int index) {
  // The longest name, TextureMatrixPalette::15, takes 25 bytes with its terminator. An empty first
  // character marks a name not built yet.
  static char names[kNumTextureMatrixPalette][32];
  if (names[index][0] == '\0')
    std::snprintf(names[index], sizeof names[index], "%s::%d", TEXTURE_MATRIX_PALETTE_SYMBOL, index);
  return names[index];
}

}  // namespace

AnimMatricesPointer& AnimMatricesPointer::operator=(hmMatrix4* palette) {
  mpHostValue = palette;
  // While an engine exists, reads come from this word, the one asset files see, and not from the
  // host value.
  if (Engine::mInstance != nullptr) Engine::mInstance->mAnimMatricesWord = palette;
  return *this;
}

AnimMatricesPointer::operator hmMatrix4*() const {
  return Engine::mInstance != nullptr ? Engine::mInstance->mAnimMatricesWord.get() : mpHostValue;
}

void TextureMatrixPalette::Set(int index, const hmMatrix4* matrix) {
  Engine* e = Engine::mInstance;
  if (e == nullptr || index < 0 || index >= kNumTextureMatrixPalette) return;
  // The words hold bank addresses, so an engine outside bank memory has none to set.
  if (!MEMHostIsBankAddress(e, sizeof *e)) return;
  // Falling back to the identity keeps a linked entry pointing at a usable matrix, which is also
  // how Reset clears the palette.
  if (matrix == nullptr || !MEMHostIsBankAddress(matrix, sizeof *matrix)) matrix = &e->mTextureMatrixIdentity;
  e->mTextureMatrixWords[index] = const_cast<hmMatrix4*>(matrix);
}

const hmMatrix4* TextureMatrixPalette::Get(int index) const {
  Engine* e = Engine::mInstance;
  if (e == nullptr || index < 0 || index >= kNumTextureMatrixPalette) return nullptr;
  return e->mTextureMatrixWords[index].get();
}

void TextureMatrixPalette::Reset() {
  for (int i = 0; i < kNumTextureMatrixPalette; ++i) Set(i, nullptr);
}

void* RenEngineNewOverride(unsigned size, const char* /*label*/) {
  return MemMgr::Alloc(size, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, nullptr);
}

void RenEngineDeleteOverride(void* block, unsigned /*size*/) { MemMgr::Free(block); }

void* HALXShapeAlloc(const char* label, int size, int flags) {
  return HALXShapeAllocAlign(label, size, 32, 0, flags);
}

void* HALXShapeAllocAlign(const char* label, int size, int alignment, int offset, int flags) {
  // A negative size would turn into a huge one in the cast to unsigned long.
  if (size < 0) return nullptr;
  // Bit 0x100 takes the block from the top of the pool; the other flag bits are not looked at.
  const MemMgr::AllocType type = (flags & 0x100) != 0 ? MemMgr::ALLOC_TOP : MemMgr::ALLOC_BOTTOM;
  return MemMgr::Alloc(static_cast<unsigned long>(size), MemMgr::DEF_POOL, type, alignment, offset, label);
}

int HALXShapeFree(void* block) {
  MemMgr::Free(block);
  return 1;
}

void Engine::SetHooks(const EngineHooks& hooks) { gHooks = hooks; }
const EngineHooks& Engine::GetHooks() { return gHooks; }

Engine* Engine::Create() {
  void* p = MemMgr::Alloc(sizeof(Engine), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "Ren::Engine");
  if (p == nullptr) return nullptr;
  mInstance = new (p) Engine;
  // The palette word moves into the engine, keeping what was set before.
  mInstance->mAnimMatricesWord = static_cast<hmMatrix4*>(gRenAnimMatrices);
  gRenOldAnimMatrices = mInstance->mOldAnimMatrices;
  return mInstance;
}

void Engine::Destroy() {
  if (mInstance == nullptr) return;
  Engine* engine = mInstance;
  // The palette word lives inside the engine, so it is read before the engine is destroyed.
  hmMatrix4* const palette = gRenAnimMatrices;
  engine->~Engine();
  MemMgr::Free(engine);
  mInstance = nullptr;
  // With mInstance already null, this writes only the host value. Before that line it would write
  // into the freed engine.
  gRenAnimMatrices = palette;
  gRenOldAnimMatrices = nullptr;
}

Engine::Engine()
    : mpDevice(nullptr),
      mpRenderContext(nullptr),
      mpScenes{},
      mAlphaScale(255),
      mCullingEnabled(1),
      mbForceHalfRate(false),
      mbWideScreen(false),
      mbInitialised(false),
      mFlipRate(1) {
  for (hmMatrix4& m : mOldAnimMatrices) {
    m.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  }
  mTextureMatrixIdentity.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  // Only an engine in bank memory can be linked against (Create makes one).
  if (MEMHostIsBankAddress(this, sizeof *this))
    for (ptr32<hmMatrix4>& w : mTextureMatrixWords) w = &mTextureMatrixIdentity;
}

Engine::~Engine() {
  if (mbInitialised) UnInitialize();
}

void Engine::Initialize() {
  // The memory hooks go in before the device is made, so the library has them from its first
  // object on.
  VornGL::Device::SetNewOverride(RenEngineNewOverride, nullptr);
  VornGL::Device::SetDeleteOverride(RenEngineDeleteOverride);
  SHAPE_setmemcallbacks(HALXShapeAlloc, HALXShapeAllocAlign, HALXShapeFree);

  mpDevice = new VornGL::Device;
  if (mpDevice != nullptr) mpDevice->Init();
  mpRenderContext = mpDevice != nullptr ? mpDevice->NewRenderContext() : nullptr;
  if (mpRenderContext != nullptr) {
    mpRenderContext->SetSize(640.0f, 448.0f);
    VornGL::RenderContextExtension* ext = mpRenderContext->GetExtension();
    ext->SetFifoSize(kFifoSize);
    VornGL::RenderContextExtension::SetVolatileBufferSize(kVolatileBufferSize);
    ext->SetViSize(670, -1);
  }
  mbWideScreen = SCGetAspectRatio() == 1;
  if (mpRenderContext != nullptr) {
    mpRenderContext->SetSyncToVBL(true);
    mpRenderContext->SetupFrameBuffers();
  }
  VornGL::SetPrintVerboseness(-1);
  VornGLAnim::Initializer::InitInternal(kAnimationPoolSize, true);

  // Assets get the address of the word and not of a palette, so a palette set later reaches files
  // that are already linked. The older symbol below names the matrices themselves. Both lie inside
  // the engine, which must therefore outlive the files linked to it.
  VornGL::DynamicLoader::RegisterVar(SKINNING_MATRICES_SYMBOL, &mAnimMatricesWord, sizeof mAnimMatricesWord);
  VornGL::DynamicLoader::RegisterVar(OLD_SKINNING_MATRICES_SYMBOL, mOldAnimMatrices, sizeof mOldAnimMatrices);
  VornGL::DynamicLoader::RegisterVar(ALPHA_SCALE_SYMBOL, &mAlphaScale, sizeof mAlphaScale);
  VornGL::DynamicLoader::RegisterVar(CULL_ENABLED_SYMBOL, &mCullingEnabled, sizeof mCullingEnabled);
  for (int i = 0; i < kNumTextureMatrixPalette; ++i)
    VornGL::DynamicLoader::RegisterVar(TextureMatrixName(i), &mTextureMatrixWords[i], sizeof mTextureMatrixWords[i]);
  mbInitialised = true;
}

void Engine::UnInitialize() {
  // The device deletes its context, so the context goes first. Both pointers end up null and
  // mbInitialised stays set, so the destructor's own call after an explicit one finds nothing left
  // to do.
  if (mpDevice != nullptr && mpRenderContext != nullptr) mpDevice->DeleteRenderContext(mpRenderContext);
  mpRenderContext = nullptr;
  delete mpDevice;
  mpDevice = nullptr;
}

void Engine::BeginFrame() {
  bool halfRate = mbForceHalfRate;
  if (!halfRate) {
    const int state = gHooks.currentState != nullptr ? gHooks.currentState() : -1;
    const bool running = gHooks.minigameRunning != nullptr && gHooks.minigameRunning();
    const bool pending = gHooks.minigamePending != nullptr && gHooks.minigamePending();
    const bool homeMenu = gHooks.homeMenuActive != nullptr && gHooks.homeMenuActive();
    // Half rate needs the world state with no minigame running or pending and the home menu
    // closed. Without a state hook the state is -1, so the full rate applies unless half rate is
    // forced.
    halfRate = state == kWorldState && !running && !pending && !homeMenu;
  }
  mFlipRate = halfRate ? 2 : 1;
  if (mpRenderContext != nullptr) {
    mpRenderContext->SetFlipRate(mFlipRate);
    mpRenderContext->GetExtension()->SetAutoVSyncOffEnable(true);
    // Read again each frame, which is how a call to SetVSync takes effect.
    mpRenderContext->SetSyncToVBL(gEnableVSync != 0);
    mpRenderContext->BeginFrame();
  }
  if (gHooks.screenShotBeginFrame != nullptr) gHooks.screenShotBeginFrame();
}

void Engine::EndFrame() {
  // The screenshot hook runs before the context ends the frame, as its partner runs after the
  // context begins it, so both work inside an open frame.
  if (gHooks.screenShotEndFrame != nullptr) gHooks.screenShotEndFrame();
  if (mpRenderContext != nullptr) mpRenderContext->EndFrame();
}

Scene* Engine::CreateScene(const SceneOptions& options) {
  void* p = MemMgr::Alloc(sizeof(Scene), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "Ren::Scene");
  if (p == nullptr) return nullptr;
  Scene* scene = new (p) Scene;
  // The scene gets the engine's render context, which is null until Initialize has made one.
  scene->Initialize(mpRenderContext, options);
  // The first free slot takes the scene. With none free, the returned pointer is the only record
  // of it, and the caller must keep it for DestroyScene.
  for (Scene*& slot : mpScenes) {
    if (slot == nullptr) {
      slot = scene;
      break;
    }
  }
  return scene;
}

void Engine::DestroyScene(Scene* scene) {
  if (scene == nullptr) return;
  // A scene without a slot matches nothing here and is still destroyed below.
  for (Scene*& slot : mpScenes) {
    if (slot == scene) {
      slot = nullptr;
      break;
    }
  }
  scene->~Scene();
  MemMgr::Free(scene);
}

void Engine::WaitForDrawsToComplete() {
  if (!mbInitialised || mpRenderContext == nullptr) return;
  mpRenderContext->GetExtension()->WaitForDrawsToComplete();
}

void Engine::SetVSync(bool on) { gEnableVSync = on ? 1 : 0; }

// The fraction is cut off, so 0.5 gives 127. The factor is not limited: 2 gives 510.
void Engine::SetGlobalAlphaScale(float factor) { mAlphaScale = static_cast<int32_t>(255.0f * factor); }

}  // namespace Ren
