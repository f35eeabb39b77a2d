/*
 * Starts, steps, draws and stops the UI player for the game. Initialize copies the host's
 * callbacks into the statics here and into gLayer, then brings up the pools, the rendering side,
 * the player and the broker in that order. From then on Update advances the player and Render
 * draws it; both do no player work while gLayer.initialised is false. In between, the player calls
 * back through gVizoFuncs for memory, strings and sounds. Shutdown takes the parts down and gives
 * the memory hooks back last, because the frees before that must reach the host's allocator.
 */
#include "ui/frontend/qip.h"

#include <cstdio>
#include <cstring>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndcritical.h"
#include "foundation/system/printstr.h"
#include "foundation/system/systask.h"
#include "graphics/runtime/colour.h"
#include "graphics/runtime/viewport.h"
#include "input/uiinputqueue.h"
#include "ui/frontend/VeoAnimation.h"
#include "ui/frontend/VizoAuxVornGLHALX.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/qipstate.h"
#include "ui/frontend/qiputil.h"
#include "ui/frontend/vizohalxfont.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoFrameCycle.h"
#include "ui/player/VizoPlayer.h"
#include "ui/player/VizoTarget.h"

namespace Qip {

SoundInfo gSoundInfo[3] = {{-1, -1}, {-1, -1}, {-1, -1}};
// Rewritten by each string that AllocateStringLocalized widens into it, so its content holds only
// until the next one.
char16_t* gpQIPTextBuffer = nullptr;
int32_t gnTextBufferSize = 0;

namespace {

constexpr uint32_t kAllLevels = 0xFFFFFFFFu;

// Copies for the player's own slots. The hooks behind Allocate and Free are separate, set through
// SetMemoryHooks, and only those fall back to the heap at Shutdown.
AllocFunc gAllocate = nullptr;
FreeFunc gFree = nullptr;
void (*gFreeWithSize)(void*, unsigned) = nullptr;
void* (*gFontAllocate)(size_t, const char*, int) = nullptr;
FreeFunc gFontFree = nullptr;
PrintFunc gPrint = VizoDbgShutup;
void (*gAssert)(const char*, const char*, int) = QIPDefaultAssertFunc;
void (*gBusyUpdate)() = nullptr;
void (*gResumeRender)() = nullptr;
decltype(VizoUserFunctions::pAllocateString) gPreviousAllocateString = nullptr;
bool gPreviousAllocateStringSaved = false;
// Borrowed from the caller of Initialize; Shutdown drops the pointer and deletes nothing.
VornGL::ViewPort* gpManagedViewport = nullptr;
bool gDynamicTextFonts = true;
bool gManageViewport = true;
bool gUpdateBeforeWait = false;
uint64_t gUpdates = 0;
// UTF-8 of the last localised string, for renderers that read the 8-bit text.
char* gpLocalizedUtf8 = nullptr;
size_t gnLocalizedUtf8Size = 0;

void HostFree(void* block) {
  if (gFree != nullptr && block != nullptr) gFree(block);
}
void HostFreeWithSize(void* block, unsigned size) {
  if (gFreeWithSize != nullptr && block != nullptr) gFreeWithSize(block, size);
}
void* PlatformAllocate(size_t size, const char* label) {
  return gAllocate != nullptr ? gAllocate(size, label) : nullptr;
}

// The layer's memory, print and assert over the platform defaults.
void ApplyHostSlots() {
  gVizoFuncs.pAlloc = VizoAllocHelper;
  gVizoFuncs.pFree = HostFree;
  gVizoFuncs.pFreeSize = HostFreeWithSize;
  gVizoFuncs.pPrint = gPrint;
  gVizoFuncs.pAssert = gAssert;
}

void PlayRecord(int slot, int index, bool record) {
  Snd::SNDPLAYOPTS options;
  Snd::SNDplaysetdef(&options);
  // The current options, when there are any, replace the defaults as a whole.
  if (const Snd::SNDPLAYOPTS* current = VizoAuxVornGLHALX_GetSoundOptions()) options = *current;
  int handle;
  {
    // The lock covers only the call into the sound bank; the history below is changed outside it.
    Snd::SndCriticalScope lock;
    handle = Snd::SNDBANK_play(slot, index, &options);
  }
  if (!record) return;
  // Shifted from the oldest end. The other order would copy the newest entry into both older
  // places.
  gSoundInfo[2] = gSoundInfo[1];
  gSoundInfo[1] = gSoundInfo[0];
  gSoundInfo[0] = SoundInfo{handle, index};
}

// Holds the UTF-8 form of a 16-bit text in the layer's buffer.
const char* Utf8Of(const char16_t* text) {
  size_t units = 0;
  while (text[units] != 0) ++units;
  // A 16-bit unit takes at most three bytes in UTF-8, plus one for the NUL: 10 units reserve 31
  // bytes.
  const size_t need = units * 3 + 1;
  if (need > gnLocalizedUtf8Size) {
    // The buffer only grows, and its old text is not needed, so the block is replaced and not
    // copied. When the allocation fails the size drops to 0, which makes the next call try again,
    // and this text becomes empty.
    Free(gpLocalizedUtf8);
    gpLocalizedUtf8 = static_cast<char*>(Allocate(need, "qiplocalizedtext"));
    gnLocalizedUtf8Size = gpLocalizedUtf8 != nullptr ? need : 0;
    if (gpLocalizedUtf8 == nullptr) return "";
  }
  ConvertUCS2TOUTF8(gpLocalizedUtf8, text, static_cast<int>(gnLocalizedUtf8Size));
  // Valid until the next call, which writes into the same buffer.
  return gpLocalizedUtf8;
}

}  // namespace

bool InitInfo::IsValid() const {
  return viewport != nullptr && renderContext != nullptr && filePrefix != nullptr && allocate != nullptr &&
         free != nullptr && freeWithSize != nullptr && fontAllocate != nullptr && fontFree != nullptr;
}

void QIPDefaultAssertFunc(const char* expression, const char* file, int line) {
  PRINT_string("QIPAssert: failed[%s], at file[%s] line[%d]\n", expression != nullptr ? expression : "",
               file != nullptr ? file : "", line);
}

void* AllocateFont(size_t size, const char* label, int alignment) {
  return gFontAllocate != nullptr ? gFontAllocate(size, label, alignment) : Allocate(size, label);
}

// Chooses by the same test as AllocateFont, so a block has to be freed under the hooks it was
// allocated with.
void FreeFont(void* block) {
  if (block == nullptr) return;
  if (gFontFree != nullptr)
    gFontFree(block);
  else
    Free(block);
}

void SetTextAspectRatio(int wide) { VizoZFSetAspectRatio(wide); }
void SetTextOffset(float x, float y) { VizoZFSetOffset(x, y); }
void SetTextGrammar(int rules) { VizoZFSetGrammar(rules); }

void* VizoAllocHelper(unsigned size) { return PlatformAllocate(size, "qipvizo"); }

bool IsInitialized() { return gLayer.initialised; }

bool Initialize(const InitInfo& info) {
  // The debug print and the assert function are taken before the checks, so they change even when
  // the call is then refused because the layer already runs or a required field is missing.
  SetDebugPrint(info.debugPrint);
  gAssert = info.assertFunc != nullptr ? info.assertFunc : QIPDefaultAssertFunc;
  if (gLayer.initialised || !info.IsValid()) return false;
  for (SoundInfo& s : gSoundInfo) s = SoundInfo{-1, -1};
  gVizoFuncs.pAssert = gAssert;
  if (info.resumeRender != nullptr) gResumeRender = info.resumeRender;
  gAllocate = info.allocate;
  gFree = info.free;
  gFreeWithSize = info.freeWithSize;
  gFontAllocate = info.fontAllocate;
  gFontFree = info.fontFree;
  // Has to come before the first Allocate below, since Shutdown frees those blocks through the
  // same pair. The failure paths put the heap back.
  SetMemoryHooks(info.allocate, info.free);
  gPrint = info.print != nullptr ? info.print : VizoDbgShutup;
  ApplyHostSlots();
  if (!VizoAllocatorInitialize(info.gcPoolSize, info.gcPoolGrowth, info.plainPoolSize, info.plainPoolGrowth)) {
    DebugPrint("<< QIP >> the player's pools could not be made\n");
    SetMemoryHooks(nullptr, nullptr);
    return false;
  }
  VizoAuxVornGLHALX_SetAllocatorPair(info.allocate, info.free);
  g_nComposerArrayDelimiter = info.replyArrayDelimiter;
  g_nDecomposerArrayDelimiter = info.requestArrayDelimiter;
  VizoAuxVornGLHALX_SetupCallbacks();
  // The first call put the slots in place before the pools were made; this one puts them back over
  // whatever the callback setup wrote into the same table.
  ApplyHostSlots();
  gVizoFuncs.pCommand = FSCommandHookup;
  gVizoFuncs.pLoadVariables = LoadVariablesHookup;
  gLayer.commandNotFound = info.commandNotFound;
  gLayer.dataRequestNotFound = info.dataRequestNotFound;
  gBusyUpdate = info.busyUpdate;
  // From here to the movie-attached slot, a null field leaves the platform's function in place.
  if (info.customControlRender != nullptr) gVizoFuncs.pCustomControlRender = info.customControlRender;
  if (info.externVariableSet != nullptr) gVizoFuncs.pSetExternVariable = info.externVariableSet;
  if (info.externVariableGet != nullptr) gVizoFuncs.pGetExternVariable = info.externVariableGet;
  if (info.loadMovie != nullptr) gVizoFuncs.pLoadMovie = info.loadMovie;
  if (info.freeMovie != nullptr) gVizoFuncs.pFreeMovie = info.freeMovie;
  if (info.loadCompleted != nullptr) gVizoFuncs.pMovieAttached = info.loadCompleted;
  gVizoFuncs.pStartSound = StartSound;
  gVizoFuncs.pStartSoundStream = StartSoundStream;
  // A failing step undoes those before it, newest first: only the pools here, the rendering side
  // and then the pools when the player fails below.
  if (!VizoAuxVornGLHALX_Initialize(info.viewport, info.renderContext, info.filePrefix, nullptr,
                                    &gDefaultVizoAuxParams)) {
    VizoAllocatorShutdown();
    SetMemoryHooks(nullptr, nullptr);
    return false;
  }
  if (info.dynamicTextFonts) {
    if (gPrint != nullptr) gPrint("Vizo version %s\n", "v5.05.11");
    VizoZFInstall();
  }
  VizoAuxVornGLHALX_TimerInit();
  if (!VizoInitialize(&info.playerParameters, true)) {
    DebugPrint("<< QIP >> the player could not be started\n");
    VizoAuxVornGLHALX_Shutdown();
    VizoAllocatorShutdown();
    SetMemoryHooks(nullptr, nullptr);
    return false;
  }
  gpManagedViewport = nullptr;
  if (info.manageViewport) {
    gpManagedViewport = info.viewport;
    gpManagedViewport->SetShape(0, 0, info.viewportWidth, info.viewportHeight, info.viewportNear, info.viewportFar);
    gpManagedViewport->SetOrthographicScreenSpace(1.0f, 10.0f);
    gpManagedViewport->SetBackgroundColour(VornGL::Colour(0u));
    // An identity matrix but for the last row, which shifts the view by -5 along z.
    gpManagedViewport->SetViewMatrix(MATRIX4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}}});
  }
  // Saved on the first start only. On a restart the slot may already hold AllocateStringLocalized,
  // and saving that would make the function call itself without end.
  if (!gPreviousAllocateStringSaved) {
    gPreviousAllocateString = gVizoFuncs.pAllocateString;
    gPreviousAllocateStringSaved = true;
  }
  gVizoFuncs.pAllocateString = AllocateStringLocalized;
  gLayer.localizedString = info.localizedString;
  gLayer.broker = CreateBroker();
  gDynamicTextFonts = info.dynamicTextFonts;
  gManageViewport = info.manageViewport;
  gLayer.loadWaitUpdateMs = info.loadWaitUpdateMs;
  gLayer.loadWaitEndUpdates = info.loadWaitEndUpdates;
  gLayer.replyTextSize = info.replyTextSize;
  gLayer.replyArraySize = info.replyArraySize;
  gUpdateBeforeWait = info.updateBeforeWait;
  gLayer.loadWaitMaxUpdates = info.loadWaitMaxUpdates;
  gLayer.remainingLoadWaitUpdates = 0;
  gLayer.resumeRender = false;
  // The size counts 16-bit characters, hence the doubling: 4096 characters take 8192 bytes. If the
  // allocation fails the layer starts all the same, and AllocateStringLocalized leaves the 16-bit
  // text unset where it would have used the buffer.
  if (gpQIPTextBuffer == nullptr && info.textBufferSize > 0) {
    gpQIPTextBuffer = static_cast<char16_t*>(Allocate(2 * static_cast<size_t>(info.textBufferSize), "qiptextbuffer"));
    gnTextBufferSize = gpQIPTextBuffer != nullptr ? info.textBufferSize : 0;
  }
  // The verbs are registered once the broker exists and the flag is up, the same state that
  // Shutdown restores briefly to unregister them.
  gLayer.initialised = true;
  QIPHandler::RegisterHandlers();
  InitializeVizoExtObjs();
  // The controllers' presses and releases reach the player from now on.
  SetVizoInputQueue(&VizoAddToInputQueue);
  return true;
}

