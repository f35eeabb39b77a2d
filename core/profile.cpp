/*
 * Keeps a player's progress in three slot records plus one working copy, and turns it into sticker
 * counts, a completion percentage and a grade. Create builds all of it. Choosing a slot copies its
 * record into the working copy, the queries and updates act on that copy, and ManualSave copies it
 * back before handing the slots to the installed flow. Records from a save file pass IsSound
 * before they enter a slot. Conversations, screens and boss battles are forwarded to the flow,
 * with a do-nothing flow standing in until one is installed.
 */
#include "core/profile.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/attribclass.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "core/ProductCode.h"
#include "core/profileflow.h"
#include "foundation/base/Locale.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/textconv.h"
#include "foundation/system/printstr.h"

CharacterProfile* CharacterProfile::mInstance = nullptr;
bool CharacterProfile::sGauntletAvailable = false;

// Three records of 3320 bytes. The slots go to the save as raw memory, so a change to the record's
// layout changes the save format and stops the build here.
static_assert(CharacterProfile::kSaveBodySize == 9960);

namespace {

using Key = bkIDatabase::Key;

// Collections of the class "abilities" by minigame type.
constexpr const char* kAbilityCollections[CharacterProfile::kNumBossGames] = {
    "mg_dartshootout", "mg_rccars", "mg_tetherball", "mg_dodgeball", "mg_footie", "mg_paperairplanes", "mg_wallball"};
// A new profile adds up the lengths of the "positions" arrays of these collections to learn how
// many marbles are hidden.
constexpr const char* kMarbleCollections[Enums::NUM_AREA_TYPES] = {"school_marbles", "stadium_marbles",
                                                                   "nature_marbles", "fountain_marbles"};
// The sticker store lists at most this many abilities for one minigame.
constexpr int kMaxGameAbilities = 5;

bool ValidType(int t) { return t >= 0 && t < Enums::NUM_MINIGAME_TYPES; }
bool ValidArea(int a) { return a >= 0 && a < Enums::NUM_AREA_TYPES; }

// Copies a UCS-2 text into a record field of n units, cut to n - 1.
void StoreName(be_u16* field, int n, const char16_t* text) {
  // The index runs on from the copy into the zero fill, so a shorter name leaves nothing of the
  // longer one it replaces. With n = 8, "EMPTY" takes five units and three zeros follow. A null
  // text clears the whole field.
  int i = 0;
  if (text)
    for (; i < n - 1 && text[i]; ++i) field[i] = text[i];
  for (; i < n; ++i) field[i] = 0;
}

void LoadName(char16_t* out, const be_u16* field, int n) {
  // Stops after n - 1 units and terminates the output itself, so out needs room for n units but
  // the field need not hold a terminator.
  int i = 0;
  for (; i < n - 1 && field[i] != 0; ++i) out[i] = static_cast<char16_t>(field[i].get());
  out[i] = 0;
}

bool Terminated(const be_u16* field, int n) {
  for (int i = 0; i < n; ++i)
    if (field[i] == 0) return true;
  return false;
}

// A term of the completion formula; a category the database does not define
// has nothing to progress and contributes nothing.
float Ratio(int done, int total) {
  return total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f;
}

// Any non-zero byte counts as one, so the result stays within 0 to n even for flag bytes that
// IsSound does not examine.
int CountFlags(const uint8_t* flags, int n) {
  int c = 0;
  for (int i = 0; i < n; ++i) c += flags[i] != 0;
  return c;
}

// The collection key the bestiary collection's reference "minigame" names, 0
// when absent.
Key NpcMinigameOf(uint64_t npcKey) {
  // The key is copied out before the collection is released, so the result stays usable
  // afterwards.
  bkDBCollection* npc = bkIDatabase::GetCollection("bestiary", npcKey);
  if (npc == nullptr) return 0;
  const Key mg = npc->GetRefCollectionFromArray(bkIDatabase::GetKey("minigame"), 0);
  bkIDatabase::DestroyCollection(npc);
  return mg;
}

// Returns null when the pool has no room, without running the constructor. The memory is not
// cleared here; Create does that once all its allocations have succeeded.
template <typename T> T* NewInPool(const char* tag) {
  void* p = MemMgr::Alloc(sizeof(T), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, tag);
  return p ? new (p) T : nullptr;
}

// The page counts include the stickers that stand for abilities, which is why callers wanting
// plain stickers subtract the ability count.
int StickerCount(const ProfileData& r) {
  int n = 0;
  for (const ProfileStickerPage& page : r.mStickerPages) n += static_cast<int>(page.mCount.get());
  return n;
}

// Records with key 0 are unused and add nothing.
int DaresDone(const ProfileData& r) {
  int n = 0;
  for (const ProfileNPCRecord& npc : r.mNPCs)
    if (npc.mKey != 0) n += static_cast<int>(npc.mDaresDone.get());
  return n;
}

// The nine weights add up to 1, so a record with every ratio at 1 gives 100. For example, 12
// abilities and page counts totalling 36 leave 24 plain stickers: 0.2 * 0.5 + 0.2 * 1 = 0.3, or 30
// percent from those two terms. The dare total is read from the database on each call, while the
// marble and high-five totals come from the record itself, as they stood when the profile was
// started.
float Completion(const ProfileData& r) {
  const int abilities = CountFlags(r.mAbilities, Enums::NUM_ABILITY_TYPES);
  const int stickers = StickerCount(r) - abilities;
  const int areas = CountFlags(r.mAreaVisited, Enums::NUM_AREA_TYPES);
  // The two-dimensional array is contiguous, so it can be counted as one run of 4 * 50 flags.
  const int marbles = CountFlags(&r.mHiddenMarbles[0][0], Enums::NUM_AREA_TYPES * ProfileData::kNumHiddenMarbles);
  const int bugHunts = (r.mBugHuntNatureBeaten != 0) + (r.mBugHuntParkBeaten != 0);
  const int dribbling = CountFlags(r.mDribblingBeaten, Enums::NUM_AREA_TYPES);
  const int freeThrows = CountFlags(r.mFreeThrowBeaten, ProfileData::kNumFreeThrowGames);
  const float sum = 0.2f * Ratio(abilities, 24) + 0.2f * Ratio(stickers, 24) + 0.15f * Ratio(areas, 4) +
                    0.2f * Ratio(DaresDone(r), CharacterProfile::GetTotalNumberDares()) +
                    0.05f * Ratio(marbles, static_cast<int>(r.mNumHiddenMarbles.get())) +
                    0.05f * Ratio(static_cast<int>(r.mHighFivesObtained.get()), static_cast<int>(r.mHighFiveNPCs.get())) +
                    0.05f * Ratio(bugHunts, 2) + 0.05f * Ratio(dribbling, 4) + 0.05f * Ratio(freeThrows, 3);
  return 100.0f * sum;
}

// Builds 0 and 4 grade from 0 to 9, the others from 0 to 100. On the short scale 56 percent gives
// (56 - 1) / 11 = 5, anything under 12 gives 0, and 99.5 still gives 8, because 9 is kept for a
// complete profile. The small addition absorbs rounding in the float sum, which could otherwise
// leave a finished profile just under 100 and a grade short.
int GradeOf(float completion) {
  const bool complete = completion + 0.0001f >= 100.0f;
  if (gnCurrentBuild == 0 || gnCurrentBuild == 4) {
    if (complete) return 9;
    const float c = completion - 1.0f > 0.0f ? completion - 1.0f : 0.0f;
    return static_cast<int>(c / 11.0f);
  }
  return complete ? 100 : static_cast<int>(completion);
}

}  // namespace

