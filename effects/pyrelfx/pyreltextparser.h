// The top level of an effect text: its version, and the dispatch of an effect's
// sections to the parsers of its parts.
#pragma once

namespace Vorn::Allocator {
class ITaggedAllocator;
}
struct cPyrelEffectDefinition;

// Section keywords at the level of one effect.
enum ePyrelChunk : unsigned int {
  PYREL_CHUNK_NULL = 0,
  PYREL_CHUNK_EFFECT = 1,
  PYREL_CHUNK_FORCES = 2,
  PYREL_CHUNK_GEOM_EFFECT = 3,
  PYREL_CHUNK_LIGHT_EFFECT = 4,
  PYREL_CHUNK_PARTICLES = 5,
  PYREL_CHUNK_POSTPRO_EFFECT = 6,
  PYREL_CHUNK_EDITOR_METADATA = 7,
  PYREL_CHUNK_BEHAVIOUR = 8,
  PYREL_CHUNK_DESCRIPTOR = 9,
  PYREL_CHUNK_MATERIAL = 10,
  PYREL_CHUNK_WAVEFORM = 11,
};

class cPyrelTextParser {
 public:
  // 3.0 for a current text; below 3.0 for an old one (0.0 without any mark).
  static float GetVersion(const char* text, unsigned int len);
  // The effect of a current text, or null when it holds no effect section.
  static cPyrelEffectDefinition* TextLoad(const char* text, unsigned int len);
  static unsigned int ChunkOf(const char* keyword);

  static Vorn::Allocator::ITaggedAllocator* mAlloc;
};
