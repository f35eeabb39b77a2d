/*
 * Ties a character's animation state to one sound and holds that sound until the animation moves
 * on. Play looks the state up in a constant table, frees what the matching slot held and puts a
 * new wrapper there. Update then compares the remembered state with the present one and stops the
 * sound when they no longer belong together. The slots and mLastState are the shared state: a
 * non-null slot is what counts as playing, and Stop clears both.
 */
#include "world/AuCharacterSoundObject.h"

#include <new>

#include "audio/engine/krentclasses.h"
#include "audio/game/Audio.h"
#include "audio/game/AuHelpers.h"
#include "engine/animstate/animationstate.h"
#include "world/WorldManager.h"
#include "world/character.h"

namespace {

using S = AnimationStateGraph;

// How an animation's sound is placed.
enum Placing : int { kGiven, kUnplaced, kFromCamera, kAhead };

// One row per animation state: the slot to fill, and the variant number passed to that slot's
// wrapper for a male or a female kid.
struct AnimSound {
  int state;
  int slot;
  int male, female;
  Placing placing;
};

// Find takes the first match, so a second row for the same state would never be reached. Variant
// numbers count within their slot's own wrapper class: ANIM_TB_WINNER plays kGeneric 1 or 5, while
// ANIM_TB_HERO_WINNER plays kHero 0 or 1. Equal numbers mean gender makes no difference.
constexpr AnimSound kAnimSounds[] = {
    {S::ANIM_AI_SPIN, AuCharacterSoundObject::kPoi, 1, 2, kGiven},
    {S::ANIM_AI_STORYTELLER, AuCharacterSoundObject::kPoi, 10, 11, kGiven},
    {S::ANIM_AI_SPITBALL, AuCharacterSoundObject::kPoi, 0, 0, kGiven},
    {S::ANIM_AI_POINTANDLAUGH, AuCharacterSoundObject::kPoi, 3, 4, kGiven},
    {S::ANIM_AI_SMELLANDSNEEZE, AuCharacterSoundObject::kPoi, 5, 6, kGiven},
    {S::ANIM_AI_SCRAPESHOE, AuCharacterSoundObject::kPoi, 7, 8, kGiven},
    {S::ANIM_AI_PICKME01, AuCharacterSoundObject::kPickMe, 2, 3, kUnplaced},
    {S::ANIM_AI_PICKME02, AuCharacterSoundObject::kPickMe, 0, 1, kUnplaced},
    {S::ANIM_AI_PICKME03, AuCharacterSoundObject::kPickMe, 4, 5, kUnplaced},
    {S::ANIM_AI_PICKME04, AuCharacterSoundObject::kPickMe, 6, 7, kUnplaced},
    {S::ANIM_TB_HIGHHITPOWERSTART, AuCharacterSoundObject::kWindup, 1, 0, kFromCamera},
    {S::ANIM_TB_HIGHHITPOWERSTART_MIRROR, AuCharacterSoundObject::kWindup, 1, 0, kFromCamera},
    {S::ANIM_TB_WINNER, AuCharacterSoundObject::kGeneric, 1, 5, kAhead},
    {S::ANIM_TB_HERO_WINNER, AuCharacterSoundObject::kHero, 0, 1, kAhead},
    {S::ANIM_TB_BOSS_IDLE, AuCharacterSoundObject::kIdle, 1, 2, kGiven},
    {S::ANIM_DB_WINNER, AuCharacterSoundObject::kHero, 3, 2, kAhead},
    {S::ANIM_DB_BOSS_IDLE, AuCharacterSoundObject::kIdle, 0, 0, kGiven},
    {S::ANIM_SC_CELEBGOAL, AuCharacterSoundObject::kGeneric, 0, 4, kAhead},
    {S::ANIM_SC_CELEBWIN1, AuCharacterSoundObject::kHero, 7, 6, kAhead},
    {S::ANIM_SC_CELEBWIN2, AuCharacterSoundObject::kHero, 5, 4, kAhead},
    {S::ANIM_SC_BOSS_IDLE, AuCharacterSoundObject::kIdle, 7, 8, kGiven},
    {S::ANIM_DS_BOSSWORLDIDLE, AuCharacterSoundObject::kIdle, 5, 6, kGiven},
    {S::ANIM_WB_WIN, AuCharacterSoundObject::kHero, 12, 11, kAhead},
    {S::ANIM_WB_BOSS_WIN, AuCharacterSoundObject::kHero, 9, 8, kAhead},
    {S::ANIM_WB_BOSS_IDLE, AuCharacterSoundObject::kIdle, 9, 9, kGiven},
    {S::ANIM_PA_BOSS_IDLE, AuCharacterSoundObject::kIdle, 3, 4, kGiven},
    {S::ANIM_CELEB_GENERIC1, AuCharacterSoundObject::kGeneric, 0, 4, kAhead},
    {S::ANIM_CELEB_GENERIC2, AuCharacterSoundObject::kGeneric, 1, 5, kAhead},
    {S::ANIM_CELEB_GENERIC3, AuCharacterSoundObject::kGeneric, 3, 7, kAhead},
    {S::ANIM_CELEB_GENERIC4, AuCharacterSoundObject::kGeneric, 2, 6, kAhead},
    {S::ANIM_CELEB_ALICIA, AuCharacterSoundObject::kSignature, 4, 4, kAhead},
    {S::ANIM_CELEB_JAZZ, AuCharacterSoundObject::kSignature, 7, 7, kAhead},
    {S::ANIM_CELEB_JOSUN, AuCharacterSoundObject::kSignature, 1, 1, kAhead},
    {S::ANIM_CELEB_KALIA, AuCharacterSoundObject::kSignature, 6, 6, kAhead},
    {S::ANIM_CELEB_KEN, AuCharacterSoundObject::kSignature, 3, 3, kAhead},
    {S::ANIM_CELEB_NERDY, AuCharacterSoundObject::kSignature, 5, 5, kAhead},
    {S::ANIM_CELEB_SKATER, AuCharacterSoundObject::kSignature, 0, 0, kAhead},
    {S::ANIM_CELEB_TIMOTHY, AuCharacterSoundObject::kSignature, 2, 2, kAhead},
    {S::ANIM_CELEB_STICKERKID, AuCharacterSoundObject::kHero, 10, 10, kAhead},
    {S::ANIM_SK_IDLE, AuCharacterSoundObject::kIdle, 10, 10, kGiven},
    {S::ANIM_SK_BAG_REACH, AuCharacterSoundObject::kStickerBook, 0, 0, kUnplaced},
};

// The loud signature celebrations the music ducks under.
constexpr int kDuckingStates[] = {S::ANIM_CELEB_JAZZ, S::ANIM_CELEB_JOSUN, S::ANIM_CELEB_KALIA, S::ANIM_CELEB_SKATER,
                                  S::ANIM_CELEB_TIMOTHY};

// Null means the state has no sound, which Play takes as nothing to do.
const AnimSound* Find(int state) {
  for (const AnimSound& s : kAnimSounds)
    if (s.state == state) return &s;
  return nullptr;
}

template <typename W, typename... A>
Tivs::KrentWrapper* NewWrapper(A... arguments) {
  // The wrapper is built in place in memory from the audio system's allocator. A failed allocation
  // gives null, so the slot stays empty and reads as not playing.
  void* block = Tivs::System::Alloc(sizeof(W));
  return block != nullptr ? new (block) W(arguments...) : nullptr;
}

// The slot decides which arguments are used: kPoi and kIdle take a distance, celebrations and
// wind-ups only an azimuth, kPickMe just the variant and kStickerBook nothing. That is why a row's
// placing has to suit its slot.
Tivs::KrentWrapper* Start(int slot, int v, int azimuth, int distance) {
  switch (slot) {
    case AuCharacterSoundObject::kPoi: return NewWrapper<Tivs::WSFX_POIs_OO>(v, azimuth, distance);
    case AuCharacterSoundObject::kIdle: return NewWrapper<Tivs::WSFX_Boss_Idles_OO>(v, azimuth, distance);
    case AuCharacterSoundObject::kStickerBook: return NewWrapper<Tivs::WSFX_StickerBook_Open>();
    case AuCharacterSoundObject::kPickMe: return NewWrapper<Tivs::FESFX_PreSelection_Anims_LP>(v);
    case AuCharacterSoundObject::kGeneric: return NewWrapper<Tivs::MGSFX_GENERIC_Celebrations>(v, azimuth);
    case AuCharacterSoundObject::kHero: return NewWrapper<Tivs::MGSFX_HERO_Celebrations>(v, azimuth);
    case AuCharacterSoundObject::kSignature: return NewWrapper<Tivs::MGSFX_SIGNATURE_Celebrations>(v, azimuth);
    case AuCharacterSoundObject::kWindup: return NewWrapper<Tivs::MGSFX_TB_Windups>(v, azimuth);
    default: return nullptr;
  }
}

bool IsWindup(int state) { return state == S::ANIM_TB_HIGHHITPOWERSTART || state == S::ANIM_TB_HIGHHITPOWERSTART_MIRROR; }

}  // namespace

