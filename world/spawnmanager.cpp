/*
 * Fills an area with kids from database outlines and removes them again. SetupArea takes each
 * spawn_regions collection whose area matches, gives its outline and key to a free SpawnRegion,
 * and calls Initialize, which reads the kinds and, for an active region, spawns every kid through
 * AddToSpawnQueue. GetSpawnLocation picks where each one stands. Regions are reused slots in a
 * fixed array and keep kids by GUID, while OnCharacterRemoved passes removals back to the region's
 * counts. SpawnManager::Initialize must come before SetupArea, because without a CharacterManager
 * nothing is spawned.
 */
#include "world/spawnmanager.h"

#include <algorithm>
#include <cstdio>

#include "core/attribclass.h"
#include "core/db.h"
#include "core/enums.h"
#include "engine/physics/physicsmanager.h"
#include "foundation/math/trig.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/drawimmediate.h"
#include "graphics/runtime/state.h"
#include "world/WorldManager.h"
#include "world/areamanager.h"
#include "world/ai/aiworld.h"
#include "world/ai/poi.h"
#include "world/ai/poimanager.h"
#include "world/ai/worldaientities.h"
#include "world/ai/zizizurevor.h"
#include "world/aicharactercontrol.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/placeables.h"

namespace {

constexpr int kStickerKingIdle = 239;

// The random offset along one side: whole units from the minimum corner. A
// side under one unit leaves only the corner's column.
float RandomOffset(float extent) {
  // A side of 7.8 gives whole = 7 and so offsets 0 to 6. The guard also keeps the modulo below
  // from dividing by zero.
  const unsigned int whole = extent >= 1.0f ? static_cast<unsigned int>(extent) : 0u;
  const unsigned int r = Vorn::Math::Random();
  return whole > 0 ? static_cast<float>(r % whole) : 0.0f;
}

}  // namespace

// Stores the outline and its bounding box, from which GetSpawnLocation draws random points. It
// must run before Initialize, which looks the collection up by mKey and may spawn inside the
// outline at once. An empty outline leaves the box as it was.
void SpawnRegion::SetOutline(const hmVector3* vertices, int count, uint64_t key) {
  mKey = key;
  if (count > kMaxVertices) {
    PRINT_string("SpawnRegion: %d vertices, the first %d kept\n", count, kMaxVertices);
    count = kMaxVertices;
  }
  mNumVertices = count > 0 ? count : 0;
  for (int i = 0; i < mNumVertices; ++i) mVertices[i] = vertices[i];
  if (mNumVertices == 0) return;
  mMinX = mMaxX = mVertices[0].x;
  mMinZ = mMaxZ = mVertices[0].z;
  for (int i = 1; i < mNumVertices; ++i) {
    mMinX = std::min(mMinX, mVertices[i].x);
    mMaxX = std::max(mMaxX, mVertices[i].x);
    mMinZ = std::min(mMinZ, mVertices[i].z);
    mMaxZ = std::max(mMaxZ, mVertices[i].z);
  }
}

// The counters are reset first because the slot may have served another area. If the collection is
// not found, the region ends up initialized but inactive, with no kinds.
void SpawnRegion::Initialize(CharacterManager* characters) {
  mNumSpawned = 0;
  mCharacters = characters;
  mNumKinds = 0;
  mNumDefaultPoIs = 0;
  bkDBCollection* region = bkIDatabase::GetCollection("spawn_regions", mKey);
  mActiveState = region != nullptr ? region->GetInt16FromArray("active_state", 0) : 0;
  if (region != nullptr) {
    for (int d = 0; d < kMaxKinds; ++d) {
      char countName[16], idName[16];
      std::snprintf(countName, sizeof countName, "kid%d_count", d);
      std::snprintf(idName, sizeof idName, "kid%d_id", d);
      const int count = region->GetUInt8FromArray(countName, 0);
      if (count <= 0) continue;
      // Kinds are packed, so an index into mKinds need not match the number in the database name:
      // with kid0_count 0 and kid1_count 3, kid1 becomes kind 0. Assigning a fresh Kind clears
      // what an earlier area left in the slot, including its mSpawned count.
      Kind& k = mKinds[mNumKinds++];
      k = Kind();
      k.mToSpawn = static_cast<uint16_t>(count);
      const bkIDatabase::Key idKey = bkIDatabase::GetKey(idName);
      k.mKey = region->GetRefCollectionFromArray(idKey, 0);
      const bkIDatabase::Key kidClass = region->GetRefClassFromArray(idKey, 0);
      if (bkDBCollection* bestiary = bkIDatabase::GetCollection("bestiary", k.mKey)) {
        k.mStartFacing = bestiary->GetFloatFromArray("start_direction", 0);
        bkIDatabase::DestroyCollection(bestiary);
      }
      // The kid reference names both a class and a collection. The same key is looked up in
      // bestiary for the facing and in the referenced class for variation and personal space; if
      // either is not found, the defaults stay.
      if (bkDBCollection* kid = bkIDatabase::GetCollection(kidClass, k.mKey)) {
        k.mVariation = kid->GetInt8FromArray("variation", 0);
        k.mPersonalSpace = kid->GetFloatFromArray("personal_space", 0);
        bkIDatabase::DestroyCollection(kid);
      }
    }
    const bkIDatabase::Key pois = bkIDatabase::GetKey("default_pois");
    int n = region->GetArrayCount(pois);
    if (n > kMaxDefaultPoIs) {
      PRINT_string("SpawnRegion: %d default points of interest, the first %d kept\n", n, kMaxDefaultPoIs);
      n = kMaxDefaultPoIs;
    }
    for (int i = 0; i < n; ++i) mDefaultPoIs[mNumDefaultPoIs++] = region->GetRefCollectionFromArray(pois, i);
    bkIDatabase::DestroyCollection(region);
  }
  if (mActiveState != 0)
    for (unsigned int k = 0; k < mNumKinds; ++k)
      for (int i = 0; i < mKinds[k].mToSpawn; ++i) AddToSpawnQueue(k);
  mInitialized = true;
}