// --- the record -------------------------------------------------------------

bool ProfileData::IsSound(const ProfileData& r, const char** why) {
  // Stays null until a test fails. The else chains and the loop conditions stop at that point, so
  // why receives the first failure, or null for a sound record.
  const char* bad = nullptr;
  if (!Terminated(r.mName, kNameLength)) bad = "name";
  else if (r.mCharacterId < -1) bad = "character id";
  else if (r.mMarbles < 0) bad = "marbles";
  else if (r.mHighFivesObtained > static_cast<uint32_t>(kMaxNPCs)) bad = "high fives";
  else if (r.mNumHiddenMarbles > static_cast<uint32_t>(Enums::NUM_AREA_TYPES * kNumHiddenMarbles)) bad = "hidden marbles";
  // Unused records are tested too, because GetPlayerReadyForGauntlet adds up the dares of all
  // records without looking at their keys.
  for (int i = 0; !bad && i < kMaxNPCs; ++i)
    if (r.mNPCs[i].mDaresDone > static_cast<uint32_t>(kMaxDares)) bad = "dares done";
  for (int t = 0; !bad && t < Enums::NUM_MINIGAME_TYPES; ++t) {
    // A page has room for 8 entries, so a larger count would lead a reader past the end of
    // mEntries.
    if (r.mStickerPages[t].mCount > 8u) bad = "sticker count";
    else if (r.mUnlockLevel[t] > static_cast<uint32_t>(kMaxUnlockLevel)) bad = "unlock level";
    else if (!Terminated(r.mHighScoreName[t], kNameLength)) bad = "high-score name";
  }
  if (why) *why = bad;
  return bad == nullptr;
}

