// The chunk tree: an editing view over loaded effects, through which an editor
// adds, removes, reorders and changes an effect's parts while it runs. The game
// itself builds no chunks; only the shut-down runs.
#pragma once

#include <cstdint>

struct sPyrelMemberToken;

enum ePyrelChunkType : uint32_t {
  PYREL_CHUNKTYPE_UNKNOWN = 0,
  PYREL_CHUNKTYPE_EFFECT = 1,
  PYREL_CHUNKTYPE_GEOM = 2,
  PYREL_CHUNKTYPE_FORCES = 3,
  PYREL_CHUNKTYPE_PARTICLES = 4,
  PYREL_CHUNKTYPE_POSTPRO = 5,
  PYREL_CHUNKTYPE_LIGHTS = 6,
  PYREL_CHUNKTYPE_TRAILS = 7,
  PYREL_CHUNKTYPE_DESCRIPTOR = 8,
  PYREL_CHUNKTYPE_BEHAVIOUR = 9,
  PYREL_CHUNKTYPE_MATERIAL = 10,
  PYREL_CHUNKTYPE_WAVEFORM_ALPHA = 11,  // ... to WAVEFORM_Z = 15
  PYREL_CHUNKTYPE_COUNT = 33,
};
extern const char* const gPyrelChunkTypeStrings[PYREL_CHUNKTYPE_COUNT];

struct cPyrelChunk {
  uint32_t mType;
  void* mObject;
  cPyrelChunk* mParent;
  cPyrelChunk* mFirstChild;
  cPyrelChunk* mNext;
};

class cPyrelChunkManager {
 public:
  // With a null parent, "PYREL_EFFECT" starts a new tree over a new definition.
  // Null for a type that cannot live under the parent.
  static cPyrelChunk* ChunkAdd(cPyrelChunk* parent, const char* typeName, const char* name);
  static void ChunkRemove(cPyrelChunk* chunk);
  // One place down or up among its siblings, with its object.
  static void ChunkInc(cPyrelChunk* chunk);
  static void ChunkDec(cPyrelChunk* chunk);
  // The member's value in the chunk's object: FLAG as a word of 1 or 0.
  static const void* ChunkGetPropertyValue(cPyrelChunk* chunk, const char* name);
  static bool ChunkSetPropertyValue(cPyrelChunk* chunk, const char* name, const void* value);
  static const sPyrelMemberToken* PropertyGetFirst(const cPyrelChunk* chunk);
  static const sPyrelMemberToken* PropertyGetFirst(const char* typeName);
  static float ChunkGetDuration(const cPyrelChunk* chunk);
  static cPyrelChunk* ChunkFindUp(cPyrelChunk* chunk, uint32_t type);
  static void EffectStop(cPyrelChunk* chunk);
  static void EffectStart(cPyrelChunk* chunk);
  static void AppDeInit();

  static uint32_t TypeOf(const char* typeName);
};