bool Shutdown() {
  if (!gLayer.initialised) {
    DebugPrint("<< QIP >>Shutdown when qip is not initialized\n");
    return false;
  }
  // Lowered first, so an Update or Render that comes during the teardown returns early.
  gLayer.initialised = false;
  // Input is cut off before the player that would receive it goes away.
  SetVizoInputQueue(nullptr);
  // Loads still under way are finished while the player and the rendering side exist.
  VizoAuxVornGLHALX_FinishAsyncLoads();
  VizoShutdown(0);
  VizoAuxVornGLHALX_TimerStartFrame();
  VizoAuxVornGLHALX_ShutdownFonts();
  VizoZFFreeTextBuffer();
  VizoAuxVornGLHALX_Shutdown();
  gpManagedViewport = nullptr;
  gLayer.localizedString = nullptr;
  // The verbs go while the broker still takes them.
  gLayer.initialised = true;
  QIPHandler::UnRegisterHandlers();
  gLayer.initialised = false;
  DestroyBroker(gLayer.broker);
  gLayer.broker = nullptr;
  VizoAllocatorShutdown();
  Free(gpQIPTextBuffer);
  gpQIPTextBuffer = nullptr;
  gnTextBufferSize = 0;
  Free(gpLocalizedUtf8);
  gpLocalizedUtf8 = nullptr;
  gnLocalizedUtf8Size = 0;
  gLayer.remainingLoadWaitUpdates = 0;
  gLayer.resumeRender = false;
  // Last, because the buffers freed above came from the host's allocator and Free must still lead
  // there.
  SetMemoryHooks(nullptr, nullptr);
  return true;
}