// Clears the whole record first, padding included, so any field not set below starts at 0. Name
// and character id have to be copied out before the memset and put back after it.
void CharacterProfile::FillNewProfile(ProfileData& r, bool keepName) {
  be_u16 name[ProfileData::kNameLength];
  std::memcpy(name, r.mName, sizeof name);
  const int32_t character = r.mCharacterId;
  std::memset(&r, 0, sizeof r);
  if (keepName) {
    std::memcpy(r.mName, name, sizeof name);
    r.mCharacterId = character;
  } else {
    char16_t empty[ProfileData::kNameLength];
    Utf8ToUni(empty, "EMPTY", ProfileData::kNameLength);
    StoreName(r.mName, ProfileData::kNameLength, empty);
    r.mCharacterId = -1;
  }
  // These two minigames start fully unlocked; the others keep level 0 from the memset.
  r.mUnlockLevel[Enums::MINIGAME_HURD] = ProfileData::kMaxUnlockLevel;
  r.mUnlockLevel[Enums::MINIGAME_FREETHROW] = ProfileData::kMaxUnlockLevel;

  // NPCs with something to offer get a record, in the database's order.
  if (Attrib::Class* bestiary = bkIDatabase::GetClass("bestiary")) {
    const Key base = bkIDatabase::GetKey("base");
    const Key minigame = bkIDatabase::GetKey("minigame");
    int records = 0;
    uint32_t highFivers = 0;
    bool warned = false;
    for (Key key = bestiary->GetFirstCollection(); key != 0; key = bestiary->GetNextCollection(key)) {
      if (key == base) continue;
      bkDBCollection* npc = bkIDatabase::GetCollection(bestiary, key);
      if (npc == nullptr) continue;
      // A minigame reference that names the base collection counts as having no minigame, so such
      // an NPC needs area conversations to earn a record.
      const bool offers = npc->GetRefCollectionFromArray(minigame, 0) != base || npc->Get("area_conversations");
      if (offers) {
        // When the table is full the walk goes on, because the high-five count below still needs
        // the remaining NPCs. The warning is printed once.
        if (records < ProfileData::kMaxNPCs) {
          r.mNPCs[records++].mKey = key;
        } else if (!warned) {
          warned = true;
          PRINT_string("CharacterProfile: more than %d NPCs to track; the rest get no record\n",
                       ProfileData::kMaxNPCs);
        }
      }
      if (npc->GetBoolFromArray("highfiveable", 0)) ++highFivers;
      bkIDatabase::DestroyCollection(npc);
    }
    r.mHighFiveNPCs = highFivers;
  }

  uint32_t hidden = 0;
  for (const char* name : kMarbleCollections) {
    if (bkDBCollection* c = bkIDatabase::GetCollection("marbles", name)) {
      hidden += static_cast<uint32_t>(c->GetArrayCount("positions"));
      bkIDatabase::DestroyCollection(c);
    }
  }
  // Stored in the record, so Completion measures found marbles against the total known when the
  // profile was started.
  r.mNumHiddenMarbles = hidden;

  if (bkDBCollection* scores = bkIDatabase::GetCollection("high_scores", "scores")) {
    const Locale* strings = Flow().Strings();
    const int n = scores->GetArrayCount("score");
    for (int i = 0; i < n; ++i) {
      Structs::BK_HighScore hs;
      if (!scores->GetBK_HighScore("score", i, hs)) continue;
      // Held as unsigned, so a single comparison rejects values on either side of the valid range
      // before the type is used as an index.
      const uint32_t type = hs.mMinigameType;
      if (type >= static_cast<uint32_t>(Enums::NUM_MINIGAME_TYPES)) continue;
      r.mHighScore[type] = hs.mScore.get();
      const char* textKey = Attrib::LoadedText(hs.mHolderTextKey);
      // Without loaded strings the holder is null and StoreName leaves the name empty, while the
      // score is kept. The default flow has no strings, so a flow must be installed before Create
      // for the first profiles to get holder names.
      const char16_t* holder = strings && textKey ? strings->GetString(textKey) : nullptr;
      StoreName(r.mHighScoreName[type], ProfileData::kNameLength, holder);
    }
    bkIDatabase::DestroyCollection(scores);
  }
}

// --- life and slots ---------------------------------------------------------

