/*
 * Joins the movie player to the console by filling its table of functions: memory, archive
 * loading, models, sounds, variables and the clock. A movie load takes a record in gAsyncLoads and
 * starts a read. VizoAuxVornGLHALX_FinishAsyncLoads later polls it, unpacks the archive, has a
 * level record built from its entries and hands movie and level to the player. Freeing a movie
 * takes the level apart at once but queues its archive until the next
 * VizoAuxVornGLHALX_TimerStartFrame. The level records and the queue exist only between
 * VizoAuxVornGLHALX_Initialize and VizoAuxVornGLHALX_Shutdown.
 */
#include "ui/frontend/VizoAuxVornGLHALX.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio/engine/sndcritical.h"
#include "foundation/system/asyncfile.h"
#include "foundation/system/locatbig.h"
#include "foundation/system/memalloc.h"
#include "foundation/system/printstr.h"
#include "foundation/system/refdecode.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/model.h"
#include "sdk/os/os.h"
#include "ui/frontend/VizoAuxVornGLHALXState.h"
#include "ui/frontend/qiputil.h"
#include "ui/player/VizoDate.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoLoader.h"
#include "ui/player/VizoValueFactory.h"

VizoAuxInitParms_t gDefaultVizoAuxParams;
// When set, a movie file that exists is read into a labelled block from ModuleAlloc; otherwise the
// file layer allocates the block and MEM_free must release it.
bool gVizoAuxVornGLHALXAsyncLoadUseTag = true;
int gVizoAuxVornGLHALXAsyncLoadIntoMemFlags = 0x400;
int gVizoAuxVornGLHALXAsyncDecompressIntoMemFlags = 0x500;

namespace VizoAuxInternal {

VornGL::ViewPort* gpViewPort = nullptr;
VornGL::RenderContextBase* gpRenderContext = nullptr;

void Refuse(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes in as an argument, so a percent sign in a file name is not taken for a
  // format.
  PRINT_string(PRINT_CH_ALERT, "<< QIP >> %s\n", text);
}

// Text past 1023 characters is cut. While the print slot holds DebugPrint, everything sent here is
// dropped.
void HostPrint(const char* format, ...) {
  if (gVizoFuncs.pPrint == nullptr) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  gVizoFuncs.pPrint("%s", text);
}

}  // namespace VizoAuxInternal

using namespace VizoAuxInternal;