void Update(uint32_t milliseconds) {
  ++gUpdates;
  // The game runs frames before its front-end manager starts the layer.
  if (!gLayer.initialised) return;
  VizoAuxVornGLHALX_TimerStartFrame();
  VizoAuxVornGLHALX_FinishAsyncLoads();
  // The frame's own step runs once per call, either here or at the end, as the start-up parameter
  // chose.
  if (gUpdateBeforeWait) VizoUpdate(milliseconds, kAllLevels);
  // Runs several player steps inside one frame, so nothing is drawn by Render until the wait is
  // over. With 2 steps left at 20 ms each, the movie advances 40 ms. The count is read again on
  // each pass because a verb run by the step may change it; one set to 0 there becomes -1 below,
  // which also ends the loop.
  while (gLayer.remainingLoadWaitUpdates > 0) {
    // The sync tasks and the host's busy callback are kept going here, since the loop holds up the
    // rest of the frame.
    SYNCTASK_run(0);
    if (gBusyUpdate != nullptr) gBusyUpdate();
    // A negative setting counts as 0; cast to unsigned as it is, it would become a huge time step.
    VizoUpdate(static_cast<uint32_t>(gLayer.loadWaitUpdateMs > 0 ? gLayer.loadWaitUpdateMs : 0), kAllLevels);
    VizoAuxVornGLHALX_TimerStartFrame();
    VizoAuxVornGLHALX_FinishAsyncLoads();
    --gLayer.remainingLoadWaitUpdates;
  }
  if (gLayer.resumeRender) {
    // Cleared before the callbacks run, so a resume requested from inside one of them is kept for
    // the next Update.
    gLayer.resumeRender = false;
    if (gLayer.renderCallbackName[0] != '\0' && gLayer.renderCallbackScope[0] != '\0')
      VizoCallFunction(gLayer.renderCallbackName, nullptr, 0, gLayer.renderCallbackScope, 0, nullptr);
    if (gResumeRender != nullptr) gResumeRender();
  }
  if (!gUpdateBeforeWait) VizoUpdate(milliseconds, kAllLevels);
}