bool CharacterProfile::Create() {
  // A second call succeeds and leaves the existing progress untouched.
  if (mInstance) return true;
  void* block = MemMgr::Alloc(sizeof(CharacterProfile), MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "CharacterProfile");
  if (block == nullptr) return false;
  CharacterProfile* p = new (block) CharacterProfile;
  p->mSlots = static_cast<ProfileData*>(
      MemMgr::Alloc(kSaveBodySize, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "Loaded Character Profile"));
  p->mWorking = NewInPool<ProfileData>("Character Profile");
  p->mBackup = NewInPool<ProfileData>("Character Profile");
  // Set before the allocations are checked, because Destroy works on mInstance and has to find the
  // partly built object to free what was obtained.
  mInstance = p;
  if (!p->mSlots || !p->mWorking || !p->mBackup) {
    PRINT_string("CharacterProfile: out of memory for the profiles\n");
    Destroy();
    return false;
  }
  // Pool memory arrives uninitialised, and FillNewProfile reads the old name and id before it
  // clears the record.
  std::memset(p->mSlots, 0, kSaveBodySize);
  std::memset(p->mWorking, 0, sizeof(ProfileData));
  std::memset(p->mBackup, 0, sizeof(ProfileData));
  for (int i = 0; i < kNumSlots; ++i) p->StartNewProfile(i, false);
  // StartNewProfile makes the slot it fills current, so the loop ends with slot 2. Resetting to -1
  // keeps a save made before a slot is chosen from copying the working copy over slot 2.
  p->mCurrentSlot = -1;
  return true;
}

void CharacterProfile::Destroy() {
  CharacterProfile* p = mInstance;
  if (p == nullptr) return;
  mInstance = nullptr;
  // Each buffer is tested because Create also comes here after only some of the allocations
  // succeeded.
  if (p->mSlots) MemMgr::Free(p->mSlots);
  if (p->mWorking) MemMgr::Free(p->mWorking);
  if (p->mBackup) MemMgr::Free(p->mBackup);
  p->~CharacterProfile();
  MemMgr::Free(p);
}

const ProfileData* CharacterProfile::GetSlot(int slot) const {
  return slot >= 0 && slot < kNumSlots ? &mSlots[slot] : nullptr;
}

// Replaces the working copy as a whole, so progress not yet saved is lost. Pointers obtained from
// GetProfile stay valid but now show the new slot's data.
void CharacterProfile::SetProfileSlot(int slot) {
  if (slot < 0 || slot >= kNumSlots) return;
  mCurrentSlot = slot;
  *mWorking = mSlots[slot];
}

// Changes the slot and leaves the working copy alone, even for the current slot; SetProfileSlot
// brings the loaded record into play. An invalid slot number also returns false, but without a
// message to the player.
bool CharacterProfile::LoadProfile(int slot, const ProfileData& record) {
  if (slot < 0 || slot >= kNumSlots) return false;
  const char* why = nullptr;
  if (!ProfileData::IsSound(record, &why)) {
    PRINT_string("CharacterProfile: saved profile %d is damaged (%s); starting it afresh\n", slot, why);
    // The slot is refilled before the flow is told, so the flow finds a usable record there.
    FillNewProfile(mSlots[slot], false);
    Flow().ShowDamagedProfileMessage(slot);
    return false;
  }
  mSlots[slot] = record;
  return true;
}

// The record is built in the working copy and then copied to the slot. With keepName the name and
// character that survive are therefore those of the working copy, not those of the slot, and must
// be set there beforehand.
void CharacterProfile::StartNewProfile(int slot, bool keepName) {
  if (slot < 0 || slot >= kNumSlots) return;
  FillNewProfile(*mWorking, keepName);
  mSlots[slot] = *mWorking;
  mCurrentSlot = slot;
}

// Only the name and the character id change; the other fields stay until StartNewProfile fills the
// slot. Erasing the current slot also reloads the working copy from it, dropping unsaved progress.
void CharacterProfile::EraseProfile(int slot) {
  if (slot < 0 || slot >= kNumSlots) return;
  char16_t empty[ProfileData::kNameLength];
  Utf8ToUni(empty, "EMPTY", ProfileData::kNameLength);
  StoreName(mSlots[slot].mName, ProfileData::kNameLength, empty);
  mSlots[slot].mCharacterId = -1;
  if (slot == mCurrentSlot) *mWorking = mSlots[slot];
}

void CharacterProfile::SetProfileName(const char16_t* name) {
  StoreName(mWorking->mName, ProfileData::kNameLength, name);
}

