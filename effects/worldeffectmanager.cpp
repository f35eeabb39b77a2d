/*
 * Creates one particle effect for each suitable collection of the database class and keeps their
 * GUIDs, through which SetEnabled later switches them together. Initialize leaves the set enabled,
 * so only a change from that state does any work.
 */
#include "effects/worldeffectmanager.h"

#include "core/attribclass.h"
#include "core/db.h"
#include "effects/partfxmanager.h"
#include "foundation/math/mat4math.h"
#include "foundation/system/printstr.h"

WorldEffectManager::WorldEffectManager() {
  for (GUID& g : mEffects) g = GUID_BAD;
}

WorldEffectManager::~WorldEffectManager() {
  mInitialised = false;
  mEnabled = false;
}

void WorldEffectManager::Initialize() {
  Attrib::Class* cls = bkIDatabase::GetClass("effects");
  const bkIDatabase::Key base = bkIDatabase::GetKey("base");
  for (bkIDatabase::Key key = cls ? cls->GetFirstCollection() : 0; key != 0;) {
    // The next key is fetched before this collection is worked on and destroyed.
    const bkIDatabase::Key next = cls->GetNextCollection(key);
    if (key != base) {
      bkDBCollection* c = bkIDatabase::GetCollection(cls, key);
      if (c) {
        hmVector3 pos(0, 0, 0);
        c->GetVector3FromArray("pos", 0, pos);
        const int kind = c->GetInt32FromArray("name", 0);
        // Kinds 1 to 3 all create the same effect; other values are passed over.
        if (kind >= 1 && kind <= 3) {
          if (mCount < kMaxEffects) {
            mEffects[mCount++] = gPartFxManager ? gPartFxManager->CreatePartFx("stadium_light", pos) : GUID_BAD;
          } else {
            PRINT_string("WorldEffectManager: more than %d world effects; the rest are left out\n", kMaxEffects);
          }
        }
        bkIDatabase::DestroyCollection(c);
      }
    }
    key = next;
  }
  mInitialised = true;
  mEnabled = true;
}

void WorldEffectManager::SetEnabled(bool enabled) {
  if (enabled == mEnabled) return;
  // Effects are looked up by GUID at every switch, and those not found are skipped.
  for (int i = 0; i < mCount; ++i)
    if (PartFx* fx = gPartFxManager ? gPartFxManager->GetPartFx(mEffects[i]) : nullptr) fx->mEnabled = enabled;
  mEnabled = enabled;
}
