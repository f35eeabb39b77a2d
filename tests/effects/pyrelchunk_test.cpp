/*
 * Edits an effect through its tree of chunks and checks that the runtime objects behind the chunks
 * follow each change. The test adds sections from the effect down to a waveform, reorders two
 * descriptors, sets and reads properties, then removes chunks, comparing the tree with the linked
 * objects along the way. The order matters: a child can only be added once its parent chunk
 * exists.
 */
#include <gtest/gtest.h>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/particledescriptor.h"
#include "effects/pyrelfx/pyrelchunk.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelparticles.h"
#include "effects/pyrelfx/pyreltext.h"
#include "pyreltest.h"

namespace {
using Chunks = PyrelTest;

TEST_F(Chunks, AnEditorBuildsAndChangesAnEffect) {
  cPyrelChunk* effect = cPyrelChunkManager::ChunkAdd(nullptr, "PYREL_EFFECT", "edited");
  ASSERT_NE(effect, nullptr);
  cPyrelChunk* particles = cPyrelChunkManager::ChunkAdd(effect, "PYREL_PARTICLES", "p");
  ASSERT_NE(particles, nullptr);
  cPyrelChunk* a = cPyrelChunkManager::ChunkAdd(particles, "DESCRIPTOR", "a");
  cPyrelChunk* b = cPyrelChunkManager::ChunkAdd(particles, "DESCRIPTOR", "b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(cPyrelChunkManager::ChunkAdd(particles, "BEHAVIOUR", "x"), nullptr) << "behaviours live in descriptors";
  cPyrelChunk* beh = cPyrelChunkManager::ChunkAdd(a, "BEHAVIOUR", "x");
  cPyrelChunk* wave = cPyrelChunkManager::ChunkAdd(beh, "WAVEFORM_RGB", "w");
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(cPyrelChunkManager::ChunkFindUp(wave, PYREL_CHUNKTYPE_EFFECT), effect);

  // mObject carries no type of its own, so each cast must match the kind of section the chunk was
  // added as.
  auto* pe = static_cast<cPyrelParticleEffect*>(particles->mObject);
  EXPECT_EQ(pe->mFirst, a->mObject);
  cPyrelChunkManager::ChunkDec(b);  // one place up, with its descriptor
  EXPECT_EQ(particles->mFirstChild, b);
  EXPECT_EQ(pe->mFirst, b->mObject);

  // Numbers and flags are passed by address and read back through a pointer of the same type,
  // while NAME below takes the characters themselves. Keys match ignoring case.
  const float life = 4;
  EXPECT_TRUE(cPyrelChunkManager::ChunkSetPropertyValue(beh, "LIFE_BASE", &life));
  EXPECT_EQ(*static_cast<const float*>(cPyrelChunkManager::ChunkGetPropertyValue(beh, "life_base")), 4);
  EXPECT_EQ(cPyrelChunkManager::ChunkGetDuration(beh), 4);
  const uint32_t on = 1;
  EXPECT_TRUE(cPyrelChunkManager::ChunkSetPropertyValue(a, "DO_REPEAT", &on));
  EXPECT_EQ(*static_cast<const uint32_t*>(cPyrelChunkManager::ChunkGetPropertyValue(a, "DO_REPEAT")), 1u);
  EXPECT_TRUE(cPyrelChunkManager::ChunkSetPropertyValue(a, "NAME", "renamed"));
  EXPECT_STREQ(static_cast<cParticleDescriptor*>(a->mObject)->mName, "renamed");
  EXPECT_EQ(cPyrelChunkManager::ChunkGetPropertyValue(a, "NO_SUCH_KEY"), nullptr);
  EXPECT_STREQ(cPyrelChunkManager::PropertyGetFirst("MATERIAL")->name, "TEXTURE");

  cPyrelChunkManager::ChunkRemove(wave);
  EXPECT_EQ(static_cast<cParticleBehaviour*>(beh->mObject)->mWaveForm[PARTICLE_BEHWAVE_RGB], nullptr);
  // With b in front, its removal must make a the first descriptor again.
  cPyrelChunkManager::ChunkRemove(b);
  EXPECT_EQ(pe->mFirst, a->mObject);
  // The rest goes at shut-down, definition and all.
}
}  // namespace