void CharacterProfile::ManualSave(void (*onDone)(bool), bool confirmOverwrite, bool restoreOnFailure) {
  // Must be set before Save is called, since a flow may report the result through onDone before
  // Save returns, as the default one does.
  mRestoreOnFailure = restoreOnFailure;
  // The slot's old contents go to the backup before the working copy overwrites them. With no
  // current slot, the three slots are saved as they stand.
  if (mCurrentSlot >= 0) {
    *mBackup = mSlots[mCurrentSlot];
    mSlots[mCurrentSlot] = *mWorking;
  }
  // Rebuilds mSummary from the slots, so it has to follow the copy above, or the summary would
  // show the old grade beside the new data.
  GetProfileFileName();
  Flow().Save(mSummary, reinterpret_cast<char*>(mSlots), onDone, confirmOverwrite);
}

// The opposite direction to a save: the slot overwrites the working copy.
void CharacterProfile::RevertSaveFile() {
  if (mCurrentSlot >= 0) *mWorking = mSlots[mCurrentSlot];
}

// Puts back the slot as it was before the save, while the working copy keeps the player's progress
// for another try. The backup holds one slot, so the current slot must not change between
// ManualSave and this call. Clearing the flag makes a repeated call harmless to later changes.
void CharacterProfile::SaveFailed() {
  if (mRestoreOnFailure && mCurrentSlot >= 0) mSlots[mCurrentSlot] = *mBackup;
  mRestoreOnFailure = false;
}

// The grades come straight from the slots, so the working copy (which may
// hold progress not yet saved) is left alone.
const char* CharacterProfile::GetProfileFileName() {
  // Writes character id, name and grade for each slot, separated by commas, such as
  // "2,ABC,5,-1,EMPTY,0,-1,EMPTY,0". The text lives in a member buffer that the next call
  // overwrites.
  int used = 0;
  for (int i = 0; i < kNumSlots; ++i) {
    char16_t name[ProfileData::kNameLength];
    LoadName(name, mSlots[i].mName, ProfileData::kNameLength);
    // At most 7 UCS-2 units of up to 3 bytes each make 21 bytes plus the terminator.
    char utf8[32];
    UniToUtf8(utf8, name, sizeof utf8);
    const int grade = GradeOf(Completion(mSlots[i]));
    const int n = std::snprintf(mSummary + used, sizeof mSummary - used, "%s%d,%s,%d", i ? "," : "",
                                static_cast<int>(mSlots[i].mCharacterId.get()), utf8, grade);
    if (n < 0) break;
    used += n;
    // snprintf returns the length it wanted to write, not what fitted, so used can pass the end of
    // the buffer. Leaving here keeps the next iteration from computing a start and a size outside
    // it.
    if (used >= kSummarySize - 1) break;
  }
  return mSummary;
}

// --- queries ----------------------------------------------------------------

int CharacterProfile::GetTotalStickerCount(bool withAbilities) const {
  // With page counts totalling 30 and 6 abilities owned, the result is 30 with abilities and 24
  // without.
  const int n = StickerCount(*mWorking);
  return withAbilities ? n : n - GetTotalAbilityCount();
}

int CharacterProfile::GetTotalAbilityCount() const {
  return CountFlags(mWorking->mAbilities, Enums::NUM_ABILITY_TYPES);
}

bool CharacterProfile::HasAbility(int type) const {
  return type >= 0 && type < Enums::NUM_ABILITY_TYPES && mWorking->mAbilities[type] != 0;
}

// Each output array may be null; one that is given needs room for five entries. Entries from the
// returned count onwards are left untouched.
int CharacterProfile::GetGameAbilities(int minigameType, int* owned, int* cost, int* sticker) const {
  if (minigameType < 0 || minigameType >= kNumBossGames) return 0;
  bkDBCollection* c = bkIDatabase::GetCollection("abilities", kAbilityCollections[minigameType]);
  if (c == nullptr) return 0;
  int n = c->GetArrayCount("ability");
  if (n > kMaxGameAbilities) n = kMaxGameAbilities;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    Structs::BK_Ability a;
    // An unreadable entry ends the list, and the entries before it are still returned. Using break
    // rather than return lets the collection be released below.
    if (!c->GetBK_AbilityFromArray("ability", i, a)) break;
    if (owned) owned[count] = HasAbility(static_cast<int>(a.mAbilityIndex.get()));
    if (cost) cost[count] = static_cast<int>(a.mMarbleCost.get());
    if (sticker) sticker[count] = static_cast<int>(a.mStickerId.get());
    ++count;
  }
  bkIDatabase::DestroyCollection(c);
  return count;
}

