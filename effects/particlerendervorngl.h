// The game's particle renderer: effect textures from the effects texture
// container, and each batch of evaluated particles drawn as camera-facing
// sprites, oriented quads or motion-stretched tilts through the immediate
// drawer.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/particlerender.h"

namespace VornGL {
class TAR;
class DrawImmediate;
class GeoPrimStateExtension;
class ViewPort;
}  // namespace VornGL

struct ParticleRenderQuadUVs {
  float umin = 0, umax = 1, vmin = 0, vmax = 1;
};

// Particle positions bent onto the walkable world through the bend the world
// installs (effects/partfxworldbend.h); flat without one.
struct PartFxWorldMapping {
  static void CalcRenderingPosUp(const cVector& pos, cVector& renderPos, cVector& up);
  static cMatrix CalcRenderingModelMatrix(const cVector& pos);
  static bool IsPointVisible(const cVector& eye, const cVector& point);
};

class ParticleRenderVorngl : public iParticleRender {
 public:
  static constexpr int kMaxTextures = 200;
  static constexpr int kNameSize = 128;

  ParticleRenderVorngl() = default;
  ~ParticleRenderVorngl();
  ParticleRenderVorngl(const ParticleRenderVorngl&) = delete;
  ParticleRenderVorngl& operator=(const ParticleRenderVorngl&) = delete;

  void Initialize();
  void LoadAndRegisterAllTextures();
  void UnLoadAllTextures();
  // The viewport being drawn: its view gives the camera, its frustum the culling.
  void SetViewPort(const VornGL::ViewPort* vp) { mpViewPort = vp; }

  void Render(sParticle* particles, cMatrix** matrices, unsigned int count, cParticleEmitter* emitter) override;
  void TextureRegister(cParticleMaterial* m, char* name) override;
  void TextureUnRegister(cParticleMaterial*) override {}
  bool IsVisible(const cVector&, float, unsigned int) override { return true; }
  cMatrix GetCameraMatrix() override { return cMatrix::Identity(); }

  void SetRenderStates(const cParticleMaterial* m);
  void RenderSprites(const sParticle* p, cMatrix** matrices, unsigned int count, const cParticleEmitter* e);
  void RenderQuads(const sParticle* p, cMatrix** matrices, unsigned int count, const cParticleEmitter* e);
  void RenderTilts(const sParticle* p, cMatrix** matrices, unsigned int count, const cParticleEmitter* e);
  static ParticleRenderQuadUVs BuildUVs(const cParticleMaterial* m, float frame, unsigned int unused);
  // Red in the highest byte, alpha in the lowest.
  static uint32_t VertexColour(uint32_t rgba);
  // The camera's world matrix from the viewport's view (identity without one).
  cMatrix CameraWorldMatrix() const;

  int GetTextureCount() const { return mTextureCount; }
  const char* GetTextureName(int i) const { return mTextures[i].name; }
  VornGL::DrawImmediate* GetDrawer() const { return mpDrawer; }
  VornGL::GeoPrimStateExtension* GetState() const { return mpState; }

 private:
  void BeginBatch(const cParticleMaterial* m, int primitive);
  void Vertex(float u, float v, uint32_t colour, const cVector& at);

  struct Slot {
    VornGL::TAR* tar = nullptr;
    char name[kNameSize] = {};
  };
  Slot mTextures[kMaxTextures];
  int mTextureCount = 0;
  int mContainerSlot = -1;
  void* mpContainer = nullptr;
  VornGL::DrawImmediate* mpDrawer = nullptr;
  VornGL::GeoPrimStateExtension* mpState = nullptr;
  const VornGL::ViewPort* mpViewPort = nullptr;
};

// Particles drawn by the sprite renderer, counted up; the manager clears it per draw.
extern uint32_t gNumParticlesRendered;
