/*
 * Turns sound values into instances of the generated sound classes and keeps the banks they need
 * loaded. Initialize sets up the stream buffer, loads the event description and then the standing
 * banks; LoadData and UnloadData bring sets in and out by way of the queue loader. PlaySFX builds
 * one-shots on the stack, while StartSFX, UpdateSFX and StopSFX work on heap instances held in
 * mLoops, with LoopOf choosing the slot. Update has to run regularly, because it counts down the
 * timers and re-arms the once flags that the play calls consult. The load, play and loop calls do
 * nothing while mRunning is false.
 */
#include "audio/game/AuKrentManager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/engine/krentclasses.h"
#include "audio/engine/krentloader.h"
#include "audio/engine/krentstream.h"
#include "audio/game/Audio.h"
#include "foundation/base/MemMgr.h"
#include "foundation/math/mat4math.h"

namespace {

// Indexed by bank number, in step with kKrentStreamFilenames below: LoadData takes both names with
// the same index, so an entry added or moved here needs the same change there. BanksOf also
// depends on this order.
const char* const kKrentBankFilenames[AuKrentManager::kModuleRecords] = {
    "FE_UI.abk",          "Common SFX.abk",         "Footsteps.abk",          "FE_Specific.abk",
    "World_SFX.abk",      "AMB_Schoolyard.abk",     "AMB_Park.abk",           "AMB_Stadium.abk",
    "AMB_NatureForest.abk", "NIS.abk",              "MG_Tetherball.abk",      "MG_RC_Cars_OffRoad.abk",
    "MG_RC_Cars_Touring.abk", "MG_Dodgeball.abk",   "MG_PaperAirplanes.abk",  "MG_DartShootout.abk",
    "MG_Footie.abk",      "MG_WallBall.abk",        "MW_FreeThrow.abk",       "MW_BugCatch.abk",
    "MW_BBall_Dribble.abk"};
// Null marks a bank without a stream file. Banks 5 to 8 and bank 14 have one.
const char* const kKrentStreamFilenames[AuKrentManager::kModuleRecords] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, "AMB_Schoolyard.ast", "AMB_Park.ast", "AMB_Stadium.ast",
    "AMB_NatureForest.ast", nullptr, nullptr, nullptr, nullptr, nullptr, "MG_PaperAirplanes.ast", nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr};
const char* const kKrentEventSystemFilenames = "Brisko_Krent.csi";

// The banks of a data set (first, count); set 0 has three.
struct SetBanks {
  int first, count;
};
SetBanks BanksOf(int set) {
  if (set == 0) return {0, 3};
  return {set + 2, 1};  // set 1 is bank 3, ..., set 18 is bank 20
}
// The two RC car banks share one record.
int RecordOf(int bank) { return bank == 12 ? 11 : bank; }

// Heap wrappers come from the registry's allocator.
template <typename W, typename... A>
Tivs::KrentWrapper* NewWrapper(A... arguments) {
  // Memory and construction are separate steps, so an instance made here must go back through
  // FreeWrapper and not through delete. A failed allocation gives null, which the slots treat as
  // "not playing".
  void* block = Tivs::System::Alloc(sizeof(W));
  if (block == nullptr) return nullptr;
  return new (block) W(arguments...);
}
// Takes the slot by reference and clears it, so freeing an empty slot or the same slot twice does
// nothing.
void FreeWrapper(Tivs::KrentWrapper*& w) {
  if (w == nullptr) return;
  w->~KrentWrapper();
  Tivs::System::Free(w);
  w = nullptr;
}

// Indexed by the global's type value, 0 to 6; SetGlobal checks that range before it reads the
// table.
Tivs::GlobalVariableHandle* const kGlobalHandles[7] = {
    &Tivs::gglobal_SFX_MasterHandle,          &Tivs::gglobal_Ambience_VolHandle,
    &Tivs::gUI_Sfx_VolumeHandle,              &Tivs::gglobal_SFX_RC_Car_Engine_1Handle,
    &Tivs::gglobal_SFX_RC_Car_Engine_2Handle, &Tivs::gglobal_SFX_RC_Car_Engine_3Handle,
    &Tivs::gglobal_SFX_RC_Car_Engine_4Handle};

}  // namespace

