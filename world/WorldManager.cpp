// Minimal form, to be replaced when the world subsystem lands.
#include "world/WorldManager.h"

WorldMan* gWorld = nullptr;

void WorldMan::Create() {
  if (gWorld == nullptr) gWorld = new WorldMan;
}

void WorldMan::Destroy() {
  delete gWorld;
  gWorld = nullptr;
}

void WorldMan::Initialize(WorldInitType type) {
  if (type >= 0 && type < 32) mInitialized |= 1u << type;
}

void WorldMan::UnInitialize(WorldInitType type) {
  if (type >= 0 && type < 32) mInitialized &= ~(1u << type);
}

void WorldMan::StartMinigame(MGID id, int, int, const Teams&, const int*) {
  mLastMinigameId = id;
  ++mMinigameStarts;
}

void WorldMan::StartMinigame(unsigned long long minigameKey, int dare) {
  mLastMinigameKey = minigameKey;
  mLastDare = dare;
  ++mMinigameStarts;
}

void WorldMan::AddMarblesEvent(int kind, int marbles) {
  mLastMarblesKind = kind;
  mMarblesAwarded += marbles;
  ++mMarbleEvents;
}