AuCharacterSoundObject::AuCharacterSoundObject(Character* character, float radius)
    : AuSoundObject(AUDIOSOUNDOBJECT_CHARACTER, hmVector3(0, 0, 0), radius), mCharacter(character) {}

AuCharacterSoundObject::~AuCharacterSoundObject() {
  // In a destructor this runs this class's own Stop, even if a derived class overrides it.
  Stop();
  mCharacter = nullptr;
}

int AuCharacterSoundObject::CurrentState() const {
  return mCharacter != nullptr && mCharacter->mAnimation != nullptr ? int(mCharacter->mAnimation->GetCurrentState())
                                                                     : 0;
}

// Follows the character as it moves; the stored position, set to the origin at construction,
// serves only when there is no character.
const hmVector3& AuCharacterSoundObject::GetPosition() const {
  return mCharacter != nullptr ? mCharacter->GetPosition() : mPosition;
}

void AuCharacterSoundObject::Play(int azimuth, int distance) {
  const int state = CurrentState();
  const AnimSound* s = Find(state);
  if (s == nullptr) return;
  // Without a character the male variant is used.
  const bool female = mCharacter != nullptr && mCharacter->mState.mGender == 1;
  int a = azimuth, d = distance;
  // The azimuth passed in is replaced for these two placings. kUnplaced needs no branch, because
  // the wrappers of its slots take no azimuth.
  if (s->placing == kFromCamera) a = Audio::GetAzimuth(GetPosition());
  if (s->placing == kAhead) a = 0;
  // Frees the slot being refilled, so a repeated event restarts the sound instead of stacking a
  // second one. Other slots keep theirs until Stop.
  AuSound::FreeWrapper(mSlots[s->slot]);
  mSlots[s->slot] = Start(s->slot, female ? s->female : s->male, a, d);
  mLastState = state;
}

