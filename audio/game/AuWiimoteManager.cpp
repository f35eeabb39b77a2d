/*
 * Plays samples on the controllers' speakers by sending each voice to the effect bus of one
 * controller. Initialize routes the buses, shares one speaker preset among the processors and
 * loads the common bank; LoadData adds the bank of a minigame. PlaySFX turns a sound number into a
 * bank and patch and forgets the voice, while StartSFX keeps it in mLoops so that StopSFX can end
 * it. Slots and voices use -1 for none.
 */
#include "audio/game/AuWiimoteManager.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndcontrol.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndfx.h"
#include "audio/engine/sndsystem.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/bkFile.h"
#include "foundation/math/mat4math.h"

namespace {

constexpr const char* kBanksFolder = "data/audio/Banks/";
// The controller-speaker bank of each data set; null for none.
const char* const kWiimoteBankFilenames[AUDIODATA_COUNT] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "tetherball.bnk", "rccars.bnk",
    "rccars.bnk", "dodgeball.bnk", "paperairplanes.bnk", "dartshootout.bnk", "footie.bnk", "wallball.bnk",
    "freethrow.bnk", nullptr, "dribbling.bnk"};

// Holds the engine's critical section for the length of a scope, so that an early return cannot
// leave it locked.
struct Critical {
  Critical() { Snd::SNDSYS_entercritical(); }
  ~Critical() { Snd::SNDSYS_leavecritical(); }
};

// The whole file in the audio pool and registered as a sample bank; the slot,
// -1 when the file is missing or the bank refused (the image is then freed).
int AddBank(const char* name, void** image) {
  char path[256];
  std::snprintf(path, sizeof path, "%s%s", kBanksFolder, name);
  int size = 0;
  *image = bkIO::mInstance != nullptr
               ? bkIO::mInstance->LoadFile(path, MemMgr::AUD_POOL, MemMgr::ALLOC_BOTTOM, &size, false)
               : nullptr;
  int slot = -1;
  if (*image != nullptr && Snd::SNDbankadd(&slot, static_cast<const Snd::BANKVER5*>(*image), size_t(size)) >= 0)
    return slot;
  if (*image != nullptr) MemMgr::Free(*image);
  *image = nullptr;
  return -1;
}

// The bank is unregistered before its image is freed, since it was registered from that memory.
// Both values are reset, so a second call does nothing.
void RemoveBank(int* slot, void** image) {
  if (*slot != -1) Snd::SNDbankremove(*slot);
  *slot = -1;
  if (*image != nullptr) MemMgr::Free(*image);
  *image = nullptr;
}

}  // namespace

AuWiimoteManager* AuWiimoteManager::mInstance = nullptr;

AuWiimoteManager* AuWiimoteManager::Instance() {
  if (mInstance == nullptr) mInstance = new AuWiimoteManager;
  return mInstance;
}

AuWiimoteManager::AuWiimoteManager() {
  // The array has no initialiser of its own, and StopSFX would take any other value for a voice to
  // stop.
  for (auto& c : mLoops) std::fill(std::begin(c), std::end(c), -1);
}

bool AuWiimoteManager::Initialize() {
  if (mInitialised) return true;
  mInitialised = true;
  for (int i = 0; i < kControllers; ++i) Snd::GlobalFxProcessor::SetFxBusMapping(i, Snd::sWiiRmtChannel[i]);
  Snd::FxPresetWiiRmtSpeaker::CreateInstance(&mPreset);
  for (int i = 0; i < kControllers; ++i) {
    // A result other than 0 skips the preset for that controller.
    if (Snd::GlobalFxProcessor::CreateInstance(Snd::kDevice0, i, &mProcessors[i]) == 0)
      mProcessors[i]->SetPreset(mPreset);
    if (mPreset != nullptr) mPreset->SpeakerOn(i);
  }
  mGlobalBank = AddBank("global.bnk", &mGlobalImage);
  return true;
}

void AuWiimoteManager::Destroy() {
  if (mInitialised) {
    mInitialised = false;
    for (int i = 0; i < kControllers; ++i) {
      if (mPreset != nullptr) mPreset->SpeakerOff(i);
      // The processors are released before the preset they were given.
      if (mProcessors[i] != nullptr) mProcessors[i]->Release();
      mProcessors[i] = nullptr;
    }
    if (mPreset != nullptr) mPreset->Release();
    mPreset = nullptr;
    RemoveBank(&mGlobalBank, &mGlobalImage);
  }
  if (mInstance == this) mInstance = nullptr;
  delete this;
}