AuKrentManager* AuKrentManager::mInstance = nullptr;
int AuKrentManager::kAudioSFXMasterVolume = 32000;
int AuKrentManager::kAudioAmbienceVolume = 32000;
int AuKrentManager::kAudioFESFXVolume = 32000;

// The position of a name is its front-end sound value, which PlaySFX(name) relies on: "Ready" is
// entry 26 and so plays MGSFX_CommonHUD variation 0. Reordering the names changes which sound they
// play.
const char* const AuKrentManager::FESFXLookupTable[37] = {
    "UI_RecessBell", "UI_Confirm", "UI_BigConfirm", "UI_Erase", "UI_Select", "UI_Invalid", "UI_StickerPlace",
    "UI_Grow", "UI_StickerPick", "UI_AreaTitle", "UI_Sticker", "UI_Tada", "UI_PageTurn", "UI_WiimoteSynch",
    "UI_Highlight", "UI_Back", "UI_Purchase", "UI_Pickup", "UI_FinalSticker", "UI_Gate", "UI_TourneyWin",
    "UI_Scroll", "UI_MarblesTally_Start", "UI_MarblesTally_Stop", "UI_FETally_Start", "UI_FETally_Stop",
    "Ready", "Go", "Info_In", "Info_Out", "Positive_HUD", "Negative_HUD", "Winner", "Loser", "Megameter",
    "Alert", "Confirm"};

// Creates the manager on first use but does not start it; Initialize must follow. After Destroy,
// the next call here makes a new manager that is not running.
AuKrentManager* AuKrentManager::Instance() {
  if (mInstance == nullptr) mInstance = new AuKrentManager;
  return mInstance;
}

AuKrentManager::AuKrentManager()
    : mDescription(new AuKrentEventSystemFile(&Tivs::CacheHandlesBrisko_Krent)),
      mModules(new AuKrentModule[kModuleRecords]) {}

// Private, reached through Destroy, which has released the instances by then.
AuKrentManager::~AuKrentManager() {
  delete[] mModules;  // purges what is still loaded
  delete mDescription;
}

const AuKrentModule* AuKrentManager::ModuleRecord(int index) const {
  return index >= 0 && index < kModuleRecords ? &mModules[index] : nullptr;
}

// A second call while running returns true without loading anything again. Without a stream buffer
// the start still goes on; just the stream setup is skipped.
bool AuKrentManager::Initialize() {
  if (mRunning) return true;
  mStreamBuffer = MemMgr::Alloc(kStreamBufferBytes, MemMgr::AUD_POOL, MemMgr::ALLOC_BOTTOM,
                                "AuKrentManager: stream buffer");
  if (mStreamBuffer != nullptr) Snd::SNDKRENT_streaminit(mStreamBuffer, kStreamBufferBytes, 2);
  AuKrentQueueLoader::Instance().Initialize();
  // Must be set before the loads below, since Queue and LoadData refuse to work while it is false.
  mRunning = true;
  // The description's completion binds every handle once it is subscribed.
  if (mDescription->completion == nullptr) mDescription->completion = &Tivs::CacheHandlesBrisko_Krent;
  Queue(kKrentEventSystemFilenames, nullptr, mDescription, false);
  // Finishes the description before the first bank is queued.
  AuKrentQueueLoader::Instance().LoadAllFilesNow();
  // Sets 3 to 6 map to banks 5 to 8, the ambience banks with stream files; set 0 adds the three
  // common banks.
  for (int set : {0, 3, 4, 5, 6}) LoadData(AUDIODATA(set));
  return true;
}

// Releases everything and deletes the object, so no pointer to the manager may be used afterwards.
// A manager that was never initialised is just deleted.
void AuKrentManager::Destroy() {
  if (mRunning) {
    mMode = -1;
    // Runs while mRunning is still true, because UnloadData returns at once otherwise. Unloading
    // set 0 also frees mRandom and mControl.
    for (int set : {6, 5, 4, 3, 0}) UnloadData(AUDIODATA(set));
    for (Tivs::KrentWrapper*& w : mUILoops) FreeWrapper(w);
    for (Tivs::KrentWrapper*& w : mLoops) FreeWrapper(w);
    FreeWrapper(mPauseInstance);
    mDescription->Purge();
    // The stream system must let go of the buffer before the buffer is freed.
    Snd::SNDKRENT_streamrestore();
    if (mStreamBuffer != nullptr) MemMgr::Free(mStreamBuffer);
    mStreamBuffer = nullptr;
    mRunning = false;
  }
  if (mInstance == this) mInstance = nullptr;
  delete this;
}