int CharacterProfile::GetTotalDaresComplete() const { return DaresDone(*mWorking); }

// Looks up three dare fields in each minigame collection except base, where -1 means no such dare.
// Without the class the total is 0, and Ratio then lets the dares contribute nothing.
int CharacterProfile::GetTotalNumberDares() {
  Attrib::Class* minigames = bkIDatabase::GetClass("minigames");
  if (minigames == nullptr) return 0;
  const Key base = bkIDatabase::GetKey("base");
  int total = 0;
  for (Key key = minigames->GetFirstCollection(); key != 0; key = minigames->GetNextCollection(key)) {
    if (key == base) continue;
    bkDBCollection* c = bkIDatabase::GetCollection(minigames, key);
    if (c == nullptr) continue;
    for (const char* dare : {"minigame_dare_1", "minigame_dare_2", "minigame_dare_3"})
      total += c->GetInt32FromArray(dare, 0) != -1;
    bkIDatabase::DestroyCollection(c);
  }
  return total;
}

// At three dares per NPC, 21 finished NPCs give 63, so two more dares are needed to reach 65.
bool CharacterProfile::GetPlayerReadyForGauntlet() const {
  int dares = 0;
  for (const ProfileNPCRecord& npc : mWorking->mNPCs) dares += static_cast<int>(npc.mDaresDone.get());
  return dares >= kGauntletDares || sGauntletAvailable;
}

int CharacterProfile::GetTotalHiddenMarblesCollected() const {
  return CountFlags(&mWorking->mHiddenMarbles[0][0], Enums::NUM_AREA_TYPES * ProfileData::kNumHiddenMarbles);
}

// Points into the working copy, so writes take effect at once and reach the slot with the next
// save.
ProfileStickerPage* CharacterProfile::GetStickerBookPage(int minigameType) {
  return ValidType(minigameType) ? &mWorking->mStickerPages[minigameType] : nullptr;
}

bool CharacterProfile::GetAreaVisited(int area) const { return ValidArea(area) && mWorking->mAreaVisited[area]; }

int CharacterProfile::GetNumAreasVisited() const { return CountFlags(mWorking->mAreaVisited, Enums::NUM_AREA_TYPES); }

int CharacterProfile::GetNumBugHuntAreasBeat() const {
  return (mWorking->mBugHuntNatureBeaten != 0) + (mWorking->mBugHuntParkBeaten != 0);
}

int CharacterProfile::GetNumDribblingGamesBeat() const {
  return CountFlags(mWorking->mDribblingBeaten, Enums::NUM_AREA_TYPES);
}

int CharacterProfile::GetNumFreeThrowGamesBeat() const {
  return CountFlags(mWorking->mFreeThrowBeaten, ProfileData::kNumFreeThrowGames);
}

int CharacterProfile::GetNpcIndexByKey(uint64_t key) const {
  // Unused records carry key 0, so a search for 0 would otherwise return a free record as if it
  // belonged to an NPC.
  if (key == 0) return -1;
  for (int i = 0; i < ProfileData::kMaxNPCs; ++i)
    if (mWorking->mNPCs[i].mKey == key) return i;
  return -1;
}

// A caller that asks about an NPC without a record gets a blank record of its
// own to read and write, so no other NPC's progress changes.
ProfileNPCRecord* CharacterProfile::GetSavedNPCState(uint64_t key) {
  const int i = GetNpcIndexByKey(key);
  if (i >= 0) return &mWorking->mNPCs[i];
  // One blank record serves all such requests and is cleared on each, so a pointer from an earlier
  // call loses its contents at the next. What is written to it is not saved.
  static ProfileNPCRecord scratch;
  std::memset(&scratch, 0, sizeof scratch);
  return &scratch;
}

float CharacterProfile::GetCompletion() const { return Completion(*mWorking); }

int CharacterProfile::GetGrade() const { return GradeOf(Completion(*mWorking)); }

// --- updates ----------------------------------------------------------------

void CharacterProfile::AddMarbles(int n) { mWorking->mMarbles = mWorking->mMarbles + n; }

void CharacterProfile::RemoveMarbles(int n) {
  // The floor at 0 matters beyond the display: removing 15 from 10 would store -5, and IsSound
  // would then reject the whole record on loading.
  const int left = mWorking->mMarbles - n;
  mWorking->mMarbles = left > 0 ? left : 0;
}

// Sets the flag and leaves the marble balance alone; AddMarbles is a separate step. Marking the
// same marble twice still counts once.
void CharacterProfile::MarkMarbleAsPickedUp(int area, int i) {
  if (ValidArea(area) && i >= 0 && i < ProfileData::kNumHiddenMarbles) mWorking->mHiddenMarbles[area][i] = 1;
}

