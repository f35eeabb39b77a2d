// The render layer's singleton: it brings the graphics library up with the
// game's memory routing and screen size, starts the animation library, shares
// the skinning palettes, the alpha scale and the culling switch with asset
// files, owns the five scene slots and brackets every displayed frame.
#pragma once

#include <cstdint>

#include "foundation/math/mat4math.h"
#include "sdk/mem/ptr32.h"

namespace VornGL {
class Device;
class RenderContext;
}  // namespace VornGL

namespace Ren {

class Scene;
struct SceneOptions;

constexpr const char* SKINNING_MATRICES_SYMBOL = "AnimationBufferPtr";
constexpr const char* OLD_SKINNING_MATRICES_SYMBOL = "VornGLAnimationBuffer";
constexpr const char* ALPHA_SCALE_SYMBOL = "AlphaScaleValue";
constexpr const char* CULL_ENABLED_SYMBOL = "CullEnabled";
constexpr int kNumOldSkinningMatrices = 128;
// Asset fields link entry i of the texture-matrix palette as this name, "::",
// then i in decimal.
constexpr const char* TEXTURE_MATRIX_PALETTE_SYMBOL = "TextureMatrixPalette";
constexpr int kNumTextureMatrixPalette = 16;

// Applied by the next BeginFrame.
extern uint8_t gEnableVSync;

// The bone palette skinned models are drawn with. Asset files link against the
// word that holds it, so while an engine exists that word lives inside the
// engine (bank memory) and holds the palette's bank address; before, the value
// is only kept here.
class AnimMatricesPointer {
 public:
  AnimMatricesPointer& operator=(hmMatrix4* palette);
  operator hmMatrix4*() const;
  hmMatrix4* operator->() const { return *this; }

 private:
  hmMatrix4* mpHostValue = nullptr;
};
extern AnimMatricesPointer gRenAnimMatrices;
// The older path's palette of 128 matrices, identities until someone writes
// them; inside the engine, null while there is none.
extern hmMatrix4* gRenOldAnimMatrices;

// The texture matrices that animated-texture primitives scroll their
// coordinates through. A primitive links the word of one entry, which holds the
// address of the matrix to use; an entry that is not set holds the engine's
// identity. Drawers set entries just before a draw and reset them after it, so
// no entry outlives the matrix it names. Matrices outside bank memory cannot be
// linked and read as the identity.
class TextureMatrixPalette {
 public:
  // Null, or an index outside the palette, is ignored / reads the identity.
  void Set(int index, const hmMatrix4* matrix);
  const hmMatrix4* Get(int index) const;
  void Reset();
};
extern TextureMatrixPalette gRenTextureMatrixPalette;

// The game's state as the frame pacing needs it. The render layer sits below
// the game core, the world and the platform flows, so they install these; a
// missing hook reads as state -1 or false.
struct EngineHooks {
  int (*currentState)() = nullptr;       // the top-level state; 6 is the world
  bool (*minigameRunning)() = nullptr;   // the world manager's two flags
  bool (*minigamePending)() = nullptr;
  bool (*homeMenuActive)() = nullptr;    // the home button menu is open
  void (*screenShotBeginFrame)() = nullptr;  // the tiled screenshot's frame hooks
  void (*screenShotEndFrame)() = nullptr;
};

class Engine {
 public:
  static constexpr int kNumScenes = 5;
  static constexpr int kWorldState = 6;

  // Null when the default pool has no room.
  static Engine* Create();
  static void Destroy();
  static Engine* GetInstance() { return mInstance; }

  static void SetHooks(const EngineHooks& hooks);
  static const EngineHooks& GetHooks();

  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void Initialize();
  void UnInitialize();

  void BeginFrame();
  void EndFrame();

  // Still returned when all five slots are taken, but not recorded.
  Scene* CreateScene(const SceneOptions& options);
  void DestroyScene(Scene* scene);

  void WaitForDrawsToComplete();
  static void SetVSync(bool on);
  void SetGlobalAlphaScale(float factor);

  VornGL::Device* GetDevice() const { return mpDevice; }
  VornGL::RenderContext* GetRenderContext() const { return mpRenderContext; }
  Scene* GetScene(int slot) const { return slot >= 0 && slot < kNumScenes ? mpScenes[slot] : nullptr; }
  bool IsWideScreen() const { return mbWideScreen; }
  bool IsInitialised() const { return mbInitialised; }
  int GetAlphaScale() const { return mAlphaScale; }
  int GetCullingEnabled() const { return mCullingEnabled; }
  // The flip rate the last BeginFrame chose.
  int GetFlipRate() const { return mFlipRate; }

  VornGL::Device* mpDevice;
  VornGL::RenderContext* mpRenderContext;
  Scene* mpScenes[kNumScenes];
  int32_t mAlphaScale;
  int32_t mCullingEnabled;
  bool mbForceHalfRate;  // written by the racing game with three or four players
  bool mbWideScreen;
  bool mbInitialised;

  static Engine* mInstance;

 private:
  friend class AnimMatricesPointer;
  friend class TextureMatrixPalette;
  int mFlipRate;
  // Linked by asset files, hence kept in the engine's bank memory.
  ptr32<hmMatrix4> mAnimMatricesWord;
  hmMatrix4 mOldAnimMatrices[kNumOldSkinningMatrices];
  ptr32<hmMatrix4> mTextureMatrixWords[kNumTextureMatrixPalette];
  hmMatrix4 mTextureMatrixIdentity;
};

// The memory hooks handed to the libraries.
void* RenEngineNewOverride(unsigned size, const char* label);
void RenEngineDeleteOverride(void* block, unsigned size);
void* HALXShapeAlloc(const char* label, int size, int flags);
void* HALXShapeAllocAlign(const char* label, int size, int alignment, int offset, int flags);
int HALXShapeFree(void* block);

}  // namespace Ren