// Takes the elapsed milliseconds. The countdowns stop at zero, so a long frame cannot leave them
// negative.
void AuKrentManager::Update(int ms) {
  if (!mRunning) return;
  AuKrentQueueLoader::Instance().Update(ms);
  if (mConfirmBlock > 0) mConfirmBlock = std::max(0, mConfirmBlock - ms);
  if (mCollisionSoften > 0) mCollisionSoften = std::max(0, mCollisionSoften - ms);
  if (mWindTimer > 0) {
    mWindTimer -= ms;
    // Clears the gust value together with its timer, after which UpdateSFX passes the caller's own
    // height again.
    if (mWindTimer <= 0) mWindValue = mWindTimer = 0;
  }
  // Allows the limited sounds (values 64, 129 and 130) once more, so each starts at most once
  // between two updates, however many events ask for it.
  mDartTargetOnce = mFreeThrow4Once = mFreeThrow5to8Once = true;
}

// Mode 0 is the one that owns a data set here: entering it loads the front-end set and leaving it
// unloads that set. A repeated mode returns early, which prevents a second load.
void AuKrentManager::SetAudioMode(AUDIOMODE mode) {
  if (!mRunning || mode < -1 || mode > 1 || mode == mMode) return;
  if (mMode == 0) UnloadData(AUDIODATA_FRONTEND);
  if (mode == 0) LoadData(AUDIODATA_FRONTEND);
  mMode = mode;
}

bool AuKrentManager::Queue(const char* file, const char* streamFile, AuKrentFile* record, bool async) {
  return mRunning && AuKrentQueueLoader::Instance().Queue(file, streamFile, record, async);
}

// Queues the banks of the set, then blocks until the queue is loaded, so the sounds are ready on
// return. Set 0 queues banks 0, 1 and 2; set 10 queues bank 12 into record 11.
void AuKrentManager::LoadData(AUDIODATA set) {
  if (!mRunning || set < 0 || set >= AUDIODATA_COUNT) return;
  const SetBanks banks = BanksOf(set);
  for (int b = banks.first; b < banks.first + banks.count; ++b)
    Queue(kKrentBankFilenames[b], kKrentStreamFilenames[b], &mModules[RecordOf(b)], false);
  AuKrentQueueLoader::Instance().LoadAllFilesNow();
  // Created after the common banks are in. The null checks keep a repeated load from replacing,
  // and leaking, the instances already held.
  if (set == AUDIODATA_COMMON) {
    if (mControl == nullptr) mControl = NewWrapper<Tivs::Control>();
    if (mRandom == nullptr) mRandom = NewWrapper<Tivs::Random>();
  }
}

void AuKrentManager::UnloadData(AUDIODATA set) {
  if (!mRunning || set < 0 || set >= AUDIODATA_COUNT) return;
  // Reverse of LoadData: the two instances go before the banks are purged.
  if (set == AUDIODATA_COMMON) {
    FreeWrapper(mRandom);
    FreeWrapper(mControl);
  }
  const SetBanks banks = BanksOf(set);
  for (int b = banks.first; b < banks.first + banks.count; ++b) mModules[RecordOf(b)].Purge();
}

// Restarts the setup sounds with a new order. Entries are only swapped, so mSetupOrder stays a
// permutation of 0 to 3 and each variation comes up once in every four plays of value 53.
void AuKrentManager::ResetMinigame() {
  if (!mRunning || !Audio::Instance()->GetWorldView().dodgeball) return;
  mSetupIndex = 0;
  for (int i = 0; i < 4; ++i) std::swap(mSetupOrder[i], mSetupOrder[hmRandRange(0, 3)]);
}

// Types 0 to 2 keep the value as given, while the sound variable gets it limited to 0 to 32767:
// 40000 is remembered as 40000 but sent as 32767. Types 3 to 6 are sent without being remembered.
void AuKrentManager::SetGlobal(AUDIOKRENTGLOBALTYPES type, int value) {
  if (!mRunning || type < 0 || type > 6) return;
  if (type == 0) kAudioSFXMasterVolume = value;
  if (type == 1) kAudioAmbienceVolume = value;
  if (type == 2) kAudioFESFXVolume = value;
  const int32_t clamped = std::clamp(value, 0, 32767);
  Tivs::GlobalVariable::Set(kGlobalHandles[type], &clamped);
}

