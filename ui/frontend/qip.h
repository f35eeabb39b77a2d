// The integration layer: the one place where the game meets the UI player. It
// starts the player over the platform side's host table with the layer's own
// slots on top (memory, commands and data requests through the handler broker,
// localised movie text, sounds), runs one player update a frame with the
// load-wait loop a movie asks for while it loads, and draws the player.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/frontend/qipmemory.h"
#include "ui/player/VizoHost.h"

namespace VornGL {
class RenderContextBase;
class ViewPort;
}  // namespace VornGL
struct VizoAllocateStringParameters;

namespace Qip {

struct InitInfo {
  VornGL::ViewPort* viewport = nullptr;
  VornGL::RenderContextBase* renderContext = nullptr;
  const char* filePrefix = nullptr;
  const char16_t* (*localizedString)(const char* id) = nullptr;
  AllocFunc allocate = nullptr;
  FreeFunc free = nullptr;
  void (*freeWithSize)(void* block, unsigned size) = nullptr;
  void* (*fontAllocate)(size_t size, const char* label, int alignment) = nullptr;
  FreeFunc fontFree = nullptr;
  void (*assertFunc)(const char* expression, const char* file, int line) = nullptr;
  // Host slots that replace the platform side's when given.
  decltype(VizoUserFunctions::pCustomControlRender) customControlRender = nullptr;
  decltype(VizoUserFunctions::pSetExternVariable) externVariableSet = nullptr;
  decltype(VizoUserFunctions::pGetExternVariable) externVariableGet = nullptr;
  decltype(VizoUserFunctions::pLoadMovie) loadMovie = nullptr;
  decltype(VizoUserFunctions::pFreeMovie) freeMovie = nullptr;
  decltype(VizoUserFunctions::pMovieAttached) loadCompleted = nullptr;  // slot 11
  void (*busyUpdate)() = nullptr;
  PrintFunc debugPrint = VizoDbgShutup;
  PrintFunc print = VizoDbgShutup;
  void (*resumeRender)() = nullptr;
  void (*commandNotFound)(const char* command, const char* target) = nullptr;
  const char* (*dataRequestNotFound)(const char* request) = nullptr;
  float viewportWidth = 640.0f;
  float viewportHeight = 480.0f;
  float viewportNear = 0.0f;
  float viewportFar = 1.0f;
  bool manageViewport = true;
  int32_t loadWaitUpdateMs = 20;
  int32_t loadWaitEndUpdates = 2;
  int32_t loadWaitMaxUpdates = 1000;
  bool dynamicTextFonts = true;
  int32_t textBufferSize = 4096;  // 16-bit characters
  int32_t replyTextSize = 4096;
  int32_t replyArraySize = 512;
  bool updateBeforeWait = false;
  uint32_t gcPoolSize = 0x40000;
  uint32_t gcPoolGrowth = 0x10000;
  uint32_t plainPoolSize = 0x80000;
  uint32_t plainPoolGrowth = 0x10000;
  VizoInitParmsT playerParameters;
  uint8_t replyArrayDelimiter = 0x7F;
  uint8_t requestArrayDelimiter = 0x7F;

  // The viewport, render context, file prefix and the memory hooks are set.
  bool IsValid() const;
};

bool Initialize(const InitInfo& info);
bool Shutdown();
bool IsInitialized();
void Update(uint32_t milliseconds);
void Render(bool clear);
void GotoScreen(const char* movie, const char* target, bool chooseFocus);

// Frames handed to the layer since the program started, started or not;
// load-wait steps are not counted.
uint64_t GetUpdateCount();

// The font allocator of the layer (the layer's allocator until it starts).
void* AllocateFont(size_t size, const char* label, int alignment);
void FreeFont(void* block);
// The dynamic-text layer's display settings.
void SetTextAspectRatio(int wide);
void SetTextOffset(float x, float y);
void SetTextGrammar(int rules);

// Host slots of the layer.
void StartSound(void* sound, void* name);
void StartSoundStream(const void* request);
void* AllocateStringLocalized(VizoAllocateStringParameters* parameters);
void* VizoAllocHelper(unsigned size);
void QIPDefaultAssertFunc(const char* expression, const char* file, int line);

// The last three sounds started, newest first; -1 and -1 when empty.
struct SoundInfo {
  int32_t handle;
  int32_t index;
};
extern SoundInfo gSoundInfo[3];

// The shared 16-bit text buffer and its size in characters.
extern char16_t* gpQIPTextBuffer;
extern int32_t gnTextBufferSize;

}  // namespace Qip