namespace {

// Names must be shorter than this. With a prefix of at most 255 characters, a name of 249 and
// ".big", a path takes 508 characters and fits the 600-byte buffers below.
constexpr int kMaxNameLength = 250;
constexpr int kMaxModelNumber = 512;

// One movie read in progress. The record owns buffer, when there is one, and holds a reference to
// file until the load has finished or failed.
struct AsyncLoad {
  int32_t state;  // 0 free, 1 loading
  VizoFile* file;
  char baseName[256];
  int request;
  void* buffer;  // null when the file layer allocates
};

// An archive that the graphics processor may still be reading. The flag keeps which of the two
// free functions it must go back to.
struct DelayedRelease {
  void* block;
  bool fromFileLayer;
};

VizoAuxAllocFunc g_pfnVizoAuxAlloc = nullptr;
VizoAuxFreeFunc g_pfnVizoAuxFree = nullptr;

VizoAuxInitParms_t gParams;
// An array of gParams.iLevelInfoSize records; null while the platform side is not initialized,
// which the functions below use as their test.
VizoAuxLayerInfo* gLevelInfo = nullptr;
AsyncLoad gAsyncLoads[MAX_NUM_ASYNC_LOADS];
DelayedRelease* gpDelayedReleasePointers = nullptr;
int gDelayedReleaseCount = 0;
char gFilePrefix[256] = "";
Snd::SNDPLAYOPTS gSPO;
uint32_t gTimerCount = 0;
uint32_t gFrameCycles = 0;
float gFrameTime = 0.0f;
// The last description that CustomControlRender printed, kept so that the same one is not printed
// again for each draw.
char gLastCustomProperties[256] = "";

// Reads byte by byte, so p needs no alignment: the bytes 00 00 01 02 give 258.
uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void SetBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// The allocator pair comes first and the player's memory slot is the fallback. With neither set
// the result is null.
void* ModuleAlloc(size_t size, const char* label) {
  if (g_pfnVizoAuxAlloc != nullptr) return g_pfnVizoAuxAlloc(size, label);
  return gVizoFuncs.pAlloc != nullptr ? gVizoFuncs.pAlloc(static_cast<unsigned>(size)) : nullptr;
}
void ModuleFree(void* block) {
  if (block == nullptr) return;
  if (g_pfnVizoAuxFree != nullptr) g_pfnVizoAuxFree(block);
  else if (gVizoFuncs.pFree != nullptr) gVizoFuncs.pFree(block);
}
// The slot takes an unsigned size, so a larger request is refused instead of being cut to a small
// block.
void* SlotAlloc(size_t size) {
  return gVizoFuncs.pAlloc != nullptr && size <= UINT32_MAX ? gVizoFuncs.pAlloc(static_cast<unsigned>(size)) : nullptr;
}
void SlotFree(void* block) {
  if (block != nullptr && gVizoFuncs.pFree != nullptr) gVizoFuncs.pFree(block);
}

// The flag must tell who allocated the block, since the file layer's heap and the module allocator
// are not interchangeable.
void FreeArchive(void* block, bool fromFileLayer) {
  if (block == nullptr) return;
  if (fromFileLayer) MEM_free(block);
  else ModuleFree(block);
}

// Empties the queue but keeps its array, which is used again for the next frame.
void FreeDelayedReleasePointers() {
  for (int i = 0; i < gDelayedReleaseCount; ++i)
    FreeArchive(gpDelayedReleasePointers[i].block, gpDelayedReleasePointers[i].fromFileLayer);
  gDelayedReleaseCount = 0;
}

// Takes ownership of the block. With room for two, the third block of a frame is freed on the
// spot, after the wait for the draws.
void AddDelayedReleasePointer(void* block, bool fromFileLayer) {
  if (gpDelayedReleasePointers == nullptr || gDelayedReleaseCount >= gParams.iDelayedReleaseCount) {
    // No room to wait a frame: wait for the processor instead.
    WaitForDraws();
    FreeArchive(block, fromFileLayer);
    return;
  }
  gpDelayedReleasePointers[gDelayedReleaseCount++] = DelayedRelease{block, fromFileLayer};
}

// Both kinds of slash count: "ui/menus\main" gives "main", and a name that ends in a slash gives
// an empty string.
const char* BaseNameOf(const char* name) {
  const char* base = name;
  for (const char* p = name; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

// An entry of the level's archive: its data and size, or null.
uint8_t* Entry(const VizoAuxLayerInfo* level, const char* suffix, uint32_t* size) {
  *size = 0;
  char name[160];
  // A cut name could match some other entry, so a name that does not fit counts as missing.
  if (std::snprintf(name, sizeof name, "%s%s", level->baseName, suffix) >= static_cast<int>(sizeof name))
    return nullptr;
  // The archive functions count in int, so a larger size is clamped rather than turned negative.
  const int total = level->archiveSize > INT32_MAX ? INT32_MAX : static_cast<int>(level->archiveSize);
  int offset = 0, length = 0;
  if (BIG_locateentry(level->archive, total, name, 0, &offset, &length) == nullptr) return nullptr;
  // Offset and length come from the archive's own data and are checked before a pointer is made
  // from them.
  if (!BIG_entryfits(offset, length, total)) {
    Refuse("the entry \"%s\" lies outside its archive", name);
    return nullptr;
  }
  *size = static_cast<uint32_t>(length);
  // The result points into the archive and is valid only as long as the archive is.
  return level->archive + offset;
}

// Copies the ".o" entry to a block of its own, links it there and lists its models by number. On
// failure the level just has no models; the load itself goes on.
void ResolveModels(VizoAuxLayerInfo* level) {
  uint32_t size = 0;
  const uint8_t* entry = Entry(level, ".o", &size);
  if (entry == nullptr) return;
  // Rounding up to 128 skips at most 127 bytes, and the zero written behind the file needs one
  // more.
  void* raw = SlotAlloc(static_cast<size_t>(size) + 129);
  if (raw == nullptr) {
    Refuse("no memory for the models of \"%s\"", level->baseName);
    return;
  }
  // A block at 0x90000020 gives a file at 0x90000080. The unrounded address is kept as
  // modelFileRaw because only that one can be freed.
  auto* file = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + 127) & ~uintptr_t(127));
  std::memcpy(file, entry, size);
  file[size] = 0;
  // The copy was written through the processor's cache; the flush puts it in main memory, where
  // the graphics processor reads it.
  DCFlushRange(file, size);
  auto* loader = new VornGL::DynamicLoader(file, size, nullptr);
  if (loader == nullptr || !loader->IsLinked()) {
    Refuse("the models of \"%s\" could not be linked", level->baseName);
    delete loader;
    SlotFree(raw);
    return;
  }
  // The models are collected here first, so that the table can be allocated with the exact count.
  VizoAuxModelPtr found[MAX_MODEL_PTRS];
  int count = 0;
  int index = 0;
  void* address = nullptr;
  while (loader->GetNextAddr(VornGL::DynamicLoader::ModelType, index, address)) {
    // Tested only after one more model was found, so a file with exactly MAX_MODEL_PTRS models
    // gives no message.
    if (count == MAX_MODEL_PTRS) {
      Refuse("\"%s\" has more than %d models; the rest are not drawn", level->baseName, MAX_MODEL_PTRS);
      break;
    }
    // GetNextAddr leaves index one past the symbol it found, hence the step back.
    const char* name = loader->GetSymbol(index - 1).name;
    // The model's number is the leading digits of its symbol name: "12" and "12_a" both give 12,
    // and a name without leading digits gives 0.
    found[count++] = VizoAuxModelPtr{static_cast<VornGL::Model*>(address), name != nullptr ? std::atoi(name) : 0};
  }
  // Room for at least one element is asked for, so that null can only mean a lack of memory.
  auto* table = static_cast<VizoAuxModelPtr*>(SlotAlloc(sizeof(VizoAuxModelPtr) * (count > 0 ? count : 1)));
  if (table == nullptr) {
    Refuse("no memory for the model table of \"%s\"", level->baseName);
    delete loader;
    SlotFree(raw);
    return;
  }
  std::memcpy(table, found, sizeof(VizoAuxModelPtr) * static_cast<size_t>(count));
  // The level is filled in only when nothing can fail any more. VizoAuxVornGLHALX_ReleaseLayerInfo
  // relies on this: a loader that is set means the file and the table are set too.
  level->modelFile = file;
  level->modelFileRaw = raw;
  level->modelFileSize = size;
  level->loader = loader;
  level->modelPtrs = table;
  level->modelCount = count;
}

// Registers the level's sound bank and finds its sound table. Both are used in place inside the
// archive, so the bank must be removed before the archive is freed.
void ResolveSounds(VizoAuxLayerInfo* level) {
  uint32_t bankSize = 0;
  const uint8_t* bank = Entry(level, ".asf", &bankSize);
  if (bank == nullptr) return;
  int slot = -1;
  const int result = Snd::SNDbankadd(&slot, reinterpret_cast<const Snd::BANKVER5*>(bank), bankSize);
  if (result < 0 || slot < 0) {
    Refuse("the sound bank of \"%s\" was refused (%d)", level->baseName, result);
    return;
  }
  // Recorded before the table is looked at: if the table is refused, the bank is still registered
  // and must be removed with the level.
  level->soundBank = bank;
  level->soundBankSlot = slot;
  uint32_t tableSize = 0;
  uint8_t* table = Entry(level, ".asf_lut", &tableSize);
  if (table == nullptr) return;
  if (tableSize < 8 || std::memcmp(table, "ASFT", 4) != 0) {
    Refuse("the sound table of \"%s\" does not begin with \"ASFT\"; it has no sounds", level->baseName);
    return;
  }
  const uint32_t count = Be32(table + 4);
  // Dividing the space that is left avoids multiplying a count from the file, which could wrap for
  // a huge value and pass the test.
  if (count > (tableSize - 8) / sizeof(VizoAuxSoundEntry)) {
    Refuse("the sound table of \"%s\" claims %u entries in %u bytes; it has no sounds", level->baseName, count,
           tableSize);
    return;
  }
  level->soundCount = static_cast<int32_t>(count);
  // The entries keep the byte order of the file, so their fields are read with Be32 and written
  // with SetBe32.
  level->sounds = reinterpret_cast<VizoAuxSoundEntry*>(table + 8);
}

// ---- slots ----

void* MemAlloc(unsigned size) {
  return MEM_allocalign("Vizo", static_cast<int>(size) + 16, 32, 0, 0);
}
void MemFree(void* block) {
  if (block != nullptr) MEM_free(block);
}
void DebugPrint(const char*, ...) {}
void DebugAddSavedInput(const void*, int) { Refuse("fdSavedInputs != -1: input recording is not supported"); }
void DebugSetScreenGrabPending(const char*) {}

// Ends a load, good or failed: the player gets the result, a null movie meaning failure, and the
// load's reference to the file is dropped. The read buffer is not freed here.
void FinishLoad(AsyncLoad& r, uint8_t* movie, uint32_t movieSize, uint8_t* constants, uint32_t constantsSize,
                VizoAuxLayerInfo* level) {
  VizoFile* file = r.file;
  // The record is cleared before the player is called. A load started from inside that call may
  // then take this record without being wiped afterwards.
  r = AsyncLoad{};
  if (file == nullptr) return;
  VizoCompleteAnimationAsyncLoad(file, movie, movieSize, constants, constantsSize, level);
  VizoFile::Release(file);
}

// The buffer is saved first because FinishLoad clears the record. A caller that has already freed
// the buffer must set r.buffer to null, or it is freed twice.
void FailLoad(AsyncLoad& r) {
  void* buffer = r.buffer;
  FinishLoad(r, nullptr, 0, nullptr, 0, nullptr);
  ModuleFree(buffer);
}

// Starts reading a movie's archive. Each way out either leaves a running record or completes the
// file with a null movie and releases it, so the player is always answered.
void LoadAnimation(const char* name, VizoFile* file) {
  if (name == nullptr || std::strlen(name) >= kMaxNameLength) {
    Refuse("strlen(szBaseName) < 250: the movie name is too long; the load fails");
    VizoCompleteAnimationAsyncLoad(file, nullptr, 0, nullptr, 0, nullptr);
    VizoFile::Release(file);
    return;
  }
  int i = 0;
  while (i < MAX_NUM_ASYNC_LOADS && gAsyncLoads[i].state != 0) ++i;
  if (i == MAX_NUM_ASYNC_LOADS) {
    Refuse("i != MAX_NUM_ASYNC_LOADS: %d movie loads are pending; \"%s\" fails", MAX_NUM_ASYNC_LOADS, name);
    VizoCompleteAnimationAsyncLoad(file, nullptr, 0, nullptr, 0, nullptr);
    VizoFile::Release(file);
    return;
  }
  AsyncLoad& r = gAsyncLoads[i];
  r = AsyncLoad{};
  r.file = file;
  // The entries are named after the file without its folders: "menus/main" is read from
  // "menus/main.big" behind the prefix, and its movie is the entry "main.vizo".
  std::snprintf(r.baseName, sizeof r.baseName, "%s", BaseNameOf(name));
  char path[600];
  std::snprintf(path, sizeof path, "%s%s.big", gFilePrefix, name);
  if (gVizoAuxVornGLHALXAsyncLoadUseTag && FILE_exists(path)) {
    const int size = FILE_size(path);
    char label[300];
    std::snprintf(label, sizeof label, "VizoFile::%s", name);
    // With an empty file or no memory the request stays 0, and the test below fails the load.
    r.buffer = size > 0 ? ModuleAlloc(static_cast<size_t>(size), label) : nullptr;
    if (r.buffer != nullptr) r.request = ASYNCFILE_loadat(path, r.buffer, size);
  } else {
    r.request = ASYNCFILE_load(path, gVizoAuxVornGLHALXAsyncLoadIntoMemFlags);
  }
  if (r.request == 0) {
    HostPrint("couldn't load '%s'!\n", r.baseName);
    FailLoad(r);
    return;
  }
  // Set last, once a request exists. Polling and shutdown both skip records whose state is 0.
  r.state = 1;
}

// Pointers outside the record array are ignored, and so is everything after a shutdown, when the
// array is gone.
void FreeAnimation(void* hostData) {
  auto* level = static_cast<VizoAuxLayerInfo*>(hostData);
  if (level == nullptr || gLevelInfo == nullptr || level < gLevelInfo || level >= gLevelInfo + gParams.iLevelInfoSize)
    return;
  // The release below frees the model memory at once, without the queue, so the draws that use it
  // must be over.
  WaitForDraws();
  VizoAuxVornGLHALX_ReleaseLayerInfo(level);
  // Comes after the release, which removes the sound bank that lies in this block. An archive that
  // a caller passed to VizoAuxVornGLHALX_ResolveData is not owned and stays with that caller.
  if (level->archiveOwned != 0) AddDelayedReleasePointer(level->archiveBlock, level->archiveFromFileLayer != 0);
  level->archive = nullptr;
  level->archiveBlock = nullptr;
  level->archiveSize = 0;
  level->archiveOwned = 0;
  level->archiveFromFileLayer = 0;
}

// The constants are an entry inside the archive and go with it, so there is nothing to free here.
void FreeConstantTable(void*) {}
void LoadAnimationCompleted(const char*, const char*) {}
// Serves two slots, the player's commands and its setting of external variables, so both print the
// same line.
void Command(const char* command, const char* arguments) {
  HostPrint("external command: %s('%s')\n", command != nullptr ? command : "", arguments != nullptr ? arguments : "");
}

VizoValue* EmptyString() { return VizoValueFactory::CreateString(""); }

// Turns a text file into a string value, with the encoding chosen by the mark at its start: EF BB
// BF is skipped, FE FF means big-endian 16-bit text to convert, and without a mark the bytes are
// used as they are.
VizoValue* LoadVariables(const char* url) {
  char path[600];
  std::snprintf(path, sizeof path, "%s%s", gFilePrefix, url != nullptr ? url : "");
  int size = 0;
  auto* data = static_cast<uint8_t*>(FILE_loadsizez(path, &size, 0));
  if (data == nullptr) {
    HostPrint("couldn't loadVariables '%s'\n", url != nullptr ? url : "");
    return EmptyString();
  }
  VizoValue* value = nullptr;
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    value = VizoValueFactory::CreateString(reinterpret_cast<const char*>(data + 3));
  } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    // A last odd byte is dropped: 9 bytes give (9 - 2) / 2 = 3 units.
    const int units = (size - 2) / 2;
    // One 16-bit unit becomes at most three bytes of UTF-8, so 4 units need at most 12 bytes and
    // the closing zero.
    auto* text = static_cast<char*>(SlotAlloc(static_cast<size_t>(units) * 3 + 1));
    if (text != nullptr) {
      int o = 0;
      for (int i = 0; i < units; ++i) {
        // The high byte comes first: 00 41 gives 0x41, the letter A.
        const char16_t u = static_cast<char16_t>(data[2 + 2 * i] << 8 | data[3 + 2 * i]);
        if (u == 0) break;
        o += UCS2ToUTF8(&u, 1, text + o);
      }
      text[o] = '\0';
      value = VizoValueFactory::CreateString(text);
      SlotFree(text);
    }
  } else {
    value = VizoValueFactory::CreateString(reinterpret_cast<const char*>(data));
  }
  MEM_free(data);
  return value != nullptr ? value : EmptyString();
}