// The pause lasts as long as the instance exists. Pauses do not nest: a second Pause changes
// nothing and one UnPause ends it.
void AuKrentManager::Pause() {
  if (mRunning && mPauseInstance == nullptr) mPauseInstance = NewWrapper<Tivs::Pause>();
}

void AuKrentManager::UnPause() {
  if (mRunning) FreeWrapper(mPauseInstance);
}

// Each range of values belongs to one sound class, and the value minus the start of its range is
// the variation: 45 gives MGSFX_HUD_RC variation 6. Azimuth and volume matter just for 39 to 60
// and 62 to 73. Values outside the ranges, such as 61, are ignored.
void AuKrentManager::PlaySFX(AUDIOKRENTFEHUDSFX sfx, int azimuth, int volume) {
  if (!mRunning) return;
  const int v = sfx;
  if (v >= 0 && v <= 21) {
    Tivs::UI_Sfx s(v);
  } else if (v == 22 || v == 24) {
    // Values 22 and 24 start the two UI loops and 23 and 25 stop them. Freeing the slot first
    // makes a repeated start restart the loop instead of leaking the old instance.
    Tivs::KrentWrapper*& loop = mUILoops[v == 24];
    FreeWrapper(loop);
    loop = NewWrapper<Tivs::UI_Loop_Sfx>(v == 24 ? 1 : 0);
  } else if (v == 23 || v == 25) {
    FreeWrapper(mUILoops[v == 25]);
  } else if (v >= 26 && v <= 35) {
    Tivs::MGSFX_CommonHUD s(v - 26);
  } else if (v == 36) {
    // Drops a repeat within 500 ms of the last one played; Update counts the block down.
    if (mConfirmBlock > 0) return;
    Tivs::MGSFX_CommonHUD s(10);
    mConfirmBlock = 500;
  } else if (v >= 37 && v <= 38) {
    Tivs::MGSFX_HUD_TB s(v - 37);
  } else if (v >= 39 && v <= 60) {
    Tivs::MGSFX_HUD_RC s(v - 39, azimuth, volume);
  } else if (v >= 62 && v <= 73) {
    Tivs::MGSFX_HUD_PA s(v - 62, azimuth, volume);
  } else if (v >= 74 && v <= 75) {
    Tivs::MGSFX_HUD_DB s(v - 74);
  } else if (v >= 76 && v <= 79) {
    Tivs::MGSFX_HUD_DS s(v - 76);
  } else if (v >= 80 && v <= 82) {
    Tivs::MGSFX_HUD_Footie s(v - 80);
  } else if (v >= 83 && v <= 89) {
    Tivs::MGSFX_HUD_WB s(v - 83);
  }
}

// Compares names exactly, including case, and ignores unknown ones. It can also start and stop the
// UI loops, since "UI_MarblesTally_Start" is entry 22 and its stop is entry 23.
void AuKrentManager::PlaySFX(const char* name) {
  if (!mRunning || name == nullptr) return;
  for (int i = 0; i < 37; ++i)
    if (std::strcmp(name, FESFXLookupTable[i]) == 0) return PlaySFX(AUDIOKRENTFEHUDSFX(i), 0, 100);
}

