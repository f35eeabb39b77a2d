/*
 * Gives the game one entry point to its audio: it starts the sound engine, owns the order in which
 * the managers start and stop, and passes calls on to them. mRunning gates that forwarding, so
 * calls made before a successful Initialize or after shutdown are dropped. The world setters only
 * store into mWorld and work at any time. The game's own pause is recorded in mPauseMode, and the
 * system pause is laid over it without changing it.
 */
#include "audio/game/Audio.h"

#include "audio/engine/krentclasses.h"
#include "audio/engine/krentloader.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/sndopts.h"
#include "audio/engine/sndrmt.h"
#include "audio/engine/sndsystem.h"
#include "audio/engine/unpack/unpackvornlayer3.h"
#include "audio/game/AuEnvironmentManager.h"
#include "audio/game/AuHelpers.h"
#include "audio/game/AuKrentManager.h"
#include "audio/game/AuMusicManager.h"
#include "audio/game/AuWiimoteManager.h"
#include "core/requirementchecks.h"
#include "foundation/base/MemMgr.h"
#include "foundation/math/mat4math.h"
#include "foundation/system/systask.h"
#include "sdk/os/os.h"
#include "sdk/sc/sc.h"

namespace {

// Does nothing with the message and simply returns to the engine.
void SNDAbortHandler(const char*) {}

// The engine configured as the game runs it; the service task goes on the
// periodic task list so streams, fades and speech advance every frame.
void ConfigureEngine() {
  using namespace Snd;
  System::VectorToHalx5();
  System::VectorToTivsMutex();
  // The limits and output settings from here on are made before System::Init, which Initialize
  // calls after this function.
  System::SetMaxBanks(16);
  System::SetVoices(kDevice0, 32);
  System::SetVoices(kDevice2, 48);
  System::SetOutputSampleRate(kDevice0, 32000);
  System::SetResampleQuality(kDevice0, 1.0f);
  System::SetStealEqualPriorityVoices(false);
  System::SetAbortHandler(&SNDAbortHandler);
  Memory::SetHeapThreshold(kDevice0, 0.95f);
  GlobalFxProcessor::SetMaxBuses(4);  // one per controller speaker
  // The output follows the console's sound setting; a value other than 0 to 2 leaves the engine's
  // own mode in place.
  switch (SCGetSoundMode()) {
    case 0: System::SetOutputMode(kOutputMono); break;
    case 1: System::SetOutputMode(kOutputStereo); break;
    case 2: System::SetOutputMode(kOutputSurround); break;
    default: break;
  }
  SNDSYS_linkvornlayer3();
}

// Undoes the lower layers once the sound engine is stopped or has failed to start. The allocator
// goes last because the Tivs system was set up to allocate through it. The pointer is taken by
// reference so the caller's copy becomes null.
void ReleaseEngine(void*& heap) {
  MemMgr::Free(heap);
  heap = nullptr;
  Tivs::System::Restore();
  AuAllocator::Destroy();
}

}  // namespace

Audio* Audio::mInstance = nullptr;

Audio* Audio::Instance() {
  if (mInstance == nullptr) mInstance = new Audio;
  return mInstance;
}

// Builds from the bottom up: allocator, Tivs system, engine settings, heap, engine, managers. Any
// failure undoes what was set up and leaves mRunning false, so the call can be repeated.
bool Audio::Initialize() {
  if (mRunning) return true;
  Tivs::System::SetAllocator(AuAllocator::Instance());
  Tivs::System::Init();
  ConfigureEngine();
  mHeap = MemMgr::Alloc(kHeapBytes, MemMgr::AUD_POOL, MemMgr::ALLOC_BOTTOM, "Audio::Audio SND heap");
  // The engine has not been started here, so only the Tivs system and the allocator need undoing.
  if (mHeap == nullptr) {
    Tivs::System::Restore();
    AuAllocator::Destroy();
    return false;
  }
  // The engine is not started if it refuses the heap, because the second test is then skipped.
  if (Snd::Memory::SetHeap(Snd::kDevice0, mHeap, kHeapBytes) < 0 || Snd::System::Init(0x90c00) < 0) {
    ReleaseEngine(mHeap);
    return false;
  }
  AuKrentManager::Instance()->Initialize();
  AuEnvironmentManager::Instance()->Initialize();
  AuMusicManager::Instance()->Initialize();
  AuSpeechManager::Instance()->Initialize();
  AuWiimoteManager::Instance()->Initialize();
  // Must precede SetAudioMode, which returns at once while this is false.
  mRunning = true;
  SetAudioMode(mStartMode);
  return true;
}