VizoValue* LoadVariablesNULL() {
  HostPrint("loadVariables: called with NULL parameters\n");
  return EmptyString();
}

VizoValue* GetVariableDefault(const char* name) {
  if (name != nullptr && std::strcmp(name, "in_vizo") == 0) return VizoValueFactory::CreateString("1");
  if (name != nullptr && std::strcmp(name, "gPlatform") == 0) return VizoValueFactory::CreateString("WII");
  return EmptyString();
}

void SendVariables(const char* address, const char* target, const char* method, const char* variables, int) {
  HostPrint("sendVariables : '%s' at target '%s ----%s ----%s '\n", address != nullptr ? address : "",
            target != nullptr ? target : "", method != nullptr ? method : "", variables != nullptr ? variables : "");
}

// The handle returned is the table entry itself, so it is valid only while the level's archive is.
void* LoadSound(void* hostData, int id, const char*) {
  auto* level = static_cast<VizoAuxLayerInfo*>(hostData);
  if (level != nullptr) {
    for (int i = 0; i < level->soundCount; ++i) {
      VizoAuxSoundEntry& e = level->sounds[i];
      if (static_cast<int32_t>(Be32(e.soundId)) == id) {
        // StartSound gets only the entry and not the level, so the bank slot has to be stored in
        // it here.
        SetBe32(e.bankSlot, static_cast<uint32_t>(level->soundBankSlot));
        return &e;
      }
    }
  }
  HostPrint("VizoAuxVornGLHALX(%d): Imported sound not found!\n", id);
  return nullptr;
}

