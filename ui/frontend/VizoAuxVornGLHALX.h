// The platform side of the UI player's host table: movie archives read in the
// background and resolved into level records (movie image, constants, graphics
// models named by shape id, bitmaps named by bitmap id, sound bank and sound
// table), textures bound to the models, colour transforms and depth-buffer
// masks, sounds, the clock and the frame timer.
//
// Archive data is outside input: a damaged or missing piece leaves the level
// without it, and a limit that is reached refuses that one request with a
// "<< QIP >> " line on the print channel.
#pragma once

#include <cstdint>

#include "audio/engine/sndbank.h"
#include "foundation/system/halxmath.h"

namespace VornGL {
class DynamicLoader;
class Model;
class RenderContextBase;
class ViewPort;
}  // namespace VornGL
struct VizoFile;

struct VizoAuxInitParms_t {
  int32_t iLevelInfoSize = 64;        // movie archives resolved at once
  int32_t iStringCount = 256;         // dynamic-text strings at once
  int32_t iDelayedReleaseCount = 64;  // blocks freed at the next frame start
};
extern VizoAuxInitParms_t gDefaultVizoAuxParams;

constexpr int MAX_NUM_ASYNC_LOADS = 32;
constexpr int MAX_MODEL_PTRS = 64;

struct VizoAuxModelPtr {
  VornGL::Model* model;
  int32_t number;
};

// One entry of the sound table, as the archive holds it (big-endian).
struct VizoAuxSoundEntry {
  uint8_t bankSlot[4];
  uint8_t soundId[4];
  uint8_t soundIndex[4];
};

struct VizoAuxLayerInfo {
  int32_t inUse;
  uint8_t* archive;
  void* archiveBlock;  // what is freed: the archive's start, or the block it was aligned inside
  uint32_t archiveSize;
  int32_t archiveOwned;
  // The archive came from the file layer's own allocation, not the module's allocator.
  int32_t archiveFromFileLayer;
  char baseName[128];
  uint8_t* modelFile;     // 128-byte aligned inside modelFileRaw
  void* modelFileRaw;
  uint32_t modelFileSize;
  VornGL::DynamicLoader* loader;
  VizoAuxModelPtr* modelPtrs;
  int32_t modelCount;
  const uint8_t* soundBank;
  int32_t soundBankSlot;  // -1: none registered
  int32_t soundCount;
  VizoAuxSoundEntry* sounds;
};

using VizoAuxAllocFunc = void* (*)(size_t size, const char* label);
using VizoAuxFreeFunc = void (*)(void* block);

// Fills every platform slot of gVizoFuncs; the assert and hit-test slots are cleared.
void VizoAuxVornGLHALX_SetupCallbacks();
// Start-up for the plain text path; false when the level records cannot be had.
bool VizoAuxVornGLHALX_Initialize(VornGL::ViewPort* viewport, VornGL::RenderContextBase* renderContext,
                                  const char* filePrefix, const char* fontList, const VizoAuxInitParms_t* parameters);
// Frees what the start-up made (the level records with their levels, the delayed releases).
void VizoAuxVornGLHALX_Shutdown();
void VizoAuxVornGLHALX_SetAllocatorPair(VizoAuxAllocFunc allocate, VizoAuxFreeFunc free);

void VizoAuxVornGLHALX_FinishAsyncLoads();
// The level of a movie archive held in memory (archiveSize bytes), or null when
// no level record is free; movieOut and constantsOut get the two entries (null
// and 0 when absent).
VizoAuxLayerInfo* VizoAuxVornGLHALX_ResolveData(uint8_t* archive, uint32_t archiveSize, const char* baseName,
                                                uint8_t** movieOut, uint32_t* movieSize, uint8_t** constantsOut,
                                                uint32_t* constantsSize);
void VizoAuxVornGLHALX_ReleaseLayerInfo(VizoAuxLayerInfo* level);

void VizoAuxVornGLHALX_TimerInit();
void VizoAuxVornGLHALX_TimerStartFrame();
float VizoAuxVornGLHALX_TimerGetTime();

void VizoAuxVornGLHALX_SetSoundOptions(const Snd::SNDPLAYOPTS* options);
const Snd::SNDPLAYOPTS* VizoAuxVornGLHALX_GetSoundOptions();

void VizoAuxVornGLHALX_TransformPoint(float x, float y, float* outX, float* outY);
const MATRIX4* VizoAuxVornGLHALX_GetCustomControlMatrix();
// A colour with alpha in the top byte through the current colour transform,
// each channel clamped to 0-255, packed red first.
uint32_t VizoAuxVornGLHALX_TransformColour(uint32_t argb);
void VizoAuxVornGLHALX_CleanUpOldStrings();
void VizoAuxVornGLHALX_BeginRender();
void VizoAuxVornGLHALX_EndRender();
void VizoAuxVornGLHALX_ShutdownFonts();

// Mask handling shared with the text drawers: operation 1 pushes the object, 2
// (or -1) pops it. Models keep the current vertex matrix.
enum class VizoAuxMaskKind { kModel, kString };
void VizoAuxVornGLHALX_MaskOperation(VizoAuxMaskKind kind, const void* object, VornGL::Model* model, int operation);
int VizoAuxVornGLHALX_MaskCount();

// The sound table entry of a level whose id is the negated stream id, or null.
const VizoAuxSoundEntry* VizoAuxVornGLHALX_FindStream(const VizoAuxLayerInfo* level, int id);
// Slot 24's arguments.
struct VizoAuxStreamRequest {
  VizoAuxLayerInfo* level;
  int32_t id;
};

// The record behind slot 21's answer: the bank slot and the sound's index in it.
int32_t VizoAuxVornGLHALX_SoundBankSlot(const VizoAuxSoundEntry* entry);
int32_t VizoAuxVornGLHALX_SoundIndex(const VizoAuxSoundEntry* entry);

extern bool gVizoAuxVornGLHALXAsyncLoadUseTag;
extern int gVizoAuxVornGLHALXAsyncLoadIntoMemFlags;
extern int gVizoAuxVornGLHALXAsyncDecompressIntoMemFlags;