void Audio::Destroy() {
  if (mRunning) {
    // Sent while the managers still exist, so they can react to the closing mode.
    SetAudioMode(-1);
    AuEnvironmentManager::Instance()->Destroy();
    AuKrentManager::Instance()->Destroy();
    AuMusicManager::Instance()->Destroy();
    AuSpeechManager::Instance()->Destroy();
    AuWiimoteManager::Instance()->Destroy();
    // The managers are gone before the engine stops, and the heap is freed only after the engine
    // that was using it.
    Snd::System::Restore();
    ReleaseEngine(mHeap);
    mRunning = false;
  }
  if (mInstance == this) mInstance = nullptr;
  // The object must have come from new, and the caller's pointer is dead after this call. A later
  // Instance() makes a fresh one.
  delete this;
}

void Audio::Update(int ms) {
  if (!mRunning) return;
  AuKrentManager::Instance()->Update(ms);
  AuEnvironmentManager::Instance()->Update(ms);
  AuMusicManager::Instance()->Update(ms);
  AuSpeechManager::Instance()->Update(ms);
  AuWiimoteManager::Instance()->Update(ms);
  // A controller that reconnects gets its speaker output switched on again.
  for (int channel = 0; channel < 4; ++channel) {
    // Only a change counts: going from disconnected to connected switches the speaker on, the
    // reverse is just remembered, and a steady state costs nothing more.
    const bool connected = RequirementChecks::Get().IsCoreControllerConnected(channel);
    if (connected == mConnected[channel]) continue;
    mConnected[channel] = connected;
    if (connected && mRunning) AuWiimoteManager::Instance()->ReinitController(channel);
  }
}

// Accepts -1, 0 and 1. Asking for the current mode does nothing, so the managers hear each change
// once.
void Audio::SetAudioMode(AUDIOMODE mode) {
  if (!mRunning || mode < -1 || mode > 1 || mode == mMode) return;
  // Entering mode 0 ends a game pause first, so the managers resume before they are told the new
  // mode.
  if (mode == 0 && mPauseMode != PAUSE_NONE) UnPause();
  AuKrentManager::Instance()->SetAudioMode(mode);
  AuEnvironmentManager::Instance()->SetAudioMode(mode);
  AuMusicManager::Instance()->SetAudioMode(mode);
  AuSpeechManager::Instance()->SetAudioMode(mode);
  AuWiimoteManager::Instance()->SetAudioMode(mode);
  mMode = mode;
}

// Both managers get every set; the controller manager ignores those for which it has no bank.
void Audio::LoadData(AUDIODATA set) {
  if (!mRunning) return;
  AuKrentManager::Instance()->LoadData(set);
  AuWiimoteManager::Instance()->LoadData(set);
}
void Audio::UnloadData(AUDIODATA set) {
  if (!mRunning) return;
  AuKrentManager::Instance()->UnloadData(set);
  AuWiimoteManager::Instance()->UnloadData(set);
}
void Audio::ResetMinigame() {
  if (mRunning) AuKrentManager::Instance()->ResetMinigame();
}

// This and the forwarders below test mRunning before calling Instance(), which could otherwise
// create a manager with no engine beneath it.
void Audio::PlaySFX(AUDIOKRENTFEHUDSFX sfx, int azimuth, int volume) {
  if (mRunning) AuKrentManager::Instance()->PlaySFX(sfx, azimuth, volume);
}
void Audio::PlaySFX(const char* name) {
  if (mRunning) AuKrentManager::Instance()->PlaySFX(name);
}
void Audio::PlaySFX(AUDIOKRENTBESFX sfx, int azimuth, int volume) {
  if (mRunning) AuKrentManager::Instance()->PlaySFX(sfx, azimuth, volume);
}
void Audio::StartSFX(AUDIOKRENTBESFX sfx, int azimuth, int volume) {
  if (mRunning) AuKrentManager::Instance()->StartSFX(sfx, azimuth, volume);
}
void Audio::StopSFX(AUDIOKRENTBESFX sfx) {
  if (mRunning) AuKrentManager::Instance()->StopSFX(sfx);
}
void Audio::StopAllSFX(AUDIOKRENTBESFX sfx) {
  if (mRunning) AuKrentManager::Instance()->StopAllSFX(sfx);
}
void Audio::UpdateSFX(AUDIOKRENTBESFX sfx, int a, int b, int c) {
  if (mRunning) AuKrentManager::Instance()->UpdateSFX(sfx, a, b, c);
}
// Queries answer false while the audio is not running.
bool Audio::IsSFXActive(AUDIOKRENTBESFX sfx) { return mRunning && AuKrentManager::Instance()->IsSFXActive(sfx); }
void Audio::SetGlobal(AUDIOKRENTGLOBALTYPES type, int value) {
  if (mRunning) AuKrentManager::Instance()->SetGlobal(type, value);
}