void FreeSound(void*) {}

// The sound system is locked for the whole call. The options are those set last, shared by sounds
// and streams.
void Play(int slot, int index) {
  Snd::SndCriticalScope lock;
  Snd::SNDBANK_play(slot, index, &gSPO);
}

void StartSound(void* sound, void*) {
  const auto* e = static_cast<const VizoAuxSoundEntry*>(sound);
  if (e != nullptr) Play(VizoAuxVornGLHALX_SoundBankSlot(e), VizoAuxVornGLHALX_SoundIndex(e));
}

// Streams are not imported through slot 21, so their entries never get a bank
// slot written: the level's own is used.
void StartSoundStream(const void* arguments) {
  const auto* request = static_cast<const VizoAuxStreamRequest*>(arguments);
  if (request == nullptr || request->level == nullptr) return;
  const VizoAuxSoundEntry* e = VizoAuxVornGLHALX_FindStream(request->level, request->id);
  if (e != nullptr) Play(request->level->soundBankSlot, VizoAuxVornGLHALX_SoundIndex(e));
}

// A rendering unit is a model inside the level's linked file, which is freed with the level, so
// there is nothing to free for a single unit.
void FreeRenderingUnit(void* unit) {
  if (unit == nullptr) Refuse("renderingUnit: a null rendering unit was freed");
}

