// The player's face towards its host: the host callback table through which the
// player reaches memory, movie files, sounds, textures, drawing, text, the clock
// and the host's commands and variables, and the start-up parameters.
#pragma once

#include <cstdint>

class VizoValue;
struct VizoFile;
struct VizoMatrix;
struct VizoCXForm;
struct VizoSysClock;
struct VizoAllocateStringParameters;

// 48 slots, all null after construction; the host fills them before start-up
// (slots 0 to 2 before the pools are made). "Handles" are host values the player
// only stores and hands back.
struct VizoUserFunctions {
  void* (*pAlloc)(unsigned size);                                        // 0: null when exhausted
  void (*pFree)(void* block);                                            // 1
  void (*pFreeSize)(void* block, unsigned size);                         // 2
  void (*pAssert)(const char* expression, const char* file, int line);   // 3
  void (*pSetBackgroundColour)(uint32_t colour);                         // 4
  void (*pPrint)(const char* format, ...);                               // 5
  void (*pAddSavedInput)(const void* record, int bytes);                 // 6
  void (*pScreenGrab)(const char* name);                                 // 7
  void (*pLoadMovie)(const char* movie, VizoFile* file);                 // 8
  void (*pFreeMovie)(void* hostData);                                    // 9
  void (*pFreeConstantTable)(void* constants);                           // 10
  void (*pMovieAttached)(const char* movie, const char* target);         // 11
  void (*pCommand)(const char* command, const char* arguments);          // 12
  VizoValue* (*pLoadVariables)(const char* address);                     // 13
  VizoValue* (*pLoadVariablesNoAddress)();                               // 14
  void (*pSetExternVariable)(const char* name, const char* value);       // 15
  VizoValue* (*pGetExternVariable)(const char* name);                    // 16
  void (*pSendVariables)(const char* address, const char* target, const char* method, const char* variables,
                         int load);                                      // 17
  void* (*pAllocateString)(VizoAllocateStringParameters* request); // 18
  void (*pFreeString)(void* string, int how);                            // 19
  void (*pDrawString)(void* string, int operation, int level);           // 20
  void* (*pLoadSound)(void* hostData, int characterId, const char* exportName);  // 21
  void (*pFreeSound)(void* sound);                                       // 22
  void (*pStartSound)(void* sound, void* unused);                        // 23
  void (*pStartSoundStream)(const void* arguments);                      // 24
  void* (*pLoadTexture)(void* hostData, int characterId);                // 25
  void (*pFreeTexture)(void* texture);                                   // 26
  void (*pBindTexture)(void* hostData, int characterId, void* texture);  // 27
  void* (*pLoadRenderingUnit)(void* hostData, int characterId);          // 28
  void (*pFreeRenderingUnit)(void* unit);                                // 29
  void (*pSetVertexMatrix)(const VizoMatrix* matrix);                    // 30
  void (*pSetColourTransform)(const VizoCXForm* transform);              // 31
  void (*pDrawRenderingUnit)(void* unit, int operation, int level);      // 32
  void (*pCustomControlRender)(const char* type, const char* target, void* context, const char* description,
                               int operation, int level);                // 33
  int (*pCustomControlQuery)(uint32_t characterData);                    // 34
  void* (*pCustomControlCreate)(const void* arguments);                  // 35
  void (*pCustomControlDestroy)(void* control);                          // 36
  void (*pCustomControlDraw)(void* control, void* context, int operation, int level);  // 37
  int (*pShapeHitTest)(VizoValue* clip, float x, float y);               // 38
  void (*pClock)(VizoSysClock* clock, int flag);                         // 39
  int (*pBytesTotal)(const char* name, int kind);                        // 40
  int (*pBytesLoaded)(const char* name, int kind);                       // 41
  void (*pVariableNotFound)(const char* name);                           // 42
  float (*pStageHeight)();                                               // 43
  float (*pStageWidth)();                                                // 44
  void (*pPlaybackData)(const void* data, int bytes);                    // 45
  void (*pPlaybackEnded)(int a, int b);                                  // 46
  void (*pMovieInstanceReleased)(int releasedNow, int zero, const char* clip, const char* movie);  // 47
};
static_assert(sizeof(VizoUserFunctions) == 48 * sizeof(void*));

extern VizoUserFunctions gVizoFuncs;

// Until the front end's platform side fills the table, this gives the allocator
// slots blocks from the UI player's memory pool ("VIZO FE Pl") with the label the
// front end uses.
void VizoSetupDefaultMemoryFuncs();
// When slot 2 is empty it frees through slot 1, dropping the size.
void VizoFillFreeSizeSlot();

// Fifteen size limits, then four flags, in this order.
struct VizoInitParmsT {
  enum Limit {
    kButtonSetCapacity = 0,
    kInputSetCapacity = 1,
    kListenerSetCapacity = 2,
    kActionQueueEntries = 3,
    kIntervalTimers = 4,
    kButtonInstanceListEntries = 5,
    kNewClipsPerFrame = 6,
    kInputQueueEntries = 7,
    kValueStackCapacity = 8,
    kPointerStackCapacity = 9,
    kValuesToReleaseCapacity = 10,
    kStringPoolBuckets = 11,
    kRegisterBlockSize = 12,
    kLookupTableSize = 13,
    kZombieVectorCapacity = 14,
    kLimitCount = 15,
  };
  enum Flag { kDefaultMouseWheel = 0, kPrintZombieReferences = 1, kCustomControls = 2, kTickOption = 3, kFlagCount = 4 };
  int32_t limits[kLimitCount] = {512, 512, 64, 256, 64, 256, 384, 64, 384, 32, 256, 1024, 128, 128, 8};
  uint8_t flags[kFlagCount] = {0, 0, 0, 0};
};

extern VizoInitParmsT gVizoInitParms;

// The version digit of the loaded movie image (the text-to-boolean rule depends on 7).
void VizoSetSwfVersion(int version);
int VizoGetSwfVersion();