uint64_t GetUpdateCount() { return gUpdates; }

void Render(bool clear) {
  if (!gLayer.initialised) return;
  if (gManageViewport && gpManagedViewport != nullptr) {
    gpManagedViewport->BeginView();
    // The two values differ only in the lowest bit, which clear adds; the viewport is cleared with
    // the other bits in both cases.
    gpManagedViewport->ClearViewPort(static_cast<VornGL::ClearFlags>(clear ? 7 : 6));
  }
  VizoAuxVornGLHALX_BeginRender();
  VizoRender(kAllLevels);
  VizoAuxVornGLHALX_EndRender();
  // The same condition as for BeginView, so that the two calls stay paired.
  if (gManageViewport && gpManagedViewport != nullptr) gpManagedViewport->EndView();
  if (!gDynamicTextFonts) VizoAuxVornGLHALX_CleanUpOldStrings();
}

void GotoScreen(const char* movie, const char* target, bool chooseFocus) {
  DebugPrint("< QIP >> GotoScreen %s %s %d\n", movie != nullptr ? movie : "", target != nullptr ? target : "",
             chooseFocus ? 1 : 0);
  VizoLoadAnimation(movie, target);
  if (chooseFocus) VizoSetValidFocusButton();
}

void StartSound(void* sound, void*) {
  const auto* entry = static_cast<const VizoAuxSoundEntry*>(sound);
  if (entry == nullptr) return;
  // Goes into gSoundInfo, unlike the streams below.
  PlayRecord(VizoAuxVornGLHALX_SoundBankSlot(entry), VizoAuxVornGLHALX_SoundIndex(entry), true);
}