void CharacterProfile::SetAreaVisited(int area, bool flag) {
  if (ValidArea(area)) mWorking->mAreaVisited[area] = flag;
}

// Stores the score without comparing it with the old one, so the caller decides whether it is a
// record. A null name leaves the holder empty.
void CharacterProfile::SetHighScore(int minigameType, unsigned score, const char16_t* name) {
  if (!ValidType(minigameType)) return;
  mWorking->mHighScore[minigameType] = score;
  StoreName(mWorking->mHighScoreName[minigameType], ProfileData::kNameLength, name);
  mWorking->mNewHighScore[minigameType] = 1;
}

void CharacterProfile::SetFreeThrowHighScore(int i, unsigned score) {
  if (i >= 0 && i < ProfileData::kNumFreeThrowGames) mWorking->mFreeThrowHighScore[i] = score;
}

void CharacterProfile::SetFreeThrowGameBeat(int i, bool flag) {
  if (i >= 0 && i < ProfileData::kNumFreeThrowGames) mWorking->mFreeThrowBeaten[i] = flag;
}

void CharacterProfile::SetDribblingGameBeat(int area, bool flag) {
  if (ValidArea(area)) mWorking->mDribblingBeaten[area] = flag;
}

void CharacterProfile::SetViewedAccessibilityDialog(int type, bool flag) {
  if (type >= 0 && type < Enums::NUM_ACCESSIBILITY_POPUP_TYPES) mWorking->mViewedPopup[type] = flag;
}

bool CharacterProfile::MarkHighFiveObtained(int npcIndex) {
  if (npcIndex < 0 || npcIndex >= ProfileData::kMaxNPCs) return false;
  ProfileNPCRecord& npc = mWorking->mNPCs[npcIndex];
  // A repeated high five returns false and is not counted, so the total cannot outgrow the 100
  // records, the limit IsSound accepts.
  if (npc.mHighFive) return false;
  npc.mHighFive = 1;
  mWorking->mHighFivesObtained = mWorking->mHighFivesObtained + 1;
  return true;
}

void CharacterProfile::UnlockAllGames() {
  for (be_u32& level : mWorking->mUnlockLevel) level = ProfileData::kMaxUnlockLevel;
}

void CharacterProfile::UnlockAllAbilities() { std::memset(mWorking->mAbilities, 1, sizeof mWorking->mAbilities); }

void CharacterProfile::LockAllAbilities() { std::memset(mWorking->mAbilities, 0, sizeof mWorking->mAbilities); }

// Marks all recorded NPCs as met and won with three dares done, except those whose minigame is
// mg_tetherball_easy, who get two. That leaves a final dare open to play.
void CharacterProfile::WinAllGamesExceptFor1() {
  UnlockAllGames();
  const Key easy = bkIDatabase::GetKey("mg_tetherball_easy");
  for (ProfileNPCRecord& npc : mWorking->mNPCs) {
    if (npc.mKey == 0) continue;
    npc.mMet = 1;
    npc.mWon = 1;
    npc.mDaresDone = NpcMinigameOf(npc.mKey) == easy ? 2 : 3;
  }
}


// --- the game flow ------------------------------------------------------------

namespace {

// With no flow installed the profile's flow calls change nothing and a save
// fails at once.
class NoProfileFlow final : public ProfileFlow {
 public:
  void StartInitialConversation(CharacterProfile&, Character*) override {}
  void StartAreaIntroConversation(CharacterProfile&, Character*) override {}
  void EndMiniGame(CharacterProfile&, int) override {}
  void CheckForPopUpConversation(CharacterProfile&) override {}
  void CheckForGateUnlocks(CharacterProfile&) override {}
  void ConversationEnded(CharacterProfile&, int) override {}
  void ConversationEndedWonSticker(CharacterProfile&, int) override {}
  void OpenStickerBook(CharacterProfile&) override {}
  void CloseStickerBook(CharacterProfile&) override {}
  void OpenStickerBookCover(CharacterProfile&) override {}
  void CloseStickerBookCover(CharacterProfile&) override {}
  void OpenStickerBookCoverFromPage(CharacterProfile&) override {}
  void OpenReportCard(CharacterProfile&) override {}
  void CloseReportCard(CharacterProfile&) override {}
  void OpenStickerBookStore(CharacterProfile&) override {}
  void CloseStickerBookStore(CharacterProfile&) override {}
  void CloseStickerBookStorePage(CharacterProfile&) override {}
  void BoughtSticker(CharacterProfile&, int, int, int) override {}
  void ShowFinalSticker(CharacterProfile&) override {}
  bool StartBossBattle(CharacterProfile&, int) override { return false; }
  void QuitLastBossBattle(CharacterProfile&) override {}
  void OpenBossEndGameScreen(CharacterProfile&, int) override {}
  void CloseBossEndGameScreen(CharacterProfile&) override {}
  void Save(const char*, char*, void (*onDone)(bool), bool) override {
    PRINT_string("CharacterProfile: nothing writes saves; the save failed\n");
    // Reports failure before Save returns, so a caller waiting for the result is not left hanging.
    if (onDone) onDone(false);
  }
  void ShowDamagedProfileMessage(int) override {}
  const Locale* Strings() override { return nullptr; }
};

NoProfileFlow gNoFlow;
// Starts at the default flow and SetFlow turns null back into it, so Flow can dereference this
// without a test.
ProfileFlow* gFlow = &gNoFlow;

}  // namespace