void Audio::PlaySFX(int controller, AUDIOWIIMOTESFX sfx, int pitch) {
  // The voice number or error code is dropped here, so the game can end a controller sound only if
  // it was begun with StartSFX.
  if (mRunning) AuWiimoteManager::Instance()->PlaySFX(controller, sfx, pitch);
}
void Audio::StartSFX(int controller, AUDIOWIIMOTESFX sfx, int pitch) {
  if (mRunning) AuWiimoteManager::Instance()->StartSFX(controller, sfx, pitch);
}
void Audio::StopSFX(int controller, AUDIOWIIMOTESFX sfx) {
  if (mRunning) AuWiimoteManager::Instance()->StopSFX(controller, sfx);
}
void Audio::StopSFX(AUDIOWIIMOTESFX sfx) {
  if (mRunning) AuWiimoteManager::Instance()->StopSFX(sfx);
}
bool Audio::IsLoopPlaying(int controller, AUDIOWIIMOTESFX sfx) {
  return mRunning && AuWiimoteManager::Instance()->IsLoopPlaying(controller, sfx);
}

void Audio::EnableMusic() {
  if (mRunning) AuMusicManager::Instance()->Enable();
}
void Audio::DisableMusic() {
  if (mRunning) AuMusicManager::Instance()->Disable();
}
bool Audio::IsMusicEnabled() { return mRunning && AuMusicManager::Instance()->IsEnabled(); }
void Audio::PlayMusic(AUDIOMUSICTYPES track) {
  if (mRunning) AuMusicManager::Instance()->Play(track);
}
void Audio::StopMusic() {
  if (mRunning) AuMusicManager::Instance()->Stop();
}
void Audio::DuckMusic(float level) {
  if (mRunning) AuMusicManager::Instance()->Duck(level);
}
void Audio::UnduckMusic() {
  if (mRunning) AuMusicManager::Instance()->Unduck();
}

void Audio::EnterArea() {
  if (mRunning) AuEnvironmentManager::Instance()->EnterArea();
}
void Audio::LeaveArea() {
  if (mRunning) AuEnvironmentManager::Instance()->LeaveArea();
}
void Audio::StartAmbience() {
  if (mRunning) AuEnvironmentManager::Instance()->StartAmbience();
}
void Audio::StopAmbience() {
  if (mRunning) AuEnvironmentManager::Instance()->StopAmbience();
}
// Returns null while the audio is not running, so callers have to allow for it.
AuPlaceableSoundObject* Audio::CreatePlaceableSoundObject(AUDIOSOUNDOBJECTTYPE kind, const hmVector3& position,
                                                          float radius) {
  return mRunning ? AuEnvironmentManager::Instance()->CreatePlaceableSoundObject(kind, position, radius) : nullptr;
}
void Audio::DeletePlaceableSoundObject(AuPlaceableSoundObject* object) {
  if (mRunning) AuEnvironmentManager::Instance()->DeletePlaceableSoundObject(object);
}
bool Audio::DeleteSoundObject(AuSoundObject* object) {
  return mRunning && AuEnvironmentManager::Instance()->DeleteObject(object);
}

void Audio::PlaySpeech(AUDIOSPEECHGENDERTYPE gender, AUDIOSPEECHPERSONALITYTYPE personality,
                       AUDIOSPEECHEVENTTYPE event) {
  if (mRunning) AuSpeechManager::Instance()->Play(gender, personality, event);
}

// Records the mode so that UnPause can tell whether the music was stopped too. The environment and
// speech managers are not told about a pause.
void Audio::Pause(PAUSEMODE mode) {
  if (!mRunning) return;
  mPauseMode = mode;
  if (mode != PAUSE_KEEP_MUSIC) AuMusicManager::Instance()->Pause();
  AuKrentManager::Instance()->Pause();
  AuWiimoteManager::Instance()->Pause();
}

// Reverses the last recorded Pause: after PAUSE_KEEP_MUSIC the music is left alone, because it
// never stopped. With no pause recorded it does nothing, so an extra call is harmless.
void Audio::UnPause() {
  if (!mRunning || mPauseMode == PAUSE_NONE) return;
  if (mPauseMode != PAUSE_KEEP_MUSIC) AuMusicManager::Instance()->UnPause();
  AuKrentManager::Instance()->UnPause();
  AuWiimoteManager::Instance()->UnPause();
  mPauseMode = PAUSE_NONE;
}

// Lets the engine service task apply the change before the menu takes over.
void Audio::SettleSystemPause() {
  for (int i = 0; i < 10; ++i) {
    // The time base runs at a quarter of the bus clock, so dividing by 4000 gives ticks per
    // millisecond: 60750 at 243 MHz. Each round sleeps 5 ms and then runs the tasks by hand, about
    // 50 ms over ten rounds.
    OSSleepTicks(OSTime(OS_BUS_CLOCK / 4000) * 5);
    SYNCTASK_run(0);
  }
}