// If several models have the same number, the first in the table is taken.
void* LoadRenderingUnit(void* hostData, int id) {
  const auto* level = static_cast<const VizoAuxLayerInfo*>(hostData);
  if (level == nullptr) return nullptr;
  for (int i = 0; i < level->modelCount; ++i)
    if (level->modelPtrs[i].number == id) return level->modelPtrs[i].model;
  return nullptr;
}

void CustomControlRender(const char* type, const char* target, void*, const char* description, int, int) {
  const char* properties = description != nullptr ? description : "";
  // Compares 255 characters, which is all the buffer keeps, so a longer description still matches
  // its own cut copy.
  if (std::strncmp(properties, gLastCustomProperties, sizeof gLastCustomProperties - 1) == 0) return;
  std::snprintf(gLastCustomProperties, sizeof gLastCustomProperties, "%s", properties);
  HostPrint("custom control render: '%s' at target '%s' with properties as %s\n", type != nullptr ? type : "",
            target != nullptr ? target : "", properties);
}

void Clock(VizoSysClock* clock, int) {
  if (clock == nullptr) return;
  OSCalendarTime t{};
  OSTicksToCalendarTime(OSGetTime(), &t);
  // With interrupts off, no other thread can see a clock that is half old and half new.
  const BOOL level = OSDisableInterrupts();
  clock->seconds = t.sec;
  clock->minutes = t.min;
  clock->hours = t.hour;
  clock->dayOfWeek = t.wday;
  clock->day = t.mday;
  clock->month = t.mon;  // already from 0
  clock->year = t.year;
  clock->milliseconds = t.msec;
  OSRestoreInterrupts(level);
}

// Gives the size of the archive as it is stored, so a packed one counts with its packed size. Any
// other kind, a null name or a file that is not there gives 0.
int GetBytesTotal(const char* name, int kind) {
  HostPrint("getBytesTotal - '%s' '%d\n", name != nullptr ? name : "", kind);
  if (kind != 0 || name == nullptr) return 0;
  if (std::strlen(name) >= kMaxNameLength) {
    Refuse("strlen(szFileName) < 250: the name is too long");
    return 0;
  }
  char path[600];
  std::snprintf(path, sizeof path, "%s%s.big", gFilePrefix, name);
  const int size = FILE_exists(path) ? FILE_size(path) : 0;
  return size > 0 ? size : 0;
}

int GetBytesLoaded(const char* name, int kind) {
  HostPrint("getBytesLoaded - '%s' '%d\n", name != nullptr ? name : "", kind);
  return 0;
}

void* AllocateStringFF(VizoAllocateStringParameters*) { return nullptr; }
void DeallocateStringFF(void*, int) {}
void DrawStringFF(void* string, int operation, int) {
  if (string != nullptr && operation != 0) VizoAuxVornGLHALX_MaskOperation(VizoAuxMaskKind::kString, string, nullptr, operation);
}

}  // namespace

// Must be declared outside the unnamed namespace; inside it the name would mean a separate
// function private to this file.
float VizoAuxStageDimension(bool height);