// Keeps the pointer without taking ownership, so an installed flow must outlive its use or be
// replaced by passing null first.
void CharacterProfile::SetFlow(ProfileFlow* flow) { gFlow = flow ? flow : &gNoFlow; }

ProfileFlow& CharacterProfile::Flow() { return *gFlow; }

const char* CharacterProfile::AbilityCollection(int minigameType) {
  return minigameType >= 0 && minigameType < kNumBossGames ? kAbilityCollections[minigameType] : nullptr;
}

uint64_t CharacterProfile::NpcMinigame(uint64_t npcKey) { return NpcMinigameOf(npcKey); }

// These forwarders pass the profile along so the flow can read and change it. They check no
// arguments; range tests such as the one on a boss minigame type are left to the flow.
void CharacterProfile::StartInitialConversation(Character* c) { Flow().StartInitialConversation(*this, c); }
void CharacterProfile::StartAreaIntroConversation(Character* c) { Flow().StartAreaIntroConversation(*this, c); }
void CharacterProfile::EndMiniGame(int result) { Flow().EndMiniGame(*this, result); }
void CharacterProfile::CheckForPopUpConversation() { Flow().CheckForPopUpConversation(*this); }
void CharacterProfile::CheckForGateUnlocks() { Flow().CheckForGateUnlocks(*this); }
// Static, so it can be handed over as a plain function pointer. The test covers a conversation
// that ends after Destroy has removed the profile.
void CharacterProfile::ConversationEndCallback(int outcome) {
  if (mInstance) Flow().ConversationEnded(*mInstance, outcome);
}
void CharacterProfile::ConversationEndWonStickerCallback(int outcome) {
  if (mInstance) Flow().ConversationEndedWonSticker(*mInstance, outcome);
}
void CharacterProfile::OpenStickerBook() { Flow().OpenStickerBook(*this); }
void CharacterProfile::CloseStickerBook() { Flow().CloseStickerBook(*this); }
void CharacterProfile::OpenStickerBookCover() { Flow().OpenStickerBookCover(*this); }
void CharacterProfile::CloseStickerBookCover() { Flow().CloseStickerBookCover(*this); }
void CharacterProfile::OpenStickerBookCoverFromPage() { Flow().OpenStickerBookCoverFromPage(*this); }
void CharacterProfile::OpenReportCard() { Flow().OpenReportCard(*this); }
void CharacterProfile::CloseReportCard() { Flow().CloseReportCard(*this); }
void CharacterProfile::OpenStickerBookStore() { Flow().OpenStickerBookStore(*this); }
void CharacterProfile::CloseStickerBookStore() { Flow().CloseStickerBookStore(*this); }
void CharacterProfile::CloseStickerBookStorePage() { Flow().CloseStickerBookStorePage(*this); }
void CharacterProfile::BoughtSticker(int minigameType, int sticker, int index) {
  Flow().BoughtSticker(*this, minigameType, sticker, index);
}
void CharacterProfile::ShowFinalSticker() { Flow().ShowFinalSticker(*this); }
// The result is the flow's own; with the default flow it is false for any type.
bool CharacterProfile::StartBossBattle(int minigameType) { return Flow().StartBossBattle(*this, minigameType); }
void CharacterProfile::QuitLastBossBattle() { Flow().QuitLastBossBattle(*this); }
void CharacterProfile::OpenBossEndGameScreen(int minigameType) { Flow().OpenBossEndGameScreen(*this, minigameType); }
void CharacterProfile::CloseBossEndGameScreen() { Flow().CloseBossEndGameScreen(*this); }