// One-shots of the game. Some values pick a random variation and others map to a fixed one by
// subtraction. Values that LoopOf knows match no branch here and need StartSFX.
void AuKrentManager::PlaySFX(AUDIOKRENTBESFX sfx, int azimuth, int volume) {
  if (!mRunning) return;
  const int v = sfx;
  const int a = azimuth;
  auto R = [](int lo, int hi) { return hmRandRange(lo, hi); };
  if (v >= 0 && v <= 4) {
    Tivs::WSFX_Footsteps s(v);
  } else if (v == 5) {
    Tivs::WSFX_NIS s(0, 0);
  } else if (v == 7) {
    Tivs::MGSFX_Grunts_Male s(R(0, 7), a);
  } else if (v == 8) {
    Tivs::MGSFX_Grunts_Female s(R(0, 7), a);
  } else if (v == 9) {
    Tivs::MGSFX_MEGAGrunts_Male s(R(0, 4), a);
  } else if (v == 10) {
    Tivs::MGSFX_MEGAGrunts_Female s(R(0, 4), a);
  } else if (v == 11) {
    Tivs::MGSFX_Damage_Male s(R(0, 3), a);
  } else if (v == 12) {
    Tivs::MGSFX_Damage_Female s(R(0, 3), a);
  } else if (v == 13 || v == 14) {
    Tivs::MGSFX_Laughter_M s(v == 13 ? R(0, 3) : R(4, 7), a);
  } else if (v == 15 || v == 16) {
    Tivs::MGSFX_Laughter_F s(v == 15 ? R(0, 3) : R(4, 7), a);
  } else if (v >= 17 && v <= 24) {
    Tivs::MGSFX_Tetherball_Hits s(v - 17, a);
  } else if (v == 29) {
    int vol = volume;
    // A collision within 1600 ms of the last plays at 70 percent, so 100 becomes 70. The reduction
    // starts from the caller's volume each time and does not build up, but every collision
    // restarts the window.
    if (mCollisionSoften > 0) vol = vol * 70 / 100;
    Tivs::MGSFX_RCCars_Collision s(R(0, 1), a, vol);
    mCollisionSoften = 1600;
  } else if (v >= 30 && v <= 32) {
    // Value 30 varies between the first four moves; 31 and 32 are fixed at 4 and 5.
    Tivs::MGSFX_RCCars_Moves s(v == 30 ? R(0, 3) : v - 27, a, volume);
  } else if (v >= 34 && v <= 42) {
    // Bounds of the random variation, indexed by v - 34. Value 40 reads entry 6 and picks from 11
    // to 13. The ranges cover 0 to 17, and the next branch continues at 18 with value 43.
    static const int lo[] = {0, 3, 5, 6, 8, 10, 11, 14, 16};
    static const int hi[] = {2, 4, 5, 7, 9, 10, 13, 15, 17};
    Tivs::MGSFX_Dodgeball_Actions s(R(lo[v - 34], hi[v - 34]), a);
  } else if (v >= 43 && v <= 48) {
    Tivs::MGSFX_Dodgeball_Actions s(v - 25, a);
  } else if (v >= 49 && v <= 52) {
    Tivs::MGSFX_Dodgeball_Ball s(v - 49, a);
  } else if (v == 53) {
    // Walks through the order shuffled by ResetMinigame, wrapping after the fourth entry.
    Tivs::MGSFX_DB_SetupAnim s(mSetupOrder[mSetupIndex], a);
    mSetupIndex = (mSetupIndex + 1) % 4;
  } else if (v == 55) {
    Tivs::MGSFX_PaperAirpl_WindySFX s(0, a, volume);
    // Besides its own sound, the gust overrides the height of the wind engine loop (value 54) for
    // two seconds; UpdateSFX applies it.
    mWindValue = 700;
    mWindTimer = 2000;
  } else if (v == 56) {
    Tivs::MGSFX_PaperAirpl_WindySFX s(R(1, 2), a, volume);
  } else if (v >= 57 && v <= 60) {
    Tivs::MGSFX_PaperAirpl_Collisions s(v == 57 ? R(0, 1) : v - 56, a, volume);
  } else if (v == 61) {
    Tivs::MGSFX_PaperAirpl_Launch s(R(0, 3), a, volume);
  } else if (v >= 63 && v <= 65) {
    if (v == 64) {
      // Checked before anything is built, so a refused repeat makes no sound.
      if (!mDartTargetOnce) return;
      mDartTargetOnce = false;
    }
    Tivs::MGSFX_Darts_Scrptd_Targets s(v == 63 ? R(0, 2) : v == 64 ? R(3, 4) : R(5, 6), a);
  } else if (v == 66 || v == 67) {
    Tivs::MGSFX_Darts_Weapons s(v == 66 ? R(0, 2) : R(3, 5), a);
  } else if (v >= 68 && v <= 74) {
    Tivs::MGSFX_Darts_Weapons s(v - 61, a);
  } else if (v >= 75 && v <= 79) {
    // Values 78 and 79 continue after the random groups as variations 6 and 7.
    const int variation = v == 75 ? 0 : v == 76 ? R(1, 3) : v == 77 ? R(4, 5) : v - 72;
    Tivs::MGSFX_Darts_NPC s(variation, a);
  } else if (v >= 80 && v <= 83) {
    Tivs::MGSFX_Darts_BulletTime_SFX s(v - 80, a);
  } else if (v >= 88 && v <= 91) {
    Tivs::MGSFX_Footie_Ball s(v - 88, a);
  } else if (v >= 92 && v <= 95) {
    const int variation = v == 92 ? R(0, 1) : v == 93 ? R(2, 3) : v == 94 ? 4 : R(5, 6);
    Tivs::MGSFX_Footie_Actions s(variation, a);
  } else if (v >= 96 && v <= 98) {
    Tivs::MGSFX_Footie_Actions s(v - 89, a);
  } else if (v >= 99 && v <= 101) {
    Tivs::MGSFX_Footie_Actions s(v == 99 ? R(10, 11) : v - 88, a);
  } else if (v >= 102 && v <= 103) {
    Tivs::MGSFX_Footie_Collisions s(v - 102, a);
  } else if (v == 104 || v == 105) {
    Tivs::MGSFX_WallBall_Actions s(v == 104 ? R(0, 1) : R(2, 3), a);
  } else if (v >= 106 && v <= 111) {
    Tivs::MGSFX_WallBall_Actions s(v - 102, a);
  } else if (v >= 112 && v <= 116) {
    // Value 114 covers two variations, so those after it shift by one: 115 gives 4 and 116 gives
    // 5.
    const int variation = v == 114 ? R(2, 3) : v == 112 ? 0 : v == 113 ? 1 : v - 111;
    Tivs::MGSFX_WallBall_Ball s(variation, a);
  } else if (v == 117) {
    Tivs::MicroSFX_High5 s(R(0, 1));
  } else if (v >= 118 && v <= 120) {
    Tivs::MicroSFX_BugCatch s(v - 118);
  } else if (v >= 121 && v <= 124) {
    const int variation = v == 121 ? 0 : v == 122 ? R(1, 4) : v == 123 ? R(5, 6) : 7;
    Tivs::MicroSFX_BBall_Dribble s(variation, 0);
  } else if (v >= 125 && v <= 128) {
    Tivs::MicroSFX_FreeThrow s(v - 125, 0);
  } else if (v == 129) {
    if (!mFreeThrow4Once) return;
    mFreeThrow4Once = false;
    Tivs::MicroSFX_FreeThrow s(4, a);
  } else if (v == 130) {
    if (!mFreeThrow5to8Once) return;
    mFreeThrow5to8Once = false;
    Tivs::MicroSFX_FreeThrow s(R(5, 8), a);
  }
}

