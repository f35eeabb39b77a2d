/*
 * Reads points of interest and their groups from the database and answers what the AI asks of
 * them: who may use one, where to stand, which way to face and for how long. The database keys
 * must be initialized before the first object is made, since the constructors read through them.
 * Most attributes are copied into the object once, while floats and vectors open the record when
 * asked. Groups find their members through the manager, so the points have to exist before their
 * groups. Positions are worked out per call, because a point may follow a character.
 */
#include "world/ai/poi.h"

#include <cmath>
#include <cstdio>

#include "core/db.h"
#include "engine/animstate/animationstategraph.h"
#include "foundation/math/mat4math.h"
#include "world/ai/aientity.h"
#include "world/ai/aiworld.h"
#include "world/ai/poimanager.h"
#include "world/ai/zizizurevor.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/spawnmanager.h"

namespace {

// Indexed by PoI::Attribute, as is kKinds below: a new attribute needs its entry at the same place
// in the enum and both tables.
constexpr const char* kPoIAttributeNames[PoI::kNumAttributes] = {
    "active", "area", "type", "critical", "default_behaviour", "duration_infinite", "expiry", "speed", "target",
    "target_character", "position", "position_type", "position_num_tag_points", "interest_chance",
    "interest_proximity", "duration_min", "duration_max", "boredom_min", "boredom_max", "recharge_min",
    "recharge_max", "recharge_initial_min", "recharge_initial_max", "wait_min", "wait_max",
    "uninterruptible_wait_min", "uninterruptible_wait_max", "uninterruptible_use_min", "uninterruptible_use_max",
    "filter_character", "filter_spawn_table", "filter_gender", "chain_type", "chain_previous",
    "chain_continue_chance", "action_animation", "action_animation_chance"};

// How each attribute is read.
enum Kind : char { kBool, kU8, kI32, kF32, kRef, kStr, kVec };
// kF32 and kVec entries are not copied by ReadAttributes; their getters read the record
// themselves.
constexpr Kind kKinds[PoI::kNumAttributes] = {
    kBool, kI32, kI32, kBool, kBool, kBool, kI32, kI32, kI32, kRef, kVec, kI32, kU8, kU8, kF32, kI32, kI32, kI32,
    kI32,  kI32, kI32, kI32, kI32, kI32, kI32, kI32, kI32, kI32, kI32, kRef, kRef, kI32, kI32, kRef, kU8, kStr, kU8};

constexpr const char* kGroupAttributeNames[PoIGroup::kNumAttributes] = {
    "area", "pois", "required", "min_characters", "allow_wait", "force_finish"};

float DistanceSq(const hmVector3& a, const hmVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// A database position: x, y, z and a heading that counts only when not negative.
hmTagPoint TagPointFrom(const float v[4]) {
  hmTagPoint t;
  t.SetPos(v[0], v[1], v[2]);
  // A heading of -1 leaves the tag point without one, which HasHeading then reports.
  if (v[3] >= 0.0f) t.SetHeading(v[3]);
  return t;
}

// Opens a collection for one read and closes it again.
class Reading {
 public:
  // Key 0 opens nothing. Test the object before using the arrow, which hands out the null handle
  // as it is.
  Reading(PoI::Key cls, PoI::Key key) : mHandle(key != 0 ? bkIDatabase::GetCollection(cls, key) : nullptr) {}
  ~Reading() {
    if (mHandle != nullptr) bkIDatabase::DestroyCollection(mHandle);
  }
  // A copy would close the same collection twice.
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
  bkDBCollection* operator->() const { return mHandle; }
  explicit operator bool() const { return mHandle != nullptr; }

 private:
  bkDBCollection* mHandle;
};

}  // namespace

PoI::Key PoI::sClassKeyPoIs = 0;
PoI::Key PoI::sAttributeKeys[PoI::kNumAttributes] = {};
PoI::Key PoI::sAttributeKeyTagPoints[PoI::kMaxTagPoints] = {};
bool PoI::sKeysComputed = false;
PoIGroup::Key PoIGroup::sClassKeyPoIGroups = 0;
PoIGroup::Key PoIGroup::sAttributeKeys[PoIGroup::kNumAttributes] = {};
bool PoIGroup::sKeysComputed = false;

void PoI::InitializeDatabaseKeys() {
  sClassKeyPoIs = bkIDatabase::GetKey("points_of_interest");
  for (int i = 0; i < kNumAttributes; ++i) sAttributeKeys[i] = bkIDatabase::GetKey(kPoIAttributeNames[i]);
  for (int i = 0; i < kMaxTagPoints; ++i) {
    char name[32];
    // The names count from 1: index 0 is position_tag_point1.
    std::snprintf(name, sizeof name, "position_tag_point%d", i + 1);
    sAttributeKeyTagPoints[i] = bkIDatabase::GetKey(name);
  }
  sKeysComputed = true;
}

// The key values stay; just the flag is reset.
void PoI::UnInitializeDatabaseKeys() { sKeysComputed = false; }

// One opening serves the whole table, so the integer, flag and reference getters need no database
// access later. Without a record the members keep their initial values.
void PoI::ReadAttributes() {
  Reading r(sClassKeyPoIs, mKey);
  if (!r) return;
  for (int a = 0; a < kNumAttributes; ++a) {
    const Key k = sAttributeKeys[a];
    switch (kKinds[a]) {
      case kBool: mValues[a] = r->GetBoolFromArray(k, 0) ? 1 : 0; break;
      case kU8: mValues[a] = r->GetUInt8FromArray(k, 0); break;
      case kI32: mValues[a] = r->GetInt32FromArray(k, 0); break;
      case kRef: mRefs[a] = r->GetRefCollectionFromArray(k, 0); break;
      case kStr: {
        const char* name = r->GetString(k);
        // A missing or empty name leaves mAnimation as it was.
        if (a == kActionAnimation && name != nullptr && name[0] != '\0')
          mAnimation = AnimationStateGraph::ConvertStringToState(name);
        break;
      }
      default: break;
    }
  }
}

PoI::PoI(int id, Key key) : mId(id), mKey(key) {
  ReadAttributes();
  mActive = GetDatabaseBool(kActive);
  mInterestProximity = GetDatabaseFloat(kInterestProximity);
  float v[4] = {0, 0, 0, -1};
  if (GetDatabaseVector4(sAttributeKeys[kPosition], v)) mPosition = TagPointFrom(v);
  // Position type 1 means the point is used from one of its tag points.
  if (GetDatabaseEnum(kPositionType) == 1) {
    int n = GetDatabaseUInt8(kNumTagPoints);
    // A count above the eight tag point names keeps the first eight.
    if (n > kMaxTagPoints) n = kMaxTagPoints;
    mNumTagPoints = n;
    for (int i = 0; i < n; ++i) {
      float t[4] = {0, 0, 0, -1};
      // If the read fails, t keeps its preset: no offset and no heading.
      GetDatabaseVector4(sAttributeKeyTagPoints[i], t);
      mTagPoints[i] = TagPointFrom(t);
    }
  }
  mChained = GetDatabaseRefSpecKey(kChainPrevious) != 0;
  // The point starts with recharge time still to run down in Think.
  mRechargeLeft = GetRandomInitialRecharge();
}

// Recharge stops at 0: 300 left and a step of 500 gives 0, not -200. The time since interest stops
// at its maximum, so it can't grow until it overflows.
void PoI::Think(int ms) {
  mRechargeLeft = mRechargeLeft > ms ? mRechargeLeft - ms : 0;
  mSinceInterest = mSinceInterest + ms < kMaxTimeSinceInterest ? mSinceInterest + ms : kMaxTimeSinceInterest;
}

// Filters that are set must all match; gender -1 and key 0 mean not set. A kid without a spawn
// region fails a spawn table filter.
bool PoI::CheckFilterCriteria(const AIEntity* e) const {
  const Character* c = e != nullptr ? e->GetCharacter() : nullptr;
  if (c == nullptr) return false;
  const int gender = GetDatabaseEnum(kFilterGender);
  if (gender != -1 && gender != c->mState.mGender) return false;
  const Key character = GetDatabaseRefSpecKey(kFilterCharacter);
  if (character != 0 && character != c->mState.mDatabaseKey) return false;
  const Key table = GetDatabaseRefSpecKey(kFilterSpawnTable);
  if (table != 0 && (c->mSpawnRegion == nullptr || c->mSpawnRegion->mKey != table)) return false;
  return true;
}

bool PoI::CheckInterestProximity(const AIEntity* e) const {
  // A negative proximity means no limit.
  if (mInterestProximity < 0.0f) return true;
  const Character* c = e != nullptr ? e->GetCharacter() : nullptr;
  if (c == nullptr) return false;
  const hmVector3 p = GetPosition().GetPos();
  // The root is needed because the limit is a plain distance, not a squared one.
  return std::sqrt(DistanceSq(c->GetPosition(), p)) <= mInterestProximity;
}

// Characters are kept as IDs, not pointers, and looked up again at each use. With target kind 1
// the database key is turned into an ID here; if that character isn't found, mTargetCharacter
// keeps its value.
void PoI::SetInterested(const AIEntity* e) {
  const Character* c = e != nullptr ? e->GetCharacter() : nullptr;
  mInterested = c != nullptr ? c->GetID() : GUID_BAD;
  if (GetDatabaseEnum(kTarget) == 1)
    if (CharacterManager* cm = aiworld::Characters())
      if (Character* t = cm->GetCharacterByDatabaseKey(GetDatabaseRefSpecKey(kTargetCharacter)))
        mTargetCharacter = t->GetID();
}

// Clearing the tag point too makes the next user pick a new one.
void PoI::ClearInterested(const AIEntity*) {
  mInterested = GUID_BAD;
  mTargetCharacter = GUID_BAD;
  mChosenTagPoint = -1;
}

// The choice is stored for GetUsePosition and GetRelativeDirection. -1 stands for the point's own
// position.
int PoI::PickTagPoint() {
  if (GetDatabaseEnum(kPositionType) == 1 && mNumTagPoints > 0) {
    mChosenTagPoint = AIRand(0, mNumTagPoints - 1);
  } else {
    mChosenTagPoint = -1;
  }
  return mChosenTagPoint;
}

// Target 0 is the fixed position, 1 the character found by SetInterested, 2 player 1's kid. When
// there is no such character, or for another target, *out is left untouched, so the caller must
// have set it up.
void PoI::GetTargetPosition(hmTagPoint* out) const {
  const Character* c = nullptr;
  switch (GetDatabaseEnum(kTarget)) {
    case 0: *out = mPosition; return;
    case 1: {
      CharacterManager* cm = aiworld::Characters();
      c = cm != nullptr ? cm->GetCharacterByID(mTargetCharacter) : nullptr;
      break;
    }
    case 2: c = aiworld::Player(); break;
    default: return;
  }
  if (c == nullptr) return;
  out->SetPos(&c->GetPosition());
  out->SetHeading(c->mState.mFacingAngle);
}

hmTagPoint PoI::GetPosition() const {
  hmTagPoint t;
  GetTargetPosition(&t);
  return t;
}

const hmTagPoint& PoI::GetTagPointOffset(int i) const {
  // The function returns a reference, so an index out of range needs an empty tag point that
  // outlives the call.
  static const hmTagPoint kNone;
  return i >= 0 && i < mNumTagPoints ? mTagPoints[i] : kNone;
}

// Built on the current position, so the tag points move along with a target character.
hmTagPoint PoI::GetTagPointPosition(int i) const {
  hmTagPoint out;
  out.AddOffset(GetPosition(), GetTagPointOffset(i));
  return out;
}

hmTagPoint PoI::GetUsePosition() const {
  switch (GetDatabaseEnum(kPositionType)) {
    case 0: return GetPosition();
    case 1:
      // Until PickTagPoint has chosen one, the point's own position serves.
      return mChosenTagPoint >= 0 && mChosenTagPoint < mNumTagPoints ? GetTagPointPosition(mChosenTagPoint)
                                                                      : GetPosition();
    default: return hmTagPoint();
  }
}

// Without a chosen tag point this is the point's own heading. Otherwise the tag point's heading is
// turned by as much as the bearing to the centre differs between `from` and the tag point. False
// leaves *out untouched.
bool PoI::GetRelativeDirection(const hmVector3* from, hmAngle* out) const {
  const hmTagPoint centre = GetPosition();
  if (mChosenTagPoint < 0) {
    if (!centre.HasHeading()) return false;
    *out = centre.GetHeading().GetValue();
    return true;
  }
  const hmTagPoint use = GetUsePosition();
  if (!use.HasHeading() || from == nullptr) return false;
  const hmVector3& c = centre.GetPos();
  // With the centre at (0, 0), the tag point at x 0, z -1 and heading 0, a2 is 0. A kid at x -1, z
  // 0 has a1 = pi/2, so it gets pi/2 and still faces the centre.
  const float a1 = std::atan2(c.x - from->x, c.z - from->z);
  const float a2 = std::atan2(c.x - use.GetPos().x, c.z - use.GetPos().z);
  *out = hmAngle(a1 + (use.GetHeading().GetValue() - a2));
  return true;
}

namespace {
// min when either bound is negative gives `none`; otherwise AIRand.
int RandomOrNone(int lo, int hi, int none) { return lo < 0 || hi < 0 ? none : AIRand(lo, hi); }
}  // namespace

// One negative bound is enough for none: 2000 and -1 give -1. Boredom and recharge give 0 instead.
int PoI::GetRandomDuration() const {
  return RandomOrNone(GetDatabaseInt32(kDurationMin), GetDatabaseInt32(kDurationMax), -1);
}
int PoI::GetRandomBoredom() const {
  return RandomOrNone(GetDatabaseInt32(kBoredomMin), GetDatabaseInt32(kBoredomMax), 0);
}
int PoI::GetRandomRecharge() const {
  return RandomOrNone(GetDatabaseInt32(kRechargeMin), GetDatabaseInt32(kRechargeMax), 0);
}
// Negative bounds are not sorted out here: -1 and -1 give -1, which the first Think raises to 0.
int PoI::GetRandomInitialRecharge() const {
  return AIRand(GetDatabaseInt32(kRechargeInitialMin), GetDatabaseInt32(kRechargeInitialMax));
}
// A minimum at or above the maximum is returned as it is, by AIRand's rule; the two below behave
// alike.
int PoI::GetRandomWaitTime() const { return AIRand(GetDatabaseInt32(kWaitMin), GetDatabaseInt32(kWaitMax)); }
int PoI::GetUninterruptibleInterestedTime() const {
  return AIRand(GetDatabaseInt32(kUninterruptibleWaitMin), GetDatabaseInt32(kUninterruptibleWaitMax));
}
int PoI::GetUninterruptibleUsageTime() const {
  return AIRand(GetDatabaseInt32(kUninterruptibleUseMin), GetDatabaseInt32(kUninterruptibleUseMax));
}

bool PoI::GetDatabaseBool(Attribute a) const { return mValues[a] != 0; }
int PoI::GetDatabaseInt32(Attribute a) const { return mValues[a]; }
unsigned char PoI::GetDatabaseUInt8(Attribute a) const { return static_cast<unsigned char>(mValues[a]); }
// Opens the record on each call, which is why the constructor keeps the proximity in a member.
float PoI::GetDatabaseFloat(Attribute a) const {
  Reading r(sClassKeyPoIs, mKey);
  return r ? r->GetFloatFromArray(sAttributeKeys[a], 0) : 0.0f;
}
// On false, out is not written, so the caller's presets hold.
bool PoI::GetDatabaseVector4(Key attribute, float out[4]) const {
  Reading r(sClassKeyPoIs, mKey);
  hmVector4 v;
  if (!r || !r->GetVector4FromArray(attribute, 0, v)) return false;
  out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
  return true;
}
PoI::Key PoI::GetDatabaseRefSpecKey(Attribute a) const { return mRefs[a]; }
// Other attributes have no animation and give -1.
int PoI::GetDatabaseAnimationIndex(Attribute a) const { return a == kActionAnimation ? mAnimation : -1; }
// Works from a key alone, before a PoI is made for it; -1 when there is no record.
int PoI::GetPoITypeFromDatabase(Key key) {
  Reading r(sClassKeyPoIs, key);
  return r ? r->GetInt32FromArray(sAttributeKeys[kType], 0) : -1;
}
int PoI::GetPoIAreaFromDatabase(Key key) {
  Reading r(sClassKeyPoIs, key);
  return r ? r->GetInt32FromArray(sAttributeKeys[kArea], 0) : -1;
}

void PoIGroup::InitializeDatabaseKeys() {
  sClassKeyPoIGroups = bkIDatabase::GetKey("points_of_interest_groups");
  for (int i = 0; i < kNumAttributes; ++i) sAttributeKeys[i] = bkIDatabase::GetKey(kGroupAttributeNames[i]);
  sKeysComputed = true;
}

void PoIGroup::UnInitializeDatabaseKeys() { sKeysComputed = false; }

// Null while there is no manager to ask.
PoI* PoIGroup::GetPoIFromRefSpecKey(Key key) {
  ZizizurEvor* ai = ZizizurEvor::Get();
  return ai != nullptr && ai->GetPoIManager() != nullptr ? ai->GetPoIManager()->GetPoIFromKey(key) : nullptr;
}

PoIGroup::PoIGroup(Key key) : mKey(key) {
  Reading r(sClassKeyPoIGroups, key);
  if (!r) return;
  int n = r->GetArrayCount(sAttributeKeys[kPois]);
  // Members past the eighth have no slot and are left out.
  if (n > kMaxMembers) n = kMaxMembers;
  if (n < 0) n = 0;
  mNumMembers = static_cast<uint8_t>(n);
  for (int i = 0; i < n; ++i) {
    PoI* p = GetPoIFromRefSpecKey(r->GetRefCollectionFromArray(sAttributeKeys[kPois], i));
    // A member that isn't found keeps its slot as null, so that the indices still match the
    // required list.
    mMembers[i] = p;
    if (p != nullptr) {
      // The member points back to this group, so the group must stay at its address while its
      // members use it.
      p->mGroup = this;
      p->mGroupIndex = i;
    }
  }
  const int required = r->GetArrayCount(sAttributeKeys[kRequired]);
  // The required list may be shorter than the members; those past its end keep their initial
  // value.
  for (int i = 0; i < n && i < required; ++i) mRequired[i] = r->GetBoolFromArray(sAttributeKeys[kRequired], i);
  mMinCharacters = sKeysComputed ? r->GetUInt8FromArray(sAttributeKeys[kMinCharacters], 0) : 1;
  mForceFinish = r->GetBoolFromArray(sAttributeKeys[kForceFinish], 0);
  mAllowWait = r->GetBoolFromArray(sAttributeKeys[kAllowWait], 0);
}

bool PoIGroup::IsBeingUsed() const {
  // A group that allows waiting doesn't report use, even with members taken.
  if (mAllowWait) return false;
  for (int i = 0; i < mNumMembers; ++i)
    if (mMembers[i] != nullptr && mMembers[i]->IsBeingUsed()) return true;
  return false;
}

// With a minimum of 2 and just member 0 required, members 0 and 3 in use satisfy it; 1 and 3
// don't. A required member that is null can't be in use, so such a group is never satisfied.
bool PoIGroup::IsSatisfied() const {
  int used = 0;
  for (int i = 0; i < mNumMembers; ++i) {
    const bool inUse = mMembers[i] != nullptr && mMembers[i]->IsBeingUsed();
    if (mRequired[i] && !inUse) return false;
    if (inUse) ++used;
  }
  return used >= mMinCharacters;
}

// Looks at members in use whose kid still exists; a required member nobody uses is left to
// IsSatisfied.
bool PoIGroup::IsEveryoneReady() const {
  CharacterManager* cm = aiworld::Characters();
  int ready = 0;
  for (int i = 0; i < mNumMembers; ++i) {
    const PoI* p = mMembers[i];
    if (p == nullptr || !p->IsBeingUsed()) continue;
    const Character* kid = cm != nullptr ? cm->GetCharacterByID(p->mInterested) : nullptr;
    if (kid == nullptr) continue;
    // 0.0025 is 0.05 squared: the kid has arrived within 5 cm of its place.
    if (DistanceSq(kid->GetPosition(), p->GetUsePosition().GetPos()) <= 0.0025f) {
      ++ready;
    } else if (!mAllowWait || mRequired[i]) {
      return false;
    }
  }
  return ready >= mMinCharacters;
}

int PoIGroup::GetPoIAreaFromDatabase(Key key) {
  Reading r(sClassKeyPoIGroups, key);
  return r ? r->GetInt32FromArray(sAttributeKeys[kArea], 0) : -1;
}