namespace {
float GetStageHeight() { return VizoAuxStageDimension(true); }
float GetStageWidth() { return VizoAuxStageDimension(false); }
}  // namespace

// Has to run before VizoAuxVornGLHALX_Initialize unless an allocator pair is set, since
// ModuleAlloc otherwise finds no allocator and the initialization fails. Slots that a host wants
// to replace must be set afterwards, because all of these are overwritten.
void VizoAuxVornGLHALX_SetupCallbacks() {
  VizoUserFunctions& f = gVizoFuncs;
  f.pAlloc = MemAlloc;
  f.pFree = MemFree;
  f.pAssert = nullptr;
  f.pPrint = DebugPrint;
  f.pAddSavedInput = DebugAddSavedInput;
  f.pScreenGrab = DebugSetScreenGrabPending;
  f.pLoadMovie = LoadAnimation;
  f.pFreeMovie = FreeAnimation;
  f.pFreeConstantTable = FreeConstantTable;
  f.pMovieAttached = LoadAnimationCompleted;
  f.pCommand = Command;
  f.pLoadVariables = LoadVariables;
  f.pLoadVariablesNoAddress = LoadVariablesNULL;
  f.pSetExternVariable = Command;
  f.pGetExternVariable = GetVariableDefault;
  f.pSendVariables = SendVariables;
  f.pAllocateString = AllocateStringFF;
  f.pFreeString = DeallocateStringFF;
  f.pDrawString = DrawStringFF;
  // This slot is also a switch: sound banks are registered and removed only while it holds
  // LoadSound, so it should not change while levels are in use.
  f.pLoadSound = LoadSound;
  f.pFreeSound = FreeSound;
  f.pStartSound = StartSound;
  f.pStartSoundStream = StartSoundStream;
  f.pFreeRenderingUnit = FreeRenderingUnit;
  f.pLoadRenderingUnit = LoadRenderingUnit;
  InstallDrawingSlots();
  f.pCustomControlRender = CustomControlRender;
  f.pShapeHitTest = nullptr;
  f.pClock = Clock;
  f.pBytesTotal = GetBytesTotal;
  f.pBytesLoaded = GetBytesLoaded;
  f.pStageHeight = GetStageHeight;
  f.pStageWidth = GetStageWidth;
}

bool VizoAuxVornGLHALX_Initialize(VornGL::ViewPort* viewport, VornGL::RenderContextBase* renderContext,
                                  const char* filePrefix, const char*, const VizoAuxInitParms_t* parameters) {
  // Must come before gParams changes, because the old record array is walked with the old count.
  // It also makes a second initialization start from nothing.
  VizoAuxVornGLHALX_Shutdown();
  gParams = parameters != nullptr ? *parameters : gDefaultVizoAuxParams;
  // At least one record and one queue place, so that the sizes asked for below are never zero or
  // negative.
  if (gParams.iLevelInfoSize < 1) gParams.iLevelInfoSize = 1;
  if (gParams.iDelayedReleaseCount < 1) gParams.iDelayedReleaseCount = 1;
  gLevelInfo = static_cast<VizoAuxLayerInfo*>(
      ModuleAlloc(sizeof(VizoAuxLayerInfo) * static_cast<size_t>(gParams.iLevelInfoSize), "gLevelInfo"));
  gpDelayedReleasePointers = static_cast<DelayedRelease*>(
      ModuleAlloc(sizeof(DelayedRelease) * static_cast<size_t>(gParams.iDelayedReleaseCount), "gpDelayedReleasePointers"));
  if (gLevelInfo == nullptr || gpDelayedReleasePointers == nullptr || !InitDrawing()) {
    Refuse("gLevelInfo: no memory for the platform side");
    VizoAuxVornGLHALX_Shutdown();
    return false;
  }
  std::memset(gLevelInfo, 0, sizeof(VizoAuxLayerInfo) * static_cast<size_t>(gParams.iLevelInfoSize));
  // Slot 0 is a real bank slot, so "no bank" has to be -1 and not the zero of the memset.
  for (int i = 0; i < gParams.iLevelInfoSize; ++i) gLevelInfo[i].soundBankSlot = -1;
  gDelayedReleaseCount = 0;
  gpViewPort = viewport;
  gpRenderContext = renderContext;
  std::snprintf(gFilePrefix, sizeof gFilePrefix, "%s", filePrefix != nullptr ? filePrefix : "");
  for (AsyncLoad& r : gAsyncLoads) r = AsyncLoad{};
  // Resets the options to their defaults, so options set before the initialization are lost.
  Snd::SNDplaysetdef(&gSPO);
  gLastCustomProperties[0] = '\0';
  return true;
}