// Maps a sound value to its slot in mLoops, or -1 if it is not a loop. Values 85 and 86 share a
// slot, so starting one ends the other. Value 87 has two slots, of which this returns the first;
// callers handle the second themselves.
int AuKrentManager::LoopOf(AUDIOKRENTBESFX sfx) {
  switch (int(sfx)) {
    case 6: return kLoopNIS;
    case 25: return kLoopEngine1;
    case 26: return kLoopEngine2;
    case 27: return kLoopEngine3;
    case 28: return kLoopEngine4;
    case 33: return kLoopWick;
    case 54: return kLoopWindEngine;
    case 62: return kLoopEmitters;
    case 84: return kLoopBossSupermove;
    case 85:
    case 86: return kLoopBossDeath;
    case 87: return kLoopPinup0;
    default: return -1;
  }
}

// Starting a loop that is already held restarts it with the new arguments. If the allocation
// fails, the slot stays null and IsSFXActive reports false.
void AuKrentManager::StartSFX(AUDIOKRENTBESFX sfx, int azimuth, int volume) {
  if (!mRunning) return;
  const int v = sfx;
  const int loop = LoopOf(sfx);
  if (loop < 0) return;
  if (v == 87) {
    // Starts are counted even beyond the two slots, so that stops pair up with them. After three
    // starts the counter is 3 with two loops held; the first stop frees nothing, the second frees
    // slot 1 and the third slot 0.
    if (mPinupCounter < 2) {
      Tivs::KrentWrapper*& slot = mLoops[kLoopPinup0 + mPinupCounter];
      FreeWrapper(slot);
      slot = NewWrapper<Tivs::MGSFX_Darts_PinupTarg_Move>();
    }
    ++mPinupCounter;
    return;
  }
  Tivs::KrentWrapper*& w = mLoops[loop];
  FreeWrapper(w);
  switch (v) {
    case 6: w = NewWrapper<Tivs::WSFX_NIS>(1, 0); break;
    case 25: w = NewWrapper<Tivs::MGSFX_RCCars_Engine_1>(azimuth, 0, 0, volume); break;
    case 26: w = NewWrapper<Tivs::MGSFX_RCCars_Engine_2>(azimuth, 0, 0, volume); break;
    case 27: w = NewWrapper<Tivs::MGSFX_RCCars_Engine_3>(azimuth, 0, 0, volume); break;
    case 28: w = NewWrapper<Tivs::MGSFX_RCCars_Engine_4>(azimuth, 0, 0, volume); break;
    case 33: w = NewWrapper<Tivs::MGSFX_RCCars_FireCrkrWick_LP>(azimuth, volume); break;
    case 54: w = NewWrapper<Tivs::MGSFX_PaperAirp_WindEngine>(0); break;
    case 62: w = NewWrapper<Tivs::MGSFX_PaperAirpl_Emitters_LP>(hmRandRange(0, 1), 0, 0, volume); break;
    case 84: w = NewWrapper<Tivs::MGSFX_Darts_Boss_Supermove>(); break;
    case 85: w = NewWrapper<Tivs::MGSFX_Darts_Boss_Death>(0, 0); break;
    case 86: w = NewWrapper<Tivs::MGSFX_Darts_Boss_Death>(1, 0); break;
    default: break;
  }
}

