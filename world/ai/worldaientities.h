// The brains the walkable world and the front end give their kids: a
// wandering kid that goes to points of interest, a kid that stays in one place
// looping one animation, and a kid walked to one destination with a callback.
#pragma once

#include <optional>

#include "engine/physics/physicscharacter.h"
#include "world/ai/aientity.h"

class MetaWorldPlayAIEntity;
class Placeable;

// Keeps a wandering kid that overlaps something this frame from being
// snapped through it onto its destination.
class MetaWorldPlayAICharacterListener : public PhysicsCharacterListener {
 public:
  MetaWorldPlayAICharacterListener(PhysicsCharacter* character, MetaWorldPlayAIEntity* entity)
      : PhysicsCharacterListener(character), mEntity(entity) {
    mKeepSurfaceVelocity = false;
  }
  bool OverlapAddedCallback(const PhysicsUserData* other) override;

 private:
  MetaWorldPlayAIEntity* mEntity;
};

class MetaWorldPlayAIEntity : public AIEntity {
 public:
  static constexpr unsigned char kWanderPriority = 5;

  explicit MetaWorldPlayAIEntity(Character* character);
  ~MetaWorldPlayAIEntity() override;
  Compulsion* EvaluateCompulsions(int ms, unsigned char priority, AIThinkDepth depth, AIThinkLoD lod) override;

 private:
  // Only kids with a physics body have one.
  std::optional<MetaWorldPlayAICharacterListener> mListener;
};

class MetaWorldStaticAIEntity : public AIEntity {
 public:
  static constexpr unsigned char kStaticPriority = 25;

  explicit MetaWorldStaticAIEntity(Character* character) : AIEntity(character) {}
  void SetAnimID(int state);
  int GetAnimID() const { return mAnimState; }
  // The placeable whose animation the kid keeps in step with (null for none).
  void SetLinkedPlaceable(Placeable* placeable) { mLinked = placeable; }
  Placeable* GetLinkedPlaceable() const { return mLinked; }
  Compulsion* EvaluateCompulsions(int ms, unsigned char priority, AIThinkDepth depth, AIThinkLoD lod) override;

 private:
  int mAnimState = -1;
  Placeable* mLinked = nullptr;
};

class SimpleMovementAIEntity : public AIEntity {
 public:
  static constexpr unsigned char kMovePriority = 50;
  using Callback = void (*)(void*);

  explicit SimpleMovementAIEntity(Character* character) : AIEntity(character) {}
  void SetDestination(const hmTagPoint* target, Callback callback, void* data);
  void SetAIWanderType(Enums::AIWanderType type) { mWanderType = type; }
  Compulsion* EvaluateCompulsions(int ms, unsigned char priority, AIThinkDepth depth, AIThinkLoD lod) override;

 private:
  Enums::AIWanderType mWanderType = Enums::AI_WANDER_RUN;
  bool mHasDestination = false;
  hmTagPoint mDestination;
  Callback mCallback = nullptr;
  void* mData = nullptr;
};