void StartSoundStream(const void* request) {
  const auto* r = static_cast<const VizoAuxStreamRequest*>(request);
  if (r == nullptr || r->level == nullptr) return;
  // A stream the table does not list plays nothing.
  const VizoAuxSoundEntry* entry = VizoAuxVornGLHALX_FindStream(r->level, r->id);
  // Passing false keeps streams out of gSoundInfo, so they do not push out the last sounds started
  // by StartSound.
  if (entry != nullptr) PlayRecord(r->level->soundBankSlot, VizoAuxVornGLHALX_SoundIndex(entry), false);
}

// Rewrites the text before the string is made. "$TITLE" is looked up under the id "TITLE", "$$5"
// stands for the literal "$5", and other text is decoded from UTF-8 when dynamic fonts are on.
// With no lookup function set, a leading '$' is ordinary text.
void* AllocateStringLocalized(VizoAllocateStringParameters* p) {
  if (p != nullptr && p->text != nullptr) {
    const char* text = p->text;
    p->text16 = nullptr;
    if (text[0] == '$' && gLayer.localizedString != nullptr) {
      if (text[1] != '$') {
        const char16_t* localized = gLayer.localizedString(text + 1);
        p->text16 = localized;
        // An id the lookup does not know leaves both the 8-bit and the 16-bit text null.
        p->text = localized != nullptr ? Utf8Of(localized) : nullptr;
      } else {
        // Skips the first '$' only; the second belongs to the text.
        p->text = text + 1;
        if (gDynamicTextFonts && gpQIPTextBuffer != nullptr && gnTextBufferSize > 0) {
          // Widened byte by byte: the literal is taken as Latin-1.
          int i = 0;
          for (; i < gnTextBufferSize - 1 && text[1 + i] != '\0'; ++i)
            gpQIPTextBuffer[i] = static_cast<char16_t>(static_cast<unsigned char>(text[1 + i]));
          gpQIPTextBuffer[i] = 0;
          p->text16 = gpQIPTextBuffer;
        }
      }
    } else if (gDynamicTextFonts && gpQIPTextBuffer != nullptr) {
      UTF8ToUCS2(text, static_cast<int>(std::strlen(text)), gpQIPTextBuffer, gnTextBufferSize);
      p->text16 = gpQIPTextBuffer;
    }
  }
  // The slot's earlier function makes the string from the changed parameters. Their text may point
  // into the shared buffers, which the next string overwrites.
  return gPreviousAllocateString != nullptr ? gPreviousAllocateString(p) : nullptr;
}

}  // namespace Qip