void AuWiimoteManager::LoadData(AUDIODATA set) {
  if (!mInitialised || set < 0 || set >= AUDIODATA_COUNT || kWiimoteBankFilenames[set] == nullptr) return;
  // The slot and image are overwritten, so call UnloadData between two loads. If loading fails the
  // slot becomes -1.
  mMinigameBank = AddBank(kWiimoteBankFilenames[set], &mMinigameImage);
}

// The argument is ignored: whichever minigame bank is loaded goes, and with none loaded nothing
// happens.
void AuWiimoteManager::UnloadData(AUDIODATA) {
  if (mInitialised) RemoveBank(&mMinigameBank, &mMinigameImage);
}

// Each range of sound numbers is rebased to the patches of its own bank. Only 0 to 5 come from the
// global bank; 40 gives patch 3 of the minigame bank.
int AuWiimoteManager::PatchOf(AUDIOWIIMOTESFX sfx, bool* global) {
  const int v = sfx;
  *global = v >= 0 && v <= 5;
  if (v >= 0 && v <= 5) return v;
  if (v >= 6 && v <= 10) return v - 6;
  if (v >= 11 && v <= 21) return v - 11;
  if (v == 22) return hmRandRange(0, 2);
  // These continue after the patches that 22 picks from at random, so 23 gives 3 and 27 gives 7.
  if (v >= 23 && v <= 27) return v - 20;
  if (v >= 28 && v <= 33) return v - 28;
  if (v >= 37 && v <= 43) return v - 37;
  if (v >= 44 && v <= 49) return v - 44;
  if (v >= 50 && v <= 56) return v - 50;
  return 0;  // 34 to 36 as one-shots, 57, 58 and any other
}

int AuWiimoteManager::Play(int bank, int patch, int controller, int pitch) {
  Snd::SNDPLAYOPTS options;
  Snd::SNDplaysetdef(&options);
  options.dryLevel = 0;
  options.volume = uint8_t(std::clamp(int(float(options.volume) * 0.5f * mVolume), 0, 127));
  // Clamped before narrowing to 16 bits, where 70000 would otherwise wrap to 4464.
  options.pitchMultiplier = uint16_t(std::clamp(pitch, 0, 65535));
  // Starting the voice and raising its send share one lock. With the direct level at 0, the voice
  // is silent until SNDfxlevel sends it to the controller's bus.
  Critical c;
  const int voice = Snd::SNDBANK_play(bank, patch, &options);
  Snd::SNDfxlevel(voice, controller, 127);
  return voice;
}

int AuWiimoteManager::PlaySFX(int controller, AUDIOWIIMOTESFX sfx, int pitch) {
  if (!mInitialised) return -14;
  bool global = false;
  const int patch = PatchOf(sfx, &global);
  return Play(global ? mGlobalBank : mMinigameBank, patch, controller, pitch);
}

void AuWiimoteManager::StartSFX(int controller, AUDIOWIIMOTESFX sfx, int pitch) {
  if (!mInitialised || !Valid(controller, sfx)) return;
  // The slot holds one voice, so a loop already running is stopped before its handle is
  // overwritten.
  StopSFX(controller, sfx);
  // Sounds 34 to 36 map to patches 6 to 8 of the minigame bank; the others loop patch 0.
  const int patch = sfx >= 34 && sfx <= 36 ? sfx - 28 : 0;
  mLoops[controller][sfx] = Play(mMinigameBank, patch, controller, pitch);
}

void AuWiimoteManager::StopSFX(int controller, AUDIOWIIMOTESFX sfx) {
  if (!mInitialised || !Valid(controller, sfx) || mLoops[controller][sfx] == -1) return;
  {
    Critical c;
    Snd::SNDstop(mLoops[controller][sfx]);
  }
  mLoops[controller][sfx] = -1;
}

void AuWiimoteManager::StopSFX(AUDIOWIIMOTESFX sfx) {
  for (int c = 0; c < kControllers; ++c) StopSFX(c, sfx);
}

// Answers from the stored handle without asking the engine, so the result changes only through
// StartSFX and StopSFX.
bool AuWiimoteManager::IsLoopPlaying(int controller, AUDIOWIIMOTESFX sfx) const {
  return mInitialised && Valid(controller, sfx) && mLoops[controller][sfx] != -1;
}

void AuWiimoteManager::Pause() {
  if (mInitialised && mPreset != nullptr) mPreset->SpeakerPause();
}
void AuWiimoteManager::UnPause() {
  if (mInitialised && mPreset != nullptr) mPreset->SpeakerUnPause();
}
// Repeats the speaker start that Initialize made for this controller, for use after a
// reconnection.
void AuWiimoteManager::ReinitController(int controller) {
  if (mInitialised && mPreset != nullptr) mPreset->SpeakerOn(controller);
}
