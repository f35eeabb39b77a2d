// Minimal form of the particle renderer's texture registry, until the particle
// renderer lands: materials register nothing and draw nothing.
#pragma once

struct cParticleMaterial;

struct cParticleRenderMaterial {
  static void Register(cParticleMaterial* material);
  static void UnRegister(cParticleMaterial* material);
};
