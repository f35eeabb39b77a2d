/*
 * Runs a course as a list of encounters that the manager fills from the database, matching target
 * definitions to spawn points by shared four-character identifiers. Each frame the manager's
 * Update either waits out a camera transition or updates the current encounter, which notices
 * vanished targets, moves through its sequences and spawns what is due. A timeout or a finished
 * encounter leads to EndEncounter, which rolls the bonuses, advances the index and starts the
 * camera move. The cleared message and the leader display run on their own timers alongside both
 * phases. AddEncounter must come before spawn points and target definitions are added, because it
 * resets their counts.
 */
#include "minigames/flight/dsencounter.h"

#include <cstdio>
#include <cstring>

#include "core/attribclass.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "engine/cameras/camera.h"
#include "foundation/math/trig.h"
#include "foundation/system/printstr.h"
#include "minigames/flight/dartshootoutcamera.h"
#include "minigames/flight/dstarget.h"
#include "minigames/flight/mgdartshootout.h"
#include "world/minigamehud.h"

namespace {

constexpr int kMaxIdText = 31;
// A child collection not named as an encounter is never found, so the search
// for the course's encounters ends at the table's last number.
constexpr int kLastEncounterNumber = DSEncounterManager::kMaxEncounters - 1;

bool IsSeparator(char c) { return c == '/' || c == ' ' || c == ','; }

// Database records hold their numbers high byte first, so the value is built byte by byte whatever
// the host's order: 00 00 01 F4 gives 500. Each byte is widened before the shift so that the top
// one cannot run into a signed int's sign bit.
uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
int32_t BeInt(const uint8_t* p) { return static_cast<int32_t>(Be32(p)); }
float BeFloat(const uint8_t* p) {
  const uint32_t bits = Be32(p);
  float f;
  // Copying the bits reinterprets them as a float without breaking the aliasing rules; 3F 80 00 00
  // becomes 1.0.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

int DSParseIdentifierList(const char* text, MGID out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = DSEmptyID();
  if (text == nullptr) return 0;
  char buffer[kMaxIdText + 1];
  std::strncpy(buffer, text, kMaxIdText);
  // strncpy writes no terminator when the text fills the limit, and the scans below stop only at
  // one.
  buffer[kMaxIdText] = '\0';
  int count = 0;
  const char* p = buffer;
  while (count < 4) {
    while (*p != '\0' && IsSeparator(*p)) ++p;
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && !IsSeparator(*p)) ++p;
    // A short token ends the whole list, it is not skipped: "abcd/xy/efgh" yields only abcd. The
    // cut at 31 characters can cause this too, since a token starting at offset 28 keeps just
    // three.
    if (p - start < 4) break;
    char code[5] = {start[0], start[1], start[2], start[3], '\0'};
    out[count++] = MGID(code);
  }
  return count;
}

// ---- One encounter -----------------------------------------------------------

void DSEncounter::Initialize(const hmVector3& cameraPos, const hmVector3& cameraTarget, int timeout,
                             int transitionDuration, Enums::DSEncounterWeaponsType weapons) {
  mCameraPos = cameraPos;
  mCameraTarget = cameraTarget;
  mTimeout = timeout;
  mTransitionDuration = transitionDuration;
  mWeapons = weapons;
  // A scratch camera supplies the view matrix, so the encounter's frame is worked out without
  // touching the live rail camera. Inverting the view gives the camera-to-world matrix later
  // passed to CreateTarget.
  const DartShootoutCamera scratch;
  const hmMatrix4 view = scratch.CalculateCameraMatrix(cameraPos, cameraTarget);
  Vorn::Math::Matrix44InverseRotTrans(view, mFrame);
  // Only the counts are reset here; old entries stay in the arrays until the Add methods overwrite
  // them.
  mNumTargetDefs = mNumSpawnPoints = 0;
  mCurrentSequence = mHighestSequence = mSequenceTimer = 0;
  mShowCleared = false;
  mHealthChance = mFullAutoChance = 0;
  mDone = false;
  mInUse = true;
}

// Returns false and changes nothing when the table is full. Otherwise it also raises
// mHighestSequence, which bounds the sequence advance in Update.
bool DSEncounter::AddTargetDef(MGID id0, MGID id1, MGID id2, MGID id3, int sequence, int delay) {
  if (mNumTargetDefs >= kMaxTargetDefs) return false;
  DSEncounterTargetDef& d = mTargetDefs[mNumTargetDefs++];
  // The slot may still hold the spawned and destroyed flags of an earlier course, so it is cleared
  // before being filled.
  d = DSEncounterTargetDef{};
  d.mIds[0] = id0;
  d.mIds[1] = id1;
  d.mIds[2] = id2;
  d.mIds[3] = id3;
  d.mSequence = sequence;
  d.mDelay = delay;
  const MGDartShootout* game = MGDartShootout::Get();
  // The first identifier alone decides innocence, even though spawning may later pick one of the
  // other three.
  d.mInnocent = game != nullptr && game->IsTargetInnocent(id0);
  if (sequence > mHighestSequence) mHighestSequence = sequence;
  return true;
}

bool DSEncounter::AddSpawnPoint(MGID id0, MGID id1, MGID id2, MGID id3, float x, float y, float z) {
  if (mNumSpawnPoints >= kMaxSpawnPoints) return false;
  DSEncounterSpawnPoint& s = mSpawnPoints[mNumSpawnPoints++];
  s = DSEncounterSpawnPoint{};
  s.mPos = hmVector3(x, y, z);
  s.mIds[0] = id0;
  s.mIds[1] = id1;
  s.mIds[2] = id2;
  s.mIds[3] = id3;
  return true;
}

void DSEncounter::SetPostEncounterInfo(bool showCleared, unsigned char healthChance, unsigned char fullAutoChance) {
  mShowCleared = showCleared;
  mHealthChance = healthChance;
  mFullAutoChance = fullAutoChance;
}

void DSEncounter::ProcessPostEncounterInfo(bool& showCleared, bool& healthBonus, bool& fullAutoBonus) const {
  showCleared = mShowCleared;
  // The two bonuses are rolled independently as percentages: a chance of 0 can never win, and 100
  // or more always does.
  healthBonus = hmRandRange(0, 99) < mHealthChance;
  fullAutoBonus = hmRandRange(0, 99) < mFullAutoChance;
}

// True when the two lists share at least one identifier. Empty slots are skipped, since otherwise
// any two lists with an unused slot would match on the placeholder.
bool DSEncounter::CanTargetDefUseSpawnPoint(const DSEncounterTargetDef& def, const DSEncounterSpawnPoint& point) {
  const MGID empty = DSEmptyID();
  for (const MGID& a : point.mIds) {
    if (a == empty) continue;
    for (const MGID& b : def.mIds)
      if (b == a) return true;
  }
  return false;
}

// Collects the definition's slots that the point accepts and picks one at random. With definition
// A, B, C and point C, A the matches are slots 0 and 2. The result is also 0 when nothing matches,
// so callers must first check CanTargetDefUseSpawnPoint, as Update does through its candidate
// list.
int DSEncounter::GetIndexOfRandomTargetIDThatCanUseSpawnPoint(const DSEncounterTargetDef& def,
                                                              const DSEncounterSpawnPoint& point) {
  const MGID empty = DSEmptyID();
  int matches[4];
  int n = 0;
  for (int k = 0; k < 4; ++k) {
    if (def.mIds[k] == empty) continue;
    for (const MGID& a : point.mIds)
      if (a == def.mIds[k]) {
        matches[n++] = k;
        // Leaving after the first hit enters each slot at most once, so identifiers repeated in
        // the point neither skew the choice nor overrun the four entries.
        break;
      }
  }
  if (n == 0) return 0;
  return matches[Vorn::Math::Random() % static_cast<unsigned>(n)];
}

// Targets not yet spawned count as undestroyed, which keeps a sequence open until all its hostiles
// have appeared and gone. Innocents are left out and so never hold a sequence back.
int DSEncounter::GetNumUndestroyedTargetsInSequence(int sequence) const {
  int n = 0;
  for (int i = 0; i < mNumTargetDefs; ++i) {
    const DSEncounterTargetDef& d = mTargetDefs[i];
    if (d.mSequence == sequence && !d.mDestroyed && !d.mInnocent) ++n;
  }
  return n;
}

// The order matters: vanished targets are recorded first, then completion and the current sequence
// are worked out from them, and spawning comes last, so a point freed in this call can be reused
// at once.
void DSEncounter::Update(int ms) {
  mSequenceTimer += ms;
  if (mDone) return;
  MGDartShootout* game = MGDartShootout::Get();
  for (int i = 0; i < mNumTargetDefs; ++i) {
    DSEncounterTargetDef& d = mTargetDefs[i];
    // Destruction is detected by the game no longer finding the target's GUID. The spawned check
    // keeps definitions still waiting for their turn from counting as destroyed.
    if (d.mSpawned && !d.mDestroyed && (game == nullptr || game->GetTarget(d.mTarget) == nullptr)) {
      d.mDestroyed = true;
      d.mTarget = GUID_BAD;
    }
  }
  for (int i = 0; i < mNumSpawnPoints; ++i) {
    DSEncounterSpawnPoint& s = mSpawnPoints[i];
    if (s.mOccupied && (game == nullptr || game->GetTarget(s.mTarget) == nullptr)) {
      s.mOccupied = false;
      s.mTarget = GUID_BAD;
    }
  }
  bool done = true;
  for (int i = 0; i < mNumTargetDefs; ++i)
    if (!mTargetDefs[i].mInnocent && !mTargetDefs[i].mDestroyed) done = false;
  mDone = done;

  // Skips every sequence without remaining hostiles in one call: if only 0 and 2 are used,
  // clearing 0 leads straight to 2. Once all hostiles are gone the index ends one past the highest
  // sequence, so nothing more spawns.
  while (mCurrentSequence <= mHighestSequence && GetNumUndestroyedTargetsInSequence(mCurrentSequence) == 0) {
    // Delays count from the start of their own sequence.
    mSequenceTimer = 0;
    ++mCurrentSequence;
  }

  for (int i = 0; i < mNumTargetDefs; ++i) {
    DSEncounterTargetDef& d = mTargetDefs[i];
    // The delay must be strictly exceeded. At 16 ms per update a delay of 500 passes on the 32nd
    // update, at 512, and even a delay of 0 waits for the update after a sequence change.
    if (d.mSpawned || d.mSequence != mCurrentSequence || d.mDelay >= mSequenceTimer) continue;
    int candidates[kMaxSpawnPoints];
    int n = 0;
    for (int s = 0; s < mNumSpawnPoints; ++s)
      if (!mSpawnPoints[s].mOccupied && CanTargetDefUseSpawnPoint(d, mSpawnPoints[s])) candidates[n++] = s;
    // With no matching point free, the definition stays unspawned and is tried again on the next
    // update.
    if (n == 0) continue;
    DSEncounterSpawnPoint& point = mSpawnPoints[candidates[Vorn::Math::Random() % static_cast<unsigned>(n)]];
    const int k = GetIndexOfRandomTargetIDThatCanUseSpawnPoint(d, point);
    const GUID target = game != nullptr ? game->CreateTarget(point.mPos, d.mIds[k], mFrame, d.mDelay) : GUID_BAD;
    // Marked at once so that a later definition in this same loop cannot take the point.
    point.mOccupied = true;
    point.mTarget = target;
    d.mSpawned = true;
    d.mTarget = target;
    d.mChosenId = k;
  }
}

// Can turn true before mDone does: a target at zero health counts as eliminated here while the
// game still holds it, whereas Update waits for it to disappear.
bool DSEncounter::AreAllTargetsEliminated() const {
  if (mDone) return true;
  const MGDartShootout* game = MGDartShootout::Get();
  for (int i = 0; i < mNumTargetDefs; ++i) {
    const DSEncounterTargetDef& d = mTargetDefs[i];
    if (!d.mSpawned) return false;
    if (d.mDestroyed || d.mInnocent) continue;
    const DSTarget* t = game != nullptr ? game->GetTarget(d.mTarget) : nullptr;
    if (t != nullptr && t->mHealth > 0) return false;
  }
  return true;
}

// ---- The course --------------------------------------------------------------

void DSEncounterManager::Initialize() {
  // PopulateFromDatabase appends to the list, so the count has to be zero before it runs.
  mCount = 0;
  const MGDartShootout* game = MGDartShootout::Get();
  if (game != nullptr) PopulateFromDatabase(game->GetCourseName().c_str());
  mPhase = PHASE_ENCOUNTER;
  mPhaseTimer = 0;
  mIndex = 0;
  mShowCleared = mHealthBonus = mFullAutoBonus = mClearedShown = false;
  mMessageTimer = 0;
  mClearedKind = -1;
  mLeaderPhase = mLeaderShown = false;
  mLeaderTimer = 0;
  mLeader = -1;
  mCourseFinished = false;
  mInitialized = true;
}

void DSEncounterManager::UnInitialize() {
  for (int i = 0; i < mCount; ++i)
    if (mEncounters[i].mInUse) mEncounters[i].UnInitialize();
  mCount = 0;
  // The HUD keeps its own leader marker, so it is taken down here if the course ends while it is
  // showing.
  if (mLeaderShown) {
    MinigameHud::Get().DartShootout_SetLeader(-1);
    mLeaderShown = false;
    mLeader = -1;
  }
  mInitialized = false;
}

DSEncounter* DSEncounterManager::AddEncounter(const hmVector3& cameraPos, const hmVector3& cameraTarget, int timeout,
                                              int transitionDuration, Enums::DSEncounterWeaponsType weapons) {
  if (mCount >= kMaxEncounters) return nullptr;
  DSEncounter& e = mEncounters[mCount++];
  e.Initialize(cameraPos, cameraTarget, timeout, transitionDuration, weapons);
  return &e;
}

void DSEncounterManager::PopulateFromDatabase(const char* course) {
  Attrib::Class* cls = bkIDatabase::GetClass("mg_dartshootout");
  if (cls == nullptr || course == nullptr) return;
  int children = 0;
  for (Attrib::Key key = cls->GetFirstCollection(); key != 0; key = cls->GetNextCollection(key))
    if (bkIDatabase::IsParent(cls, key, course)) ++children;
  const MGDartShootout* game = MGDartShootout::Get();
  const int players = game != nullptr ? game->mPlayerCount : 1;
  int found = 0;
  // Numbers may have gaps, so the search runs until as many encounters are found as the course has
  // children. Encounters are stored in the order found: with numbers 0, 2 and 5, number 5 gets
  // index 2.
  for (int number = 0; found < children; ++number) {
    if (number > kLastEncounterNumber) {
      PRINT_string("DartShootout: %s has %d children but only %d encounters up to number %d\n", course, children,
                   found, kLastEncounterNumber);
      break;
    }
    char name[64];
    // The number is padded to at least two digits, giving enc07 but enc100.
    std::snprintf(name, sizeof name, "%senc%02d", course, number);
    bkDBCollection* c = bkIDatabase::GetCollection(cls, name);
    if (c == nullptr) continue;
    ++found;
    hmVector3 pos(0.0f, 0.0f, 0.0f), target(0.0f, 0.0f, 0.0f);
    c->GetVector3FromArray("EncounterCameraPos", 0, pos);
    c->GetVector3FromArray("EncounterCameraTarget", 0, target);
    DSEncounter* e =
        AddEncounter(pos, target, c->GetInt32FromArray("EncounterTimeout", 0),
                     static_cast<int>(c->GetUInt32FromArray("CameraTransitionDuration", 0)),
                     static_cast<Enums::DSEncounterWeaponsType>(c->GetInt32FromArray("EncounterWeapons", 0)));
    if (e != nullptr) {
      e->SetPostEncounterInfo(c->GetBoolFromArray("EncounterPostShowCleared", 0),
                              c->GetUInt8FromArray("EncounterPostHealthBonusChance", 0),
                              c->GetUInt8FromArray("EncounterPostFullAutoBonusChance", 0));
      const int points = c->GetArrayCount("SpawnPoints");
      for (int i = 0; i < points; ++i) {
        Structs::MGDS_SpawnPoint sp{};
        if (!c->GetMGDS_SpawnPointFromArray("SpawnPoints", i, sp)) continue;
        MGID ids[4];
        // A spawn point record holds x, y and z as floats at offsets 0, 4 and 8, and a reference
        // to its identifier text at 12.
        DSParseIdentifierList(Attrib::LoadedText(Be32(sp.mData + 12)), ids);
        if (!e->AddSpawnPoint(ids[0], ids[1], ids[2], ids[3], BeFloat(sp.mData), BeFloat(sp.mData + 4),
                              BeFloat(sp.mData + 8)))
          PRINT_string("DartShootout: %s holds more than %d spawn points\n", name, DSEncounter::kMaxSpawnPoints);
      }
      const int defs = c->GetArrayCount("TargetDefs");
      for (int i = 0; i < defs; ++i) {
        Structs::MGDS_TargetDef td{};
        if (!c->GetMGDS_TargetDefFromArray("TargetDefs", i, td)) continue;
        // The field at offset 8 is a player threshold that must be exceeded: 0 admits the target
        // in a solo game, 1 needs at least two players.
        if (players <= BeInt(td.mData + 8)) continue;
        MGID ids[4];
        DSParseIdentifierList(Attrib::LoadedText(Be32(td.mData + 12)), ids);
        if (!e->AddTargetDef(ids[0], ids[1], ids[2], ids[3], BeInt(td.mData), BeInt(td.mData + 4)))
          PRINT_string("DartShootout: %s holds more than %d target definitions\n", name,
                       DSEncounter::kMaxTargetDefs);
      }
    }
    bkIDatabase::DestroyCollection(c);
  }
}

void DSEncounterManager::Render() {
  for (int i = 0; i < mCount; ++i)
    if (mEncounters[i].mInUse) mEncounters[i].Render();
}

bool DSEncounterManager::AreAllTargetsEliminated() const {
  if (mCourseFinished) return true;
  // Only the last encounter can answer yes; before it, later encounters still have targets to
  // bring.
  if (mCount > 0 && mIndex >= mCount - 1) return mEncounters[mIndex].AreAllTargetsEliminated();
  return false;
}

Enums::DSEncounterWeaponsType DSEncounterManager::GetEncounterWeapons() const {
  return mIndex < mCount ? mEncounters[mIndex].mWeapons : Enums::DS_WEAPONS_DARTS_AND_SHIELD;
}

void DSEncounterManager::EndEncounter() {
  MGDartShootout* game = MGDartShootout::Get();
  // Must run before the index advances, as the bonuses belong to the encounter just finished.
  mEncounters[mIndex].ProcessPostEncounterInfo(mShowCleared, mHealthBonus, mFullAutoBonus);
  if (mShowCleared) {
    HidePostEncounterMessages();
    mMessageTimer = 0;
    mLeaderPhase = true;
    mLeaderTimer = 0;
  }
  if (mIndex + 1 >= mCount) {
    // The index stays on the last encounter, so the code below reuses its camera placement and
    // every later lookup stays within the list.
    mCourseFinished = true;
  } else {
    ++mIndex;
  }
  mPhaseTimer = 0;
  mPhase = PHASE_TRANSITION;
  if (game != nullptr) game->DestroyAllTargets();
  const DSEncounter& next = mEncounters[mIndex];
  if (Camera* camera = MGDartShootout::GetRailCamera()) {
    // The current view is captured before the camera is moved, because the transition blends from
    // it to the new placement.
    const CameraViewInfo kept = camera->GetCameraViewInfo(false);
    camera->SetPos(next.mCameraPos);
    camera->SetTarget(next.mCameraTarget);
    camera->StartCameraSysTransition(kept, next.mTransitionDuration, true);
  }
  if (game != nullptr) {
    if (!mCourseFinished) game->GenerateWalkEffect(next.mTransitionDuration);
    if (next.mTransitionDuration != 0) game->DestroyAiDarts();
    game->StartTransition();
  }
}

void DSEncounterManager::Update(int ms) {
  mPhaseTimer += ms;
  if (mCount > 0) {
    if (mPhase == PHASE_TRANSITION) {
      // EndEncounter has already advanced the index, so this is the duration of the move into the
      // coming encounter.
      if (mPhaseTimer > mEncounters[mIndex].mTransitionDuration) {
        mPhase = PHASE_ENCOUNTER;
        if (MGDartShootout* game = MGDartShootout::Get()) game->StartEncounter();
        mPhaseTimer = 0;
      }
    } else if (!mCourseFinished) {
      DSEncounter& e = mEncounters[mIndex];
      e.Update(ms);
      // An encounter without spawn points lasts until its timeout; having no hostiles, it may be
      // done on its first update and would otherwise end at once.
      if (mPhaseTimer > e.mTimeout || (e.mNumSpawnPoints > 0 && e.mDone)) EndEncounter();
    }
  }
  UpdatePostEncounter(ms);
}

// Advances the two displays separately. The rolled bonuses are handed out only when the cleared
// message appears, so an encounter that shows none grants none.
void DSEncounterManager::UpdatePostEncounter(int ms) {
  MGDartShootout* game = MGDartShootout::Get();
  if (mShowCleared) {
    mMessageTimer += ms;
    if (!mClearedShown && mMessageTimer > kClearedShowFromMs && mMessageTimer < kClearedShowToMs) {
      mClearedKind = 0;
      if (mHealthBonus && game != nullptr) game->ReplenishTeamHealth(0.25f);
      if (mFullAutoBonus) {
        if (game != nullptr) game->AddFullAutoEffect();
        mClearedKind = 1;
      }
      MinigameHud::Get().DartShootout_ClearedMessage(mClearedKind);
      // Set together with the bonuses, so they are granted once and not on every frame of the
      // window.
      mClearedShown = true;
      DSPlayHudSfx(79);
    } else if (mClearedShown && mMessageTimer >= kClearedShowToMs) {
      mShowCleared = mHealthBonus = mFullAutoBonus = mClearedShown = false;
      mMessageTimer = 0;
    }
  }
  if (!mLeaderPhase) return;
  mLeaderTimer += ms;
  const int players = game != nullptr ? game->mPlayerCount : 1;
  // This also covers a missing game, which counts as one player, so the score loop below can use
  // the pointer unchecked.
  if (players <= 1) {
    mLeaderPhase = false;
    return;
  }
  if (!mLeaderShown && mLeaderTimer > kLeaderShowFromMs && mLeaderTimer < kLeaderShowToMs) {
    int best = -1, bestScore = -1;
    bool shared = false;
    for (int p = 0; p < players && p < kDSMaxPlayers; ++p) {
      const int s = game->GetScore(p);
      if (s > bestScore) {
        best = p;
        bestScore = s;
        // A new best score cancels an earlier tie: 500, 500, 700 has a leader, while 300, 500, 500
        // has none and ends the leader phase without a display.
        shared = false;
      } else if (s == bestScore) {
        shared = true;
      }
    }
    if (shared) {
      mLeaderPhase = false;
      return;
    }
    mLeader = best;
    MinigameHud::Get().DartShootout_SetLeader(best);
    mLeaderShown = true;
  } else if (mLeaderShown && mLeaderTimer >= kLeaderShowToMs) {
    MinigameHud::Get().DartShootout_SetLeader(-1);
    mLeader = -1;
    mLeaderShown = false;
    mLeaderPhase = false;
    mLeaderTimer = 0;
  }
}

// EndEncounter calls this after rolling the new results, so mShowCleared and the bonus flags must
// be left alone here.
void DSEncounterManager::HidePostEncounterMessages() {
  mClearedShown = false;
  if (mLeaderShown) {
    MinigameHud::Get().DartShootout_SetLeader(-1);
    mLeaderShown = false;
    mLeader = -1;
    mLeaderTimer = 0;
  }
}