void AuKrentManager::StopSFX(AUDIOKRENTBESFX sfx) {
  if (!mRunning) return;
  if (int(sfx) == 87) {
    if (mPinupCounter > 0) {
      --mPinupCounter;
      if (mPinupCounter < 2) FreeWrapper(mLoops[kLoopPinup0 + mPinupCounter]);
    }
    return;
  }
  const int loop = LoopOf(sfx);
  if (loop >= 0) FreeWrapper(mLoops[loop]);
}

// For value 87 this ends both loops however many starts are open. The counter is reset too, so
// late stops find nothing to undo.
void AuKrentManager::StopAllSFX(AUDIOKRENTBESFX sfx) {
  if (!mRunning) return;
  if (int(sfx) == 87) {
    FreeWrapper(mLoops[kLoopPinup0]);
    FreeWrapper(mLoops[kLoopPinup1]);
    mPinupCounter = 0;
    return;
  }
  StopSFX(sfx);
}

// The meaning of a, b and c depends on the loop: engines take azimuth, speed and distance, while
// value 62 takes azimuth and distance. An argument of -1 leaves that member as it was.
void AuKrentManager::UpdateSFX(AUDIOKRENTBESFX sfx, int a, int b, int c) {
  if (!mRunning) return;
  const int v = sfx;
  const int loop = LoopOf(sfx);
  if (loop < 0 || v == 84 || v == 85 || v == 86 || v == 87) return;
  Tivs::KrentWrapper* w = mLoops[loop];
  if (w == nullptr) return;
  if (v == 6 || v == 33) {
    if (a != -1) w->SetAzimuth(a);
  } else if (v >= 25 && v <= 28) {
    if (a != -1) w->SetAzimuth(a);
    if (b != -1) w->SetSpeed(b);
    if (c != -1) w->SetDistance(c);
  } else if (v == 54) {
    // While a gust runs, its value replaces the caller's height.
    if (a != -1) w->SetHeight(mWindTimer > 0 ? mWindValue : a);
  } else if (v == 62) {
    if (a != -1) w->SetAzimuth(a);
    if (b != -1) w->SetDistance(b);
  }
  // The setters above are followed by one send, so the changes go out together.
  w->SendMembers();
}

// Tells whether an instance is held, which lasts from StartSFX until the matching stop.
bool AuKrentManager::IsSFXActive(AUDIOKRENTBESFX sfx) const {
  if (!mRunning) return false;
  if (int(sfx) == 87) return mLoops[kLoopPinup0] != nullptr || mLoops[kLoopPinup1] != nullptr;
  const int loop = LoopOf(sfx);
  return loop >= 0 && mLoops[loop] != nullptr;
}