void SpawnRegion::UnInitialize() {
  // Removals reported during this loop reach Despawn, which changes only the per-kind counts, so
  // mSpawned and mNumSpawned hold still while they are walked.
  if (mCharacters != nullptr)
    for (int i = 0; i < mNumSpawned; ++i) mCharacters->DespawnCharacter(mSpawned[i], true);
  mNumSpawned = 0;
  mInitialized = false;
}

// Spawns one kid straight away; nothing is queued. A kid is dropped without a retry when the
// region is full, no free spot is found or the character cannot be made.
void SpawnRegion::AddToSpawnQueue(unsigned int kind) {
  if (kind >= mNumKinds || mCharacters == nullptr) return;
  if (mNumSpawned >= kMaxSpawned) {
    PRINT_string("SpawnRegion: already %d kids, no more spawned\n", kMaxSpawned);
    return;
  }
  Kind& k = mKinds[kind];
  hmVector3 p;
  if (!GetSpawnLocation(&p, k.mPersonalSpace)) return;
  // Sampled points have y = 0, so the height is taken from the ground once x and z are settled.
  if (PhysicsManager* physics = aiworld::Physics()) p.y = physics->GetGroundHeight(&p, 50.0f);
  Character* c = mCharacters->SpawnCharacter(k.mKey, &p, this, kind, false, 0, k.mVariation);
  if (c == nullptr) return;
  c->mState.SetRot(k.mStartFacing);
  // Counted only once the character exists. The next kid's point of interest is chosen by
  // mNumSpawned, so a failed spawn leaves that point for the next one.
  ++k.mSpawned;
  mSpawned[mNumSpawned++] = c->GetID();

  auto* control = dynamic_cast<AICharacterControl*>(c->mAIControl);
  if (control == nullptr) return;
  // The order decides the AI: the sticker king idle wins over mStatic, and whoever has neither
  // gets the play entity. A kid without an AICharacterControl has already returned above, but
  // stays spawned and counted.
  if (c->mState.mHasStickerKingIdle) {
    if (auto* e = NewAIEntity<MetaWorldStaticAIEntity>(c)) {
      e->SetAnimID(kStickerKingIdle);
      control->SetAIEntity(e);
    }
  } else if (c->mState.mStatic) {
    if (auto* e = NewAIEntity<MetaWorldStaticAIEntity>(c)) {
      e->SetAnimID(c->mState.mStaticAnim);
      if (c->mState.mLinkedPlaceableName.length() > 0)
        if (PlaceableManager* placeables = aiworld::Placeables())
          e->SetLinkedPlaceable(placeables->GetPlaceable(c->mState.mLinkedPlaceableName.c_str()));
      control->SetAIEntity(e);
    }
  } else if (auto* e = NewAIEntity<MetaWorldPlayAIEntity>(c)) {
    control->SetAIEntity(e);
  }
}

// Lowers the count for one kind. The test for zero matters because mSpawned is unsigned and would
// wrap to 65535. The id stays in the region's list, whose order GetDefaultPoIKey depends on.
void SpawnRegion::Despawn(unsigned int kind) {
  if (kind < mNumKinds && mKinds[kind].mSpawned > 0) --mKinds[kind].mSpawned;
}