// The order matters: pending reads end first, then the levels go and queue their archives, then
// the queue is emptied, and only then are the two arrays freed.
void VizoAuxVornGLHALX_Shutdown() {
  for (AsyncLoad& r : gAsyncLoads) {
    if (r.state == 0) continue;
    // A cancel leaves the disc writing into a read already started, and the
    // buffer (or the heap it sits in) goes now: the load runs to its end first.
    void* data = nullptr;
    int size = 0;
    // A block of the file layer is known only through data and is freed here; a buffer of our own
    // is freed by FailLoad.
    if (ASYNCFILE_release(r.request, &data, &size) == 1 && r.buffer == nullptr) FreeArchive(data, true);
    FailLoad(r);
  }
  if (gLevelInfo != nullptr) {
    for (int i = 0; i < gParams.iLevelInfoSize; ++i)
      if (gLevelInfo[i].inUse != 0) FreeAnimation(&gLevelInfo[i]);
  }
  // No new frame will come to empty the queue. FreeAnimation has waited for the draws, so the
  // blocks can go now.
  if (gpDelayedReleasePointers != nullptr) FreeDelayedReleasePointers();
  ModuleFree(gLevelInfo);
  ModuleFree(gpDelayedReleasePointers);
  gLevelInfo = nullptr;
  gpDelayedReleasePointers = nullptr;
  gDelayedReleaseCount = 0;
  ShutdownDrawing();
  gpViewPort = nullptr;
  gpRenderContext = nullptr;
}

// A block is freed through whichever pair is set at that time, so the pair must not change while
// blocks are out. Two nulls bring back the player's memory slots.
void VizoAuxVornGLHALX_SetAllocatorPair(VizoAuxAllocFunc allocate, VizoAuxFreeFunc free) {
  g_pfnVizoAuxAlloc = allocate;
  g_pfnVizoAuxFree = free;
}

// Meant to be called again and again: reads still running are skipped, and each finished one is
// unpacked if needed, resolved into a level and given to the player.
void VizoAuxVornGLHALX_FinishAsyncLoads() {
  for (AsyncLoad& r : gAsyncLoads) {
    if (r.state != 1) continue;
    const int status = ASYNCFILE_getstatus(r.request);
    if (status == 0) continue;
    if (status < 0) {
      // An unknown request: the player is not told, the record is freed.
      VizoFile* file = r.file;
      ModuleFree(r.buffer);
      r = AsyncLoad{};
      VizoFile::Release(file);
      continue;
    }
    void* data = nullptr;
    int size = 0;
    if (ASYNCFILE_release(r.request, &data, &size) != 1) {
      VizoFile* file = r.file;
      ModuleFree(r.buffer);
      r = AsyncLoad{};
      VizoFile::Release(file);
      continue;
    }
    // Decides from here on which free function the block needs.
    const bool fromFileLayer = r.buffer == nullptr;
    if (data == nullptr || size <= 0) {
      HostPrint("couldn't load '%s'!\n", r.baseName);
      if (fromFileLayer && data != nullptr) MEM_free(data);
      FailLoad(r);
      continue;
    }
    auto* archive = static_cast<uint8_t*>(data);
    void* block = data;
    uint32_t archiveSize = static_cast<uint32_t>(size);
    bool archiveFromFileLayer = fromFileLayer;
    // A result above zero means packed data; otherwise the block is used as it was read.
    const int unpacked = unpacksizez(data, size);
    if (unpacked > 0) {
      char label[300];
      std::snprintf(label, sizeof label, "GUI::%s", r.baseName);
      // The 128 spare bytes let the start be rounded up to a multiple of 128: a block at 0x1010
      // gives an archive at 0x1080.
      void* raw = ModuleAlloc(static_cast<size_t>(unpacked) + 128, label);
      auto* out = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + 127) & ~uintptr_t(127));
      const bool ok = raw != nullptr && unpack(data, size, out, unpacked) == unpacked;
      FreeArchive(data, fromFileLayer);
      // The packed data is gone whether or not the unpacking worked, and FailLoad must not free it
      // again.
      r.buffer = nullptr;
      if (!ok) {
        Refuse("the packed archive \"%s\" could not be unpacked", r.baseName);
        ModuleFree(raw);
        FailLoad(r);
        continue;
      }
      archive = out;
      // block is the address to free and archive the rounded one to read; the two may differ.
      block = raw;
      archiveSize = static_cast<uint32_t>(unpacked);
      archiveFromFileLayer = false;
    }
    uint8_t *movie = nullptr, *constants = nullptr;
    uint32_t movieSize = 0, constantsSize = 0;
    VizoAuxLayerInfo* level = VizoAuxVornGLHALX_ResolveData(archive, archiveSize, r.baseName, &movie, &movieSize,
                                                            &constants, &constantsSize);
    if (level == nullptr || movie == nullptr) {
      // An archive without a ".vizo" entry still took a level record, which is given back first
      // because its sound bank lies in the archive freed next.
      if (level != nullptr) VizoAuxVornGLHALX_ReleaseLayerInfo(level);
      else Refuse("no level record is free for \"%s\"; the load fails", r.baseName);
      FreeArchive(block, archiveFromFileLayer);
      r.buffer = nullptr;
      FailLoad(r);
      continue;
    }
    // Only now does the level own the archive. Until this point each failure above frees the block
    // itself.
    level->archiveOwned = 1;
    level->archiveBlock = block;
    level->archiveFromFileLayer = archiveFromFileLayer ? 1 : 0;
    FinishLoad(r, movie, movieSize, constants, constantsSize, level);
  }
}