// Pauses only what the game's own pause left running. Under PAUSE_KEEP_MUSIC that is the music
// alone; under PAUSE_ALL it is nothing. mPauseMode stays untouched, since SystemUnPause repeats
// the same tests to find what to resume.
void Audio::SystemPause() {
  if (!mRunning) return;
  if (mPauseMode != PAUSE_ALL) AuMusicManager::Instance()->Pause();
  if (mPauseMode == PAUSE_NONE) {
    AuKrentManager::Instance()->Pause();
    AuWiimoteManager::Instance()->Pause();
  }
  SettleSystemPause();
}

// Mirrors SystemPause, so mPauseMode must not change between the two. If the game was paused with
// its music kept, only the music resumes and the effects stay paused until UnPause.
void Audio::SystemUnPause() {
  if (!mRunning) return;
  if (mPauseMode != PAUSE_ALL) AuMusicManager::Instance()->UnPause();
  if (mPauseMode == PAUSE_NONE) {
    AuKrentManager::Instance()->UnPause();
    AuWiimoteManager::Instance()->UnPause();
  }
  SettleSystemPause();
}

// Stores copies and raises the flag that makes them valid; GetAzimuth uses the listener only while
// that flag is set.
void Audio::SetListener(const hmVector3& position, const hmVector3& forward) {
  mWorld.listener = true;
  mWorld.listenerPosition = position;
  mWorld.listenerForward = forward;
}
// Only the flag is dropped. The old vectors remain, so readers must test the flag first.
void Audio::ClearListener() { mWorld.listener = false; }
void Audio::SetPlayer(const hmVector3& position, const hmVector3& facing) {
  mWorld.player = true;
  mWorld.playerPosition = position;
  mWorld.playerFacing = facing;
}
void Audio::ClearPlayer() { mWorld.player = false; }
void Audio::SetArea(int abstractArea, int physicalArea) {
  mWorld.world = true;
  mWorld.areaAbstract = abstractArea;
  mWorld.areaPhysical = physicalArea;
}
// Unlike the listener and player, the area numbers are also reset, so a reader that skips the flag
// sees 0.
void Audio::ClearArea() {
  mWorld.world = false;
  mWorld.areaAbstract = mWorld.areaPhysical = 0;
}
void Audio::SetMinigame(bool runningOrPending, bool dodgeball) {
  mWorld.minigame = runningOrPending;
  mWorld.dodgeball = dodgeball;
}
void Audio::SetMicroGames(bool bugHunt, bool dribbling) {
  mWorld.bugHunt = bugHunt;
  mWorld.dribbling = dribbling;
}

// Reads mInstance directly, so that asking for a direction does not create the facade. Without a
// facade or a listener the answer is 0.
int Audio::GetAzimuth(const hmVector3& point) {
  const Audio* audio = mInstance;
  if (audio == nullptr || !audio->mWorld.listener) return 0;
  return AuHelpers::GetAzimuth(audio->mWorld.listenerPosition, audio->mWorld.listenerForward, point);
}

int Audio::GetAzimuth(const hmVector3& listener, const hmVector3& forward, const hmVector3& target) {
  return AuHelpers::GetAzimuth(listener, forward, target);
}

// Spreads the players' sounds by seat. Two players get 0xC000 and 0x4000; with three, player 0
// gets 0 and the others take those two values; with four, players 0 and 2 share 0xC000 while 1 and
// 3 share 0x4000. Any other combination gives 0.
int Audio::GetMPAzimuth(int player, int playerCount) {
  if (playerCount == 2 && player == 0) return 0xC000;
  if (playerCount == 2 && player == 1) return 0x4000;
  if (playerCount == 3 && player == 0) return 0;
  if (playerCount == 3 && player == 1) return 0xC000;
  if (playerCount == 3 && player == 2) return 0x4000;
  if (playerCount == 4 && player >= 0 && player <= 3) return player % 2 == 0 ? 0xC000 : 0x4000;
  return 0;
}

// A percentage-like scale that falls as players are added: 100 for one player, 80 each for two, 70
// for four. With three, player 0 gets 70 and the others 75. The player number is not looked at for
// four, and is checked for two and three, where an unknown one gets 100.
int Audio::GetMPVolumeScale(int player, int playerCount) {
  if (playerCount == 4) return 70;
  if (playerCount == 2 && (player == 0 || player == 1)) return 80;
  if (playerCount == 3 && player == 0) return 70;
  if (playerCount == 3 && (player == 1 || player == 2)) return 75;
  return 100;
}