// With a square from (10,10) to (20,20), the segment from (15,12) to the origin crosses only the z
// = 10 edge, at x = 12.5 (t = 1/6, u = 0.25), so the result is true. From (30,24) it crosses x =
// 20 and then z = 10, two crossings, so the result is false.
bool SpawnRegion::IsInside(const hmVector3& p) const {
  int crossings = 0;
  for (int i = 0; i < mNumVertices; ++i) {
    const hmVector3& a = mVertices[i];
    const hmVector3& b = mVertices[(i + 1) % mNumVertices];
    // p + t (0 - p) = a + u (b - a), both t and u strictly inside (0, 1).
    const float dx = -p.x, dz = -p.z;
    const float ex = b.x - a.x, ez = b.z - a.z;
    const float den = dx * ez - dz * ex;
    // A zero denominator means the segment and the edge are parallel, or one of them has no
    // length, so there is no single crossing to count.
    if (den == 0.0f) continue;
    const float wx = a.x - p.x, wz = a.z - p.z;
    const float t = (wx * ez - wz * ex) / den;
    const float u = (wx * dz - wz * dx) / den;
    if (t > 0.0f && t < 1.0f && u > 0.0f && u < 1.0f) ++crossings;
  }
  return (crossings & 1) != 0;
}

// Tries three sources in order: the only vertex of a one-point outline, the default point of
// interest at index mNumSpawned, then random points in the bounding box. Only the random points
// are tested for clearance and for lying inside the outline. On false, out is left untouched.
bool SpawnRegion::GetSpawnLocation(hmVector3* out, float personalSpace) const {
  if (mNumVertices == 1) {
    *out = mVertices[0];
    return true;
  }
  if (mNumSpawned < mNumDefaultPoIs) {
    ZizizurEvor* ai = ZizizurEvor::Get();
    if (const PoI* p = ai != nullptr && ai->GetPoIManager() != nullptr
                           ? ai->GetPoIManager()->GetPoIFromKey(mDefaultPoIs[mNumSpawned])
                           : nullptr) {
      *out = p->GetUsePosition().GetPos();
      return true;
    }
  }
  int failures = 0;
  // failures runs from 0 to 100, so at most 101 points are tried before giving up. This bounds the
  // time spent on a crowded or very thin region.
  while (failures <= kMaxTries) {
    const hmVector3 p(mMinX + RandomOffset(mMaxX - mMinX), 0.0f, mMinZ + RandomOffset(mMaxZ - mMinZ));
    bool clear = true;
    if (mCharacters != nullptr)
      for (int s = 0; s < CharacterManager::kMaxCharacters && clear; ++s) {
        const Character* c = mCharacters->GetCharacter(s);
        if (c == nullptr) continue;
        // Squared distances avoid a square root. Two kids with a personal space of 0.5 each need
        // 1.001 between them, so a point exactly 1.0 away is refused.
        const float sum = personalSpace + c->mState.mPersonalSpace + 0.001f;
        const float dx = c->GetPosition().x - p.x, dz = c->GetPosition().z - p.z;
        clear = dx * dx + dz * dz >= sum * sum;
      }
    if (clear && IsInside(p)) {
      *out = p;
      return true;
    }
    ++failures;
  }
  return false;
}

// Pairs the i-th spawned kid with the i-th default point. With five kids and three points, the
// last two get 0, as does an unknown id.
uint64_t SpawnRegion::GetDefaultPoIKey(GUID kid) const {
  const int n = std::min(mNumSpawned, mNumDefaultPoIs);
  for (int i = 0; i < n; ++i)
    if (mSpawned[i] == kid) return mDefaultPoIs[i];
  return 0;
}

SpawnManager::~SpawnManager() {
  // Detaches first so that the character manager is not left with a pointer to a destroyed
  // listener. The character manager must still be alive here unless UnInitialize has already
  // cleared mCharacters.
  if (mCharacters != nullptr) mCharacters->SetSpawnListener(nullptr);
  delete mDrawer;
}

void SpawnManager::Initialize(CharacterManager* characters) {
  // When the character manager changes, the old one must stop reporting to this object.
  if (mCharacters != nullptr && mCharacters != characters) mCharacters->SetSpawnListener(nullptr);
  mNumRegions = 0;
  mCharacters = characters;
  if (mCharacters != nullptr) mCharacters->SetSpawnListener(this);
  mInitialized = true;
}

void SpawnManager::UnInitialize() {
  DestroyCurrentSpawnRegions();
  // The kids despawned above have told their regions; later removals have no
  // region left to tell.
  if (mCharacters != nullptr) mCharacters->SetSpawnListener(nullptr);
  mCharacters = nullptr;
  mInitialized = false;
}