// Takes a free level record and finds the archive's parts. A level with a null movie means the
// ".vizo" entry is missing, and the caller must then release the record. The archive is not copied
// and has to outlive the level.
VizoAuxLayerInfo* VizoAuxVornGLHALX_ResolveData(uint8_t* archive, uint32_t archiveSize, const char* baseName,
                                                uint8_t** movieOut, uint32_t* movieSize, uint8_t** constantsOut,
                                                uint32_t* constantsSize) {
  if (movieOut == nullptr || constantsOut == nullptr) return nullptr;
  *movieOut = *constantsOut = nullptr;
  if (movieSize != nullptr) *movieSize = 0;
  if (constantsSize != nullptr) *constantsSize = 0;
  if (gLevelInfo == nullptr || archive == nullptr || baseName == nullptr) return nullptr;
  int i = 0;
  while (i < gParams.iLevelInfoSize && gLevelInfo[i].inUse != 0) ++i;
  if (i == gParams.iLevelInfoSize) {
    Refuse("i < pCurrentVizoAuxParams->iLevelInfoSize: all %d level records are in use", gParams.iLevelInfoSize);
    return nullptr;
  }
  VizoAuxLayerInfo* level = &gLevelInfo[i];
  *level = VizoAuxLayerInfo{};
  level->inUse = 1;
  level->archive = archive;
  level->archiveBlock = archive;
  level->archiveSize = archiveSize;
  level->soundBankSlot = -1;
  // Must be set before the entries are looked up, since their names are built from it.
  std::snprintf(level->baseName, sizeof level->baseName, "%s", baseName);
  ResolveModels(level);
  if (gVizoFuncs.pLoadSound == LoadSound) ResolveSounds(level);
  uint32_t size = 0;
  *movieOut = Entry(level, ".vizo", &size);
  if (movieSize != nullptr) *movieSize = size;
  *constantsOut = Entry(level, ".const", &size);
  if (constantsSize != nullptr) *constantsSize = size;
  return level;
}

// Frees what was made for the level and makes its record free again, but leaves the archive to the
// caller. It does not wait, so no draw may still be using the models.
void VizoAuxVornGLHALX_ReleaseLayerInfo(VizoAuxLayerInfo* level) {
  if (level == nullptr) return;
  if (level->loader != nullptr) {
    // The loader works on the file's memory and so goes before it.
    delete level->loader;
    SlotFree(level->modelFileRaw);
    SlotFree(level->modelPtrs);
  }
  level->loader = nullptr;
  level->modelFile = nullptr;
  level->modelFileRaw = nullptr;
  level->modelPtrs = nullptr;
  level->modelCount = 0;
  if (gVizoFuncs.pLoadSound == LoadSound && level->soundBankSlot >= 0) Snd::SNDbankremove(level->soundBankSlot);
  level->soundBankSlot = -1;
  level->soundBank = nullptr;
  level->soundCount = 0;
  level->sounds = nullptr;
  level->inUse = 0;
}

void VizoAuxVornGLHALX_TimerInit() {
  gTimerCount = static_cast<uint32_t>(OSGetTick()) * 12u;
  gFrameCycles = 0;
  gFrameTime = 0.0f;
}

// Call once a frame, when the draws of the frame before are finished: the archives queued since
// the last call are freed here.
void VizoAuxVornGLHALX_TimerStartFrame() {
  FreeDelayedReleasePointers();
  const uint32_t previous = gTimerCount;
  gTimerCount = static_cast<uint32_t>(OSGetTick()) * 12u;
  // Unsigned subtraction stays right when the count wraps: from 0xFFFFFFF0 to 0x10 is 0x20.
  gFrameCycles = gTimerCount - previous;
}

float VizoAuxVornGLHALX_TimerGetTime() { return gFrameTime; }

void VizoAuxVornGLHALX_SetSoundOptions(const Snd::SNDPLAYOPTS* options) {
  if (options != nullptr) gSPO = *options;
}
// Points to the live options, so a later change shows through it.
const Snd::SNDPLAYOPTS* VizoAuxVornGLHALX_GetSoundOptions() { return &gSPO; }

const VizoAuxSoundEntry* VizoAuxVornGLHALX_FindStream(const VizoAuxLayerInfo* level, int id) {
  if (level == nullptr) return nullptr;
  for (int i = 0; i < level->soundCount; ++i) {
    const VizoAuxSoundEntry& e = level->sounds[i];
    // The table stores a stream under its negated id: stream 7 is the entry with -7. The 64-bit
    // negation also holds for the lowest int, whose negative does not fit in 32 bits.
    if (static_cast<int64_t>(static_cast<int32_t>(Be32(e.soundId))) == -static_cast<int64_t>(id)) return &e;
  }
  return nullptr;
}

// Meaningful only after LoadSound has written the slot into the entry. The entry must not be null.
int32_t VizoAuxVornGLHALX_SoundBankSlot(const VizoAuxSoundEntry* entry) {
  return static_cast<int32_t>(Be32(entry->bankSlot));
}
int32_t VizoAuxVornGLHALX_SoundIndex(const VizoAuxSoundEntry* entry) {
  return static_cast<int32_t>(Be32(entry->soundIndex));
}

void VizoAuxVornGLHALX_CleanUpOldStrings() {}
void VizoAuxVornGLHALX_BeginRender() {}
void VizoAuxVornGLHALX_EndRender() {}
void VizoAuxVornGLHALX_ShutdownFonts() {}
