// A course of the dart shootout as a sequence of encounters: each has the
// rail camera's placement, its spawn points and target definitions, spawned
// in sequences until every hostile target is gone or it times out; between
// them the camera walks to the next placement. The manager reads the course
// from the database, runs it and shows the messages after each encounter.
#pragma once

#include "core/minigameid.h"
#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"
#include "minigames/flight/dstypes.h"

// Up to four identifiers of a text separated by "/", " " or ",", read from its
// first 31 characters; reading stops at the fourth or at a token shorter than
// four characters, and a longer token counts by its first four. Empty slots
// (and all four for a null text) hold "----". Returns how many were read.
int DSParseIdentifierList(const char* text, MGID out[4]);

struct DSEncounterTargetDef {
  int mSequence = 0;
  int mDelay = 0;  // ms
  MGID mIds[4];
  bool mInnocent = false;
  int mChosenId = 0;
  bool mSpawned = false;
  bool mDestroyed = false;
  GUID mTarget = GUID_BAD;
};

struct DSEncounterSpawnPoint {
  hmVector3 mPos{0.0f, 0.0f, 0.0f};
  MGID mIds[4];
  bool mOccupied = false;
  GUID mTarget = GUID_BAD;
};

class DSEncounter {
 public:
  static constexpr int kMaxTargetDefs = 128;
  static constexpr int kMaxSpawnPoints = 32;

  void Initialize(const hmVector3& cameraPos, const hmVector3& cameraTarget, int timeout, int transitionDuration,
                  Enums::DSEncounterWeaponsType weapons);
  void UnInitialize() { mInUse = false; }
  bool AddTargetDef(MGID id0, MGID id1, MGID id2, MGID id3, int sequence, int delay);
  bool AddSpawnPoint(MGID id0, MGID id1, MGID id2, MGID id3, float x, float y, float z);
  void SetPostEncounterInfo(bool showCleared, unsigned char healthChance, unsigned char fullAutoChance);
  void ProcessPostEncounterInfo(bool& showCleared, bool& healthBonus, bool& fullAutoBonus) const;
  void Update(int ms);
  bool AreAllTargetsEliminated() const;
  static bool CanTargetDefUseSpawnPoint(const DSEncounterTargetDef& def, const DSEncounterSpawnPoint& point);
  static int GetIndexOfRandomTargetIDThatCanUseSpawnPoint(const DSEncounterTargetDef& def,
                                                          const DSEncounterSpawnPoint& point);
  int GetNumUndestroyedTargetsInSequence(int sequence) const;
  void Render() {}

  hmVector3 mCameraPos{0.0f, 0.0f, 0.0f};
  hmVector3 mCameraTarget{0.0f, 0.0f, -1.0f};
  hmMatrix4 mFrame = hmMatrix4(Vorn::Math::MATRIX44_IDENTITY);  // camera to world
  int mTransitionDuration = 0;
  Enums::DSEncounterWeaponsType mWeapons = Enums::DS_WEAPONS_DARTS_AND_SHIELD;
  DSEncounterTargetDef mTargetDefs[kMaxTargetDefs];
  int mNumTargetDefs = 0;
  DSEncounterSpawnPoint mSpawnPoints[kMaxSpawnPoints];
  int mNumSpawnPoints = 0;
  int mCurrentSequence = 0;
  int mHighestSequence = 0;
  int mSequenceTimer = 0;
  bool mShowCleared = false;
  unsigned char mHealthChance = 0;
  unsigned char mFullAutoChance = 0;
  int mTimeout = 0;
  bool mDone = false;
  bool mInUse = false;
};

class DSEncounterManager {
 public:
  static constexpr int kMaxEncounters = 256;
  static constexpr int kClearedShowFromMs = 250;
  static constexpr int kClearedShowToMs = 2500;
  static constexpr int kLeaderShowFromMs = 100;
  static constexpr int kLeaderShowToMs = 2000;
  enum Phase : int { PHASE_TRANSITION = 0, PHASE_ENCOUNTER = 1 };

  void Initialize();
  void UnInitialize();
  void Update(int ms);
  void UpdatePostEncounter(int ms);
  void HidePostEncounterMessages();
  void Render();
  bool AreAllTargetsEliminated() const;
  Enums::DSEncounterWeaponsType GetEncounterWeapons() const;
  DSEncounter* GetEncounter(int i) { return i >= 0 && i < mCount ? &mEncounters[i] : nullptr; }
  DSEncounter* AddEncounter(const hmVector3& cameraPos, const hmVector3& cameraTarget, int timeout,
                            int transitionDuration, Enums::DSEncounterWeaponsType weapons);
  void PopulateFromDatabase(const char* course);
  int GetCount() const { return mCount; }

  int mPhase = PHASE_ENCOUNTER;
  int mIndex = 0;
  int mPhaseTimer = 0;
  bool mShowCleared = false, mHealthBonus = false, mFullAutoBonus = false, mClearedShown = false;
  int mMessageTimer = 0;
  int mClearedKind = -1;  // the message shown: 0 cleared, 1 with full auto
  bool mLeaderPhase = false, mLeaderShown = false;
  int mLeaderTimer = 0;
  int mLeader = -1;  // the player shown as the leader, -1 none
  bool mCourseFinished = false;
  bool mInitialized = false;

 private:
  void EndEncounter();
  DSEncounter mEncounters[kMaxEncounters];
  int mCount = 0;
};
