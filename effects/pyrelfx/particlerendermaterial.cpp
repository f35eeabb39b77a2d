// Minimal form: see the header.
#include "effects/pyrelfx/particlerendermaterial.h"

#include "effects/pyrelfx/particlematerial.h"

// No texture is looked up, so mTexture ends null whatever mTextureName holds; a null material is
// ignored.
void cParticleRenderMaterial::Register(cParticleMaterial* material) {
  if (material) material->mTexture = nullptr;
}

void cParticleRenderMaterial::UnRegister(cParticleMaterial* material) {
  if (material) material->mTexture = nullptr;
}
