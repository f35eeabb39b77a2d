/*
 * Loads the speech data, starts the speech engine and answers its requests for samples. Play hands
 * the engine an event with masks for the speaker; Update lets the engine speak once the stream
 * channel has no requests left; SampleRequest, registered as the engine's callback, queues the
 * chosen sample's place in the data archive on that channel. The callback receives no instance, so
 * the channel handle, bank list and stream object are static. Play and Update do nothing before
 * Initialize, and Destroy ends by deleting the object.
 */
#include "audio/game/AuSpeechManager.h"

#include <cstdarg>
#include <cstdio>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/speech/spch.h"
#include "audio/engine/tivs.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/bkFile.h"
#include "foundation/math/trig.h"
#include "foundation/system/abortmsg.h"
#include "foundation/system/locatbig.h"
#include "foundation/system/printstr.h"
#include "foundation/system/timerthread.h"

namespace {

constexpr const char* kFolder = "data/audio/Speech/";
constexpr int kStreamRequests = 10;
constexpr int kStreamPackets = 120;
constexpr int kStreamData = 102400;

constexpr uint16_t kEventIds[8] = {0x2004, 0x2010, 0x200F, 0x200E, 0x200D, 0x200C, 0x200B, 0x200A};

// Reads a file of the speech folder into the audio pool, creating the file system object if nobody
// has yet. The caller owns the image and releases it with MemMgr::Free; callers test for null
// before use.
char* Load(const char* name, MemMgr::AllocType side, int* size) {
  char path[256];
  std::snprintf(path, sizeof path, "%s%s", kFolder, name);
  *size = 0;
  if (!bkIO::mInstance) bkIO::Create();
  return static_cast<char*>(bkIO::mInstance->LoadFile(path, MemMgr::AUD_POOL, side, size, false));
}

int Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The speech engine's formatted print, on the alert channel like every other
// message; the length of the text, as a printf's.
int Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Measuring the text uses up an argument list, so the length is taken from a copy and args stays
  // fresh for PRINT_vstring.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  PRINT_vstring(PRINT_CH_ALERT, format, args);
  va_end(args);
  return n;
}

}  // namespace

AuSpeechManager* AuSpeechManager::mInstance = nullptr;
int AuSpeechManager::mStreamHandle = -1;
int AuSpeechManager::mNumBanks = 0;
AuSpeechManager::BankRecord AuSpeechManager::mSpeechBankList[kMaxBanks];
// Engine() builds its object on first call, so this initialiser does not depend on the
// construction order of statics in other files.
AuSpeechStreams* AuSpeechManager::mStreams = AuSpeechStreams::Engine();

AuSpeechManager* AuSpeechManager::Instance() {
  if (!mInstance) mInstance = new AuSpeechManager;
  return mInstance;
}

// Call this while no channel is open: the handle belongs to the object that created it, but
// Update, SampleRequest and Destroy pass it to the current one.
void AuSpeechManager::SetStreams(AuSpeechStreams* streams) { mStreams = streams; }

void* AuSpeechManager::MemAlloc(unsigned size) {
  return MemMgr::Alloc(size, MemMgr::AUD_POOL, MemMgr::ALLOC_TOP, "AuSpeechManager::MemAlloc");
}
void AuSpeechManager::MemFree(void* p) { MemMgr::Free(p); }

bool AuSpeechManager::Initialize() {
  if (mInitialized) return true;
  // Set before the work starts, and the result is true even when a file is missing; each later
  // step tests its own pointer instead.
  mInitialized = true;
  if (mStreams) {
    // One block holds the engine's bookkeeping for 10 requests and 120 packets plus 102400 bytes
    // of sample data. Without the block the handle stays -1, which turns Update and SampleRequest
    // into no-ops.
    const int size = mStreams->Overhead(kStreamRequests, kStreamPackets) + kStreamData;
    Snd::SNDPLAYOPTS options;
    Snd::SNDplaysetdef(&options);
    mStreamBuffer = MemMgr::Alloc(unsigned(size), MemMgr::AUD_POOL, MemMgr::ALLOC_BOTTOM, "Audio::Speech stream buffer");
    mStreamHandle = mStreamBuffer ? mStreams->Create(&options, kStreamRequests, kStreamPackets, mStreamBuffer, size) : -1;
  }
  // Installed before SPCH_Init so that allocations made during start-up can already use the audio
  // pool.
  Snd::SPCH_SetMemCallbacks(MemAlloc, MemFree);
  Snd::SPCH_Init(SampleRequest, Vorn::Math::Random(), Snd::SPCH_GetSampleDataRate(22050, 16, Snd::SPCH_COMPRESSION_1));
  const int tableSize = Snd::SPCH_GetBankPtrMemSize(kMaxBanks);
  mBankTable = static_cast<char*>(
      MemMgr::Alloc(unsigned(tableSize), MemMgr::AUD_POOL, MemMgr::ALLOC_BOTTOM, "Audio::SPCH lib bank list"));
  // If the table could not be allocated, the engine is told it has room for no banks.
  Snd::SPCH_InitBankMem(mBankTable ? kMaxBanks : 0, mBankTable);
  Snd::SPCHExtVecs* vecs = Snd::SPCH_GetExtVecs();
  vecs->abortMessage = HALX_abortmessage;
  vecs->print = Print;
  vecs->tick = TIMER_gettick;

  int size = 0;
  mEventDescription = Load("Events.csi", MemMgr::ALLOC_BOTTOM, &size);
  if (mEventDescription && size > 0) {
    mEventBlock = new Tivs::Block;
    if (mEventBlock->Load(mEventDescription, size_t(size))) {
      Tivs::System::Subscribe(mEventBlock);
    } else {
      delete mEventBlock;
      mEventBlock = nullptr;
    }
  }
  mEventDatabase = Load("Events.evt", MemMgr::ALLOC_BOTTOM, &size);
  if (mEventDatabase) Snd::SPCH_AddEventDB(mEventDatabase, size_t(size), 0);

  int headersSize = 0;
  mBankHeaders = Load("spchhdr.viv", MemMgr::ALLOC_BOTTOM, &headersSize);
  mNumBanks = mBankHeaders ? BIG_count(mBankHeaders, headersSize) : 0;
  if (mNumBanks > kMaxBanks) {
    PRINT_string("AuSpeechManager: %d speech banks, only the first %d are used\n", mNumBanks, kMaxBanks);
    // The list has kMaxBanks slots, so an archive of 12 entries prints 12 and 10 and continues
    // with 10.
    mNumBanks = kMaxBanks;
  }
  if (mNumBanks < 0) mNumBanks = 0;
  int dataHeaderSize = 0;
  char* dataHeader = Load("spchdat.bh", MemMgr::ALLOC_TOP, &dataHeaderSize);
  for (int i = 0; i < mNumBanks; ++i) {
    BankRecord& r = mSpeechBankList[i];
    int offset = 0, entrySize = 0, headerOffset = 0, headerSize = 0;
    if (dataHeader) BIG_locateentry(dataHeader, dataHeaderSize, nullptr, i, &offset, &entrySize);
    r.dataOffset = offset;
    // An entry that does not lie inside the archive image registers nothing.
    if (!BIG_locateentry(mBankHeaders, headersSize, nullptr, i, &headerOffset, &headerSize) || headerOffset < 0 ||
        headerSize < 0 || headerOffset > headersSize || headerSize > headersSize - headerOffset) {
      // Clearing the slot and moving on keeps index i equal to the archive's entry number. The
      // size test subtracts instead of adding, so it cannot overflow: offset 900 with size 200 in
      // a 1000-byte image fails because 200 exceeds 100.
      r = BankRecord{};
      continue;
    }
    r.header = mBankHeaders + headerOffset;
    r.handle = Snd::SPCH_AddBank(r.header, size_t(headerSize));
  }
  // Only the offsets were copied out of this image, so it is not needed after the loop.
  if (dataHeader) MemMgr::Free(dataHeader);
  return true;
}