// Searches every slot rather than the first mNumRegions, because SetupArea raises that count only
// after a region's Initialize has returned.
void SpawnManager::OnCharacterRemoved(SpawnRegion* region, unsigned int spawnIndex) {
  // Only regions of this manager; a stale pointer from another owner is ignored.
  for (int i = 0; i < kMaxRegions; ++i)
    if (region == &mRegions[i]) {
      region->Despawn(spawnIndex);
      return;
    }
}

// Appends to the regions already present, so the previous area's must be destroyed first for their
// kids to go and their slots to be free.
void SpawnManager::SetupArea(Enums::AreaType area) {
  Attrib::Class* cls = bkIDatabase::GetClass("spawn_regions");
  if (cls == nullptr) return;
  const bkIDatabase::Key base = bkIDatabase::GetKey("base");
  const bkIDatabase::Key vertices = bkIDatabase::GetKey("vertices");
  for (bkIDatabase::Key key = cls->GetFirstCollection(); key != 0; key = cls->GetNextCollection(key)) {
    if (key == base) continue;
    bkDBCollection* c = bkIDatabase::GetCollection(cls, key);
    if (c == nullptr) continue;
    if (c->GetInt32FromArray("area", 0) == area) {
      if (mNumRegions >= kMaxRegions) {
        PRINT_string("SpawnManager: more than %d regions in the area, the rest left out\n", kMaxRegions);
        bkIDatabase::DestroyCollection(c);
        break;
      }
      hmVector3 outline[SpawnRegion::kMaxVertices + 1];
      int n = c->GetArrayCount(vertices);
      // One more than fits is read so that the region can report the cut.
      if (n > SpawnRegion::kMaxVertices + 1) n = SpawnRegion::kMaxVertices + 1;
      for (int i = 0; i < n; ++i) c->GetVector3FromArray(vertices, i, outline[i]);
      SpawnRegion& r = mRegions[mNumRegions];
      // SetOutline supplies the key with which Initialize opens the collection again for itself,
      // so this handle can be released in between.
      r.SetOutline(outline, n, key);
      bkIDatabase::DestroyCollection(c);
      r.Initialize(mCharacters);
      ++mNumRegions;
      continue;
    }
    bkIDatabase::DestroyCollection(c);
  }
}

void SpawnManager::DestroyCurrentSpawnRegions() {
  for (int i = 0; i < mNumRegions; ++i)
    if (mRegions[i].mInitialized) mRegions[i].UnInitialize();
  mNumRegions = 0;
}

void SpawnManager::Update(int ms) {
  for (int i = 0; i < mNumRegions; ++i)
    if (mRegions[i].mInitialized) mRegions[i].Update(ms);
}

void SpawnManager::Draw(Ren::SceneContext&) {
  // The outlines are a developer aid; nothing is drawn while the switch is off.
  if (!gDrawSpawnRegions) return;
  PhysicsManager* physics = aiworld::Physics();
  const AreaManager* area = gWorld != nullptr && gWorld->mCurrentWorld != nullptr
                                ? gWorld->mCurrentWorld->mAreaManager
                                : nullptr;
  for (int i = 0; i < mNumRegions; ++i) {
    const SpawnRegion& r = mRegions[i];
    if (!r.mInitialized || r.mNumVertices == 0) continue;
    if (mDrawer == nullptr) mDrawer = new VornGL::DrawImmediate;
    if (mDrawer == nullptr) return;
    auto* state = static_cast<VornGL::GeoPrimStateExtension*>(mDrawer->GetState());
    state->SetTextureEnable(false);
    state->SetCullEnable(false);
    static const MATRIX4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    mDrawer->SetLocalMatrix(&kIdentity);
    mDrawer->SetTexture(nullptr);
    mDrawer->SetVertexType(VornGL::VT_POSITION_F32 | VornGL::VT_COLOUR_RGBA8);
    mDrawer->Begin(VornGL::PRIM_LINE_STRIP);
    for (int v = 0; v < r.mNumVertices; ++v) {
      hmVector3 p = r.mVertices[v];
      // Ground height and lift are applied in flat world coordinates, before the bend, since the
      // bend is computed from the flat position.
      if (physics != nullptr) p.y = physics->GetGroundHeight(&p, 50.0f);
      p.y += kOutlineLift;
      // Bent onto the curved world like everything else drawn on the ground.
      if (area != nullptr) {
        hmMatrix4 m;
        area->CalcRenderingModelMatrix(p, m);
        // Elements 12 to 14 hold the matrix's translation, which is where the bent point lies.
        p = hmVector3(m.m[12], m.m[13], m.m[14]);
      }
      mDrawer->AddColour(kOutlineColour);
      mDrawer->AddCoord(COORD3(p.x, p.y, p.z));
    }
    mDrawer->End();
  }
}
