// The brain of a computer-controlled kid: thinks once a frame, drops an
// expired drive, lets its point-of-interest interpreter and its own class
// offer a stronger one, runs the drive and publishes its edict; also turns the
// kid's head towards nearby kids.
#pragma once

#include "foundation/math/mat4math.h"
#include "world/ai/compulsion.h"

class Character;
class PoIInterpreter;

// 0 only time passes, 1 runs the current drive, 2 also re-evaluates it.
enum AIThinkDepth : int { AI_DEPTH_NONE = 0, AI_DEPTH_RUN = 1, AI_DEPTH_EVALUATE = 2 };

// A random integer in [a, b] from the shared generator; a when a is not below b.
int AIRand(int a, int b);

class AIEntity {
 public:
  static constexpr int kMaxCharacters = 29;
  static constexpr float kLookAtHeight = 0.8f;

  explicit AIEntity(Character* character);
  virtual ~AIEntity();
  AIEntity(const AIEntity&) = delete;
  AIEntity& operator=(const AIEntity&) = delete;

  virtual void Update(int) {}
  // A new drive whose priority beats `priority`, or null.
  virtual Compulsion* EvaluateCompulsions(int ms, unsigned char priority, AIThinkDepth depth, AIThinkLoD lod) = 0;

  void Think(int ms, AIThinkDepth depth);
  void SetCompulsion(Compulsion* c);
  unsigned char CalculateCurrentPriority() const;
  void SetEdictAccomplished(const Edict*);
  void CreatePoIInterpreter();
  void DestroyPoIInterpreter();
  void ForceHeadTracking(const hmVector3* point);
  static float GetHeadTrackingCharacterLookAtHeight() { return kLookAtHeight; }

  Character* GetCharacter() const { return mCharacter; }
  PoIInterpreter* GetPoIInterpreter() const { return mInterpreter; }
  Compulsion* GetCompulsion() const { return mCompulsion; }
  const Edict* GetEdict() const { return mEdict; }
  bool HasNewEdict() const { return mNewEdict; }
  void SetHeadTrackingWanted(bool b) { mHeadTrackingWanted = b; }
  bool IsHeadTrackingWanted() const { return mHeadTrackingWanted; }
  Character* GetHeadTrackingTarget() const { return mHeadTarget; }
  bool IsIgnoredForHeadTracking(int slot) const { return slot >= 0 && slot < kMaxCharacters && mIgnored[slot]; }

  int mListIndex = -1;

 private:
  void UpdateHeadTracking(int ms);

  Character* mCharacter;
  int mSinceThink = 0;
  int mSinceEvaluation = 0;
  PoIInterpreter* mInterpreter = nullptr;
  Compulsion* mCompulsion = nullptr;
  const Edict* mEdict = nullptr;
  bool mNewEdict = false;
  bool mHeadTrackingWanted = false;
  Character* mHeadTarget = nullptr;
  int mHeadTargetTime = 0;
  bool mIgnored[kMaxCharacters] = {};
  bool mForcedHeadTracking = false;
  hmVector3 mForcedLookAt{0.0f, 0.0f, 0.0f};
};