void AuCharacterSoundObject::Play() {
  const Character* player = gWorld != nullptr ? gWorld->GetPlayerCharacter(0) : nullptr;
  const bool minigame = gWorld != nullptr && (gWorld->mMinigameRunning || gWorld->mMinigamePending);
  if (minigame || player == nullptr) {
    Play(0, 0);
    return;
  }
  const hmVector3& at = player->GetPosition();
  const float d = hmDistanceXZ(at, GetPosition());
  // Distance is a percentage of the radius: with a radius of 6, a kid 3 units from the player
  // gives 50, and one at the edge gives 100.
  Play(AuHelpers::GetAzimuth(at, player->mState.mFacingDirection, GetPosition()), int(100.0f * d / mRadius));
}

void AuCharacterSoundObject::Update(int azimuth, int distance) {
  if (!IsPlaying()) return;
  const int now = CurrentState();
  if (IsWindup(mLastState)) {
    // The wind-up carries on through its idle, mirrored or not.
    if (!IsWindup(now) && now != S::ANIM_TB_HIGHHITPOWERIDLE && now != S::ANIM_TB_HIGHHITPOWERIDLE_MIRROR) Stop();
  } else if (now != mLastState) {
    Stop();
  }
  // After a Stop these slots are empty and the loop does nothing. Otherwise they hold the two
  // kinds of wrapper that were built with a distance, so they are the ones that follow the
  // listener; SendMembers comes last, once both values are set.
  for (Tivs::KrentWrapper* w : {mSlots[kPoi], mSlots[kIdle]}) {
    if (w == nullptr) continue;
    w->SetAzimuth(azimuth);
    w->SetDistance(distance);
    w->SendMembers();
  }
}

void AuCharacterSoundObject::Stop() {
  // Hands over the slots themselves, not copies, because IsPlaying judges by the slot pointers.
  for (Tivs::KrentWrapper*& w : mSlots) AuSound::FreeWrapper(w);
  mLastState = 0;
}

// Tells whether a wrapper is held, not whether its sound has run out: a short sound still counts
// until Stop.
bool AuCharacterSoundObject::IsPlaying() {
  for (Tivs::KrentWrapper* w : mSlots)
    if (w != nullptr) return true;
  return false;
}

// Judged by the state last played, not the present one, so the ducking lasts until Stop or the
// next Play changes it.
bool AuCharacterSoundObject::CurrentAnimNeedsDucking() const {
  for (int s : kDuckingStates)
    if (s == mLastState) return true;
  return false;
}