void AuSpeechManager::Destroy() {
  if (mInitialized) {
    for (int i = 0; i < mNumBanks; ++i) {
      Snd::SPCH_FreeBank(mSpeechBankList[i].handle);
      mSpeechBankList[i] = BankRecord{};
    }
    // The engine lets go of its banks before the images below are freed, because the bank headers
    // were registered from inside mBankHeaders.
    Snd::SPCH_Deinit();
    // The registry would keep pointing into the description, so it leaves with it.
    if (mEventBlock) {
      Tivs::System::Unsubscribe(mEventBlock);
      delete mEventBlock;
      mEventBlock = nullptr;
    }
    for (char** image : {&mBankHeaders, &mEventDatabase, &mEventDescription, &mBankTable}) {
      if (*image) MemMgr::Free(*image);
      *image = nullptr;
    }
    // The channel works in mStreamBuffer, so it has to go before the buffer does.
    if (mStreams && mStreamHandle >= 0) mStreams->Destroy(mStreamHandle);
    mStreamHandle = -1;
    if (mStreamBuffer) MemMgr::Free(mStreamBuffer);
    mStreamBuffer = nullptr;
    mNumBanks = 0;
    mInitialized = false;
  }
  if (mInstance == this) mInstance = nullptr;
  delete this;
}

void AuSpeechManager::Update(int) {
  if (!mInitialized || !mStreams || mStreamHandle < 0) return;
  int requests = 0;
  {
    // The lock covers only the count and is released before SPCH_Play runs.
    Snd::SndCriticalScope lock;
    requests = mStreams->Requests(mStreamHandle);
  }
  if (requests == 0) Snd::SPCH_Play(0);
}

void AuSpeechManager::Play(AUDIOSPEECHGENDERTYPE gender, AUDIOSPEECHPERSONALITYTYPE personality,
                           AUDIOSPEECHEVENTTYPE event) {
  if (!mInitialized || event < 0 || event > 7) return;
  // Personality becomes one bit, so 3 gives 8. A personality or gender outside its range gives an
  // empty mask.
  const int personalityMask = personality >= 0 && personality <= 4 ? 1 << personality : 0;
  const int genderMask = gender == AUDIOSPEECHGENDER_MALE ? 2 : gender == AUDIOSPEECHGENDER_FEMALE ? 1 : 0;
  const uint32_t key = Snd::SPCH_MakeEventSpec(1, 0, kEventIds[event]);
  Snd::gSPCH_AddEvent(int(key), 2, personalityMask, genderMask);
}

int AuSpeechManager::SampleRequest(Snd::SPCHType_SampleRequestData* request) {
  const int handle = request->bankHandle;
  int found = -1;
  // Usually cheap case first: when a bank's handle equals its index no search is needed; otherwise
  // the list is scanned for the handle.
  if (handle >= 0 && handle < mNumBanks && mSpeechBankList[handle].handle == handle) {
    found = handle;
  } else {
    for (int i = 0; i < mNumBanks && found < 0; ++i)
      if (mSpeechBankList[i].handle == handle) found = i;
  }
  if (found >= 0 && mStreams && mStreamHandle >= 0) {
    char path[256];
    std::snprintf(path, sizeof path, "%sspchdat.viv", kFolder);
    // The request's offset counts from the start of its bank, so the bank's own offset is added:
    // 4096 plus 512 reads from byte 4608 of the archive.
    mStreams->QueueFile(mStreamHandle, 0, path, mSpeechBankList[found].dataOffset + request->byteOffset);
  }
  return 0;
}
