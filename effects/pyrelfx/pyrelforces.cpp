/*
 * Loads constant forces from effect text, keeps the loaded ones in an attached list and sums them
 * for the particles; also blends a colour towards distance fog. The parser has the manager create
 * an effect with one record per FORCE section, then fills the records in text order. An effect
 * counts towards the sum only between DefinitionAttach and DefinitionRemove or EffectDestroy. The
 * list is threaded through the effects themselves, so an effect can be in it only once.
 */
#include "effects/pyrelfx/pyrelforces.h"

#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyreltext.h"

cPyrelForceManager cPyrelForceManager::mSingleton;
cPyrelFog cPyrelFog::mSingleton;

namespace {
sPyrelMemberToken gForceTokens[] = {
    {PYREL_MEMBER_VECTOR, 0, uint32_t(offsetof(sPyrelForce, vector)), "VECTOR", 0},
    {0, 0, 0, nullptr, 0},
};
// Built on the first call and then shared by every FORCE record that is parsed.
const cPyrelTokenTable& ForceTable() {
  static const cPyrelTokenTable table(gForceTokens);
  return table;
}
}  // namespace

cPyrelForceEffect* cPyrelForceManager::EffectCreate(const char*, unsigned int count) {
  auto* fe = static_cast<cPyrelForceEffect*>(PyrelTaggedAlloc(mAlloc, sizeof(cPyrelForceEffect), "Pyrel::Force::"));
  if (!fe) return nullptr;
  std::memset(fe, 0, sizeof *fe);
  fe->mForces = static_cast<sPyrelForce*>(
      PyrelTaggedAlloc(mAlloc, sizeof(sPyrelForce) * (count ? count : 1ul), "Pyrel::Force::Records"));
  // Both blocks or neither: a failed record array gives the effect block back, so callers never
  // see an effect without records. A count of 0 still gets one record, which keeps the pointer
  // non-null.
  if (!fe->mForces) {
    mAlloc->Free(fe, 0);
    return nullptr;
  }
  for (unsigned i = 0; i < (count ? count : 1u); ++i) new (&fe->mForces[i]) sPyrelForce();
  fe->mCount = count;
  ++mCount;
  return fe;
}

void cPyrelForceManager::EffectDestroy(cPyrelForceEffect* fe) {
  if (!fe) return;
  // A destroyed effect must not stay in the attached list.
  for (cPyrelForceEffect** link = &mAttached; *link; link = &(*link)->mNext)
    if (*link == fe) {
      *link = fe->mNext;
      break;
    }
  mAlloc->Free(fe->mForces, 0);
  mAlloc->Free(fe, 0);
  --mCount;
}

void cPyrelForceManager::DefinitionAttach(cPyrelEffectDefinition* def) {
  if (!def || !def->mForces) return;
  // Linking an effect twice would make the list loop back on itself, and CollectForces would never
  // end.
  for (cPyrelForceEffect* f = mAttached; f; f = f->mNext)
    if (f == def->mForces) return;
  def->mForces->mNext = mAttached;
  mAttached = def->mForces;
}

void cPyrelForceManager::DefinitionRemove(cPyrelEffectDefinition* def) {
  if (!def || !def->mForces) return;
  for (cPyrelForceEffect** link = &mAttached; *link; link = &(*link)->mNext)
    if (*link == def->mForces) {
      *link = def->mForces->mNext;
      def->mForces->mNext = nullptr;
      return;
    }
}

// The position is ignored, so a force acts equally everywhere. With (0, -10, 0) and (2, 0, 0)
// attached and dt 0.5, out becomes (1, -5, 0).
int cPyrelForceManager::CollectForces(const cVector&, float dt, cVector& out) const {
  out.Zero();
  if (dt == 0) return 0;
  for (const cPyrelForceEffect* f = mAttached; f; f = f->mNext)
    for (uint32_t i = 0; i < f->mCount; ++i) out += f->mForces[i].vector * dt;
  return 0;
}

cPyrelForceEffect* cPyrelForceParser::TextLoad(const char* text, unsigned int len, unsigned int& pos,
                                               const char*) {
  const unsigned int n = cPyrelArgsParser::GetChunkCount(text, pos, len, "FORCE");
  if (n == 0) return nullptr;
  cPyrelForceEffect* fe = cPyrelForceManager::mSingleton.EffectCreate("FORCE", n);
  cPyrelArgsParser args;
  int depth = 0;
  unsigned int closed = 0;
  bool inRecord = false;
  while (pos < len) {
    pos = args.BuildArgs(text, pos, len);
    if (args.IsChunkHeader()) {
      // The limit keeps the index within the n records that were allocated.
      if (strcasecmp(args.Arg(1), "FORCE") == 0 && closed < n) inRecord = true;
      continue;
    }
    if (args.FirstIs('{')) {
      ++depth;
      continue;
    }
    if (args.FirstIs('}')) {
      if (inRecord) {
        inRecord = false;
        ++closed;
      }
      // The section's own brace brings depth back to 0 and ends the loop, while a record's brace
      // only brings it from 2 to 1.
      if (--depth <= 0) break;
      continue;
    }
    // When creation failed the loop still runs without storing anything, so pos ends up past the
    // section.
    if (inRecord && fe && !args.Empty()) ForceTable().MemberBuild(args, &fe->mForces[closed], nullptr);
  }
  // A record whose closing brace never came is left out of the count.
  if (fe) fe->mCount = closed;
  return fe;
}

// With start 10 and density 2, a distance of 30 gives table entry 40. If that entry has alpha 64,
// t is 0.5, and a channel of 200 against a fog channel of 100 becomes 150. The top byte fades
// towards 0 instead of a fog value, so 255 becomes 127.
uint32_t cPyrelFog::GetFoggedRGBA(float distance, uint32_t rgba) const {
  const float d = distance - mStart;
  // Written as a negated test so that a NaN distance also returns the colour unchanged.
  if (!(d >= 0)) return rgba;
  const float steps = d * mDensity;
  const unsigned index = steps >= 255 ? 255u : steps > 0 ? unsigned(steps) : 0u;
  const uint32_t fog = mColours[index];
  const float t = float(fog >> 24) * 0.0078125f;
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const float c = float(rgba >> (8 * i) & 0xFFu);
    const float f = i < 3 ? float(fog >> (8 * i) & 0xFFu) : 0.0f;
    out |= (uint32_t(int32_t(c + t * (f - c))) & 0xFFu) << (8 * i);
  }
  return out;
}
