/*
 * Builds shape effects from text and evaluates them for a given time. TextLoad makes an effect,
 * adds a descriptor for each shape chunk it accepts and fills members through token tables that
 * map key names to byte offsets. DefinitionAttach puts an effect's descriptors into render groups;
 * Render walks those groups, has each descriptor place itself for the bindings of its definition,
 * and hands the result to the current behaviour. cPyrelGeomSystem::AppInit must run first, since
 * it supplies the allocator and registers the plugins that descriptors are made from.
 */
#include "effects/pyrelfx/pyrelgeom.h"

#include <cstddef>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "effects/pyrelfx/particlelocator.h"
#include "effects/pyrelfx/particlematerial.h"
#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyreleffectdefinition.h"
#include "effects/pyrelfx/pyrelparts.h"
#include "effects/pyrelfx/pyrelparticles.h"
#include "effects/pyrelfx/pyreltext.h"

cPyrelGeomEffectManager cPyrelGeomEffectManager::mSingleton;
cPyrelGeomPluginManager cPyrelGeomPluginManager::mSingleton;
// Set by AppInit. While it is null, GeomAlloc gives null and GeomFree does nothing, so effects and
// materials cannot be made before start-up.
Vorn::Allocator::ITaggedAllocator* cPyrelGeomSystem::mAlloc = nullptr;

namespace {

// Token rows address a member by its byte offset, so members may be reordered freely, but a
// member's type must keep matching the PYREL_MEMBER type in its row.
#define OFF(type, field) uint32_t(offsetof(type, field))

// Gives raw memory, so the caller constructs the object in place and treats null as failure.
void* GeomAlloc(unsigned long size, const char* label) {
  Vorn::Allocator::ITaggedAllocator* a = cPyrelGeomSystem::mAlloc;
  return a ? PyrelTaggedAlloc(a, size, label) : nullptr;
}
// Runs no destructor or DeInit; whatever the object owns must be released before this call.
void GeomFree(void* p) {
  if (p && cPyrelGeomSystem::mAlloc) cPyrelGeomSystem::mAlloc->Free(p, 0);
}

// ---- the shape kinds ---------------------------------------------------------------
struct sCube {
  // These initialisers are the shape's defaults: tGeomBehaviour::Init assigns a fresh P, so a key
  // that the text leaves out keeps the value given here.
  float width = 1, height = 1, depth = 1;
};
struct sCylinder {
  float botWidth = 1, topWidth = 1, height = 1;
  uint32_t subdivisions = 8;
};
struct sQuad {
  float width = 1, height = 1, dotProdBase = 1, dotProdScale = 0;
};
struct sSphere {
  float radius = 1, height = 1, u0 = 0, u1 = 1, v0 = 0, v1 = 1;
  uint32_t subdivisions = 8;
};
struct sSpline {
  uint32_t controlPointCount = 16;
  float width = 0.1f, wobble = 1;
};

// The tables are passed on as bare pointers with no length, so the closing row with a null name is
// needed to mark the end.
sPyrelMemberToken gCubeTokens[] = {{PYREL_MEMBER_FP32, 0, OFF(sCube, width), "WIDTH", 0},
                                   {PYREL_MEMBER_FP32, 0, OFF(sCube, height), "HEIGHT", 0},
                                   {PYREL_MEMBER_FP32, 0, OFF(sCube, depth), "DEPTH", 0},
                                   {0, 0, 0, nullptr, 0}};
sPyrelMemberToken gCylinderTokens[] = {{PYREL_MEMBER_FP32, 0, OFF(sCylinder, botWidth), "BOT_WIDTH", 0},
                                       {PYREL_MEMBER_FP32, 0, OFF(sCylinder, topWidth), "TOP_WIDTH", 0},
                                       {PYREL_MEMBER_FP32, 0, OFF(sCylinder, height), "HEIGHT", 0},
                                       {PYREL_MEMBER_U32, 0, OFF(sCylinder, subdivisions), "SUBDIVISIONS", 0},
                                       {0, 0, 0, nullptr, 0}};
sPyrelMemberToken gQuadTokens[] = {{PYREL_MEMBER_FP32, 0, OFF(sQuad, width), "WIDTH", 0},
                                   {PYREL_MEMBER_FP32, 0, OFF(sQuad, height), "HEIGHT", 0},
                                   {PYREL_MEMBER_FP32, 0, OFF(sQuad, dotProdBase), "DOTPROD_BASE", 0},
                                   {PYREL_MEMBER_FP32, 0, OFF(sQuad, dotProdScale), "DOTPROD_SCALE", 0},
                                   {0, 0, 0, nullptr, 0}};
sPyrelMemberToken gSphereTokens[] = {{PYREL_MEMBER_FP32, 0, OFF(sSphere, radius), "RADIUS", 0},
                                     {PYREL_MEMBER_FP32, 0, OFF(sSphere, height), "HEIGHT", 0},
                                     {PYREL_MEMBER_FP32, 0, OFF(sSphere, u0), "U0", 0},
                                     {PYREL_MEMBER_FP32, 0, OFF(sSphere, u1), "U1", 0},
                                     {PYREL_MEMBER_FP32, 0, OFF(sSphere, v0), "V0", 0},
                                     {PYREL_MEMBER_FP32, 0, OFF(sSphere, v1), "V1", 0},
                                     {PYREL_MEMBER_U32, 0, OFF(sSphere, subdivisions), "SUBDIVISIONS", 0},
                                     {0, 0, 0, nullptr, 0}};
sPyrelMemberToken gSplineTokens[] = {
    {PYREL_MEMBER_U32, 0, OFF(sSpline, controlPointCount), "CONTROL_POINT_COUNT", 0},
    {PYREL_MEMBER_FP32, 0, OFF(sSpline, width), "WIDTH", 0},
    {PYREL_MEMBER_FP32, 0, OFF(sSpline, wobble), "WOBBLE", 0},
    {0, 0, 0, nullptr, 0}};

// One class serves the shape kinds: P holds the values and Tokens describes P's layout, so the two
// must be written for each other. The offsets count from mParams and not from the behaviour, which
// is why readers go through Params().
template <typename P, sPyrelMemberToken* Tokens>
class tGeomBehaviour : public cPyrelGeomBehaviour {
 public:
  void Init() override { mParams = P(); }
  unsigned int GetSize() const override { return sizeof *this; }
  const cPyrelTokenTable& GetpTokenTable() const override {
    // Built on first use and then shared by the behaviours of this kind.
    static const cPyrelTokenTable t(Tokens);
    return t;
  }
  void* Params() override { return &mParams; }
  P mParams;
};

// Factory for one shape kind. The name and label pointers are kept, not copied, so they must
// outlive the plugin, as string literals do.
template <typename P, sPyrelMemberToken* Tokens>
class tGeomPlugin : public cPyrelGeomPlugin {
  using Beh = tGeomBehaviour<P, Tokens>;

 public:
  tGeomPlugin(const char* name, const char* label) : mName(name), mLabel(label) {}
  const cPyrelTokenTable& GetpTokenTable() const override {
    static const cPyrelTokenTable t(Tokens);
    return t;
  }
  const char* GetpName() const override { return mName; }
  unsigned int GetBehaviourSize() const override { return sizeof(Beh); }
  // Needs the allocator that AppInit stores at registration; before that the result is null. The
  // object is built with placement new, so it has to go back through BehaviourDestroy and not
  // through delete.
  cPyrelGeomBehaviour* BehaviourCreate() override {
    void* mem = mAlloc ? PyrelTaggedAlloc(mAlloc, GetBehaviourSize(), mLabel) : nullptr;
    if (!mem) return nullptr;
    Beh* b = new (mem) Beh();
    b->mNext = nullptr;
    b->Init();
    return b;
  }

 private:
  const char* mName;
  const char* mLabel;
};

// The first string is the name GetpPlugin compares without regard to case, so "cube" finds this
// plugin too. The second only labels the allocations.
tGeomPlugin<sCube, gCubeTokens> gCube("Cube", "Pyrel::GeomPluginCube::Beh::");
tGeomPlugin<sCylinder, gCylinderTokens> gCylinder("Cylinder", "Pyrel::GeomPluginCylinder::Beh::");
tGeomPlugin<sQuad, gQuadTokens> gQuad("Quad", "Pyrel::GeomPluginQuad::Beh::");
tGeomPlugin<sSphere, gSphereTokens> gSphere("Sphere", "Pyrel::GeomPluginSphere::Beh::");
tGeomPlugin<sSpline, gSplineTokens> gSpline("Spline", "Pyrel::GeomPluginSpline::Beh::");

// ---- the descriptor's keys -------------------------------------------------------------
cKeyStringTable::Entry gWaveTypeStrings[] = {{0, "NONE", 0},   {1, "NOISE", 0},        {2, "NOISE_SMOOTH", 0},
                                             {3, "SQUARE", 0}, {4, "SAWTOOTH", 0},     {5, "SAWTOOTH_INV", 0},
                                             {6, "SIN", 0},    {7, "TRIANGLE", 0}};
// The entry count comes from the array itself, so added names are covered. Each entry pairs a word
// with its number, so SIN stands for 6.
cKeyStringTable gWaveTypeTable(sizeof gWaveTypeStrings / sizeof gWaveTypeStrings[0], gWaveTypeStrings);

// Generates the descriptor's key table at run time. Each of the three trajectories gives 45 keys
// and the remaining members 23, which makes 158 keys and one closing row.
struct DescriptorKeys {
  // Holds the text that the tokens' name pointers refer to, so it must not change after the
  // constructor ends.
  std::vector<std::string> names;
  std::vector<sPyrelMemberToken> tokens;

  // The token's name stays null for now, because names may move its strings as it grows and
  // earlier pointers would dangle. The two vectors must stay matched index for index.
  void Add(uint32_t type, uintptr_t extra, uint32_t offset, const std::string& name) {
    names.push_back(name);
    tokens.push_back({type, extra, offset, nullptr, 0});
  }
  // Adds the keys of the trajectory that lies base bytes into the descriptor: 6 vectors, then 13
  // keys for each of 3 waves. With the prefix POS_, the Y wave's frequency becomes POS_WAVEY_FREQ
  // and its variance POS_WAVEY_FREQ_VARIANCE.
  void AddTrajectory(const std::string& p, uint32_t base) {
    using T = cPyrelTrajectory;
    Add(PYREL_MEMBER_VECTOR, 0, base + OFF(T, mBase), p + "BASE");
    Add(PYREL_MEMBER_VECTOR, 0, base + OFF(T, mVariance), p + "VARIANCE");
    Add(PYREL_MEMBER_VECTOR, 0, base + OFF(T, mVelBase), p + "VEL_BASE");
    Add(PYREL_MEMBER_VECTOR, 0, base + OFF(T, mVelVariance), p + "VEL_VARIANCE");
    Add(PYREL_MEMBER_VECTOR, 0, base + OFF(T, mAccBase), p + "ACC_BASE");
    Add(PYREL_MEMBER_VECTOR, 0, base + OFF(T, mAccVariance), p + "ACC_VARIANCE");
    const char* axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
      using W = cParticleWaveForm;
      // Adds up the trajectory's place in the descriptor, the wave array's place in the trajectory
      // and the waves before this one. For Y, a is 1, so one sizeof(W) is added.
      const uint32_t w = base + OFF(T, mWave) + uint32_t(a * sizeof(W));
      const std::string k = p + "WAVE" + axes[a] + "_";
      // The extra value carries the address of the wave name table here; for the plain number keys
      // it is 0.
      Add(PYREL_MEMBER_U32, reinterpret_cast<uintptr_t>(&gWaveTypeTable), w + OFF(W, mType), k + "TYPE");
      const struct {
        const char* n;
        uint32_t value, variance;
      } fields[] = {{"BASE", OFF(W, mBase), OFF(W, mBaseVariance)},
                    {"PHASE", OFF(W, mPhase), OFF(W, mPhaseVariance)},
                    {"FREQ", OFF(W, mFreq), OFF(W, mFreqVariance)},
                    {"AMP", OFF(W, mAmp), OFF(W, mAmpVariance)},
                    {"CLAMPMIN", OFF(W, mClampMin), OFF(W, mClampMinVariance)},
                    {"CLAMPMAX", OFF(W, mClampMax), OFF(W, mClampMaxVariance)}};
      for (const auto& f : fields) Add(PYREL_MEMBER_FP32, 0, w + f.value, k + f.n);
      for (const auto& f : fields) Add(PYREL_MEMBER_FP32, 0, w + f.variance, k + f.n + "_VARIANCE");
    }
  }
  DescriptorKeys() {
    using D = cPyrelGeomDescriptor;
    AddTrajectory("POS_", OFF(D, mPos));
    AddTrajectory("SCALE_", OFF(D, mScale));
    AddTrajectory("ROT_", OFF(D, mRot));
    Add(PYREL_MEMBER_FP32, 0, OFF(D, mDotProdBase), "DOTPROD_BASE");
    Add(PYREL_MEMBER_FP32, 0, OFF(D, mDotProdAdd), "DOTPROD_ADD");
    Add(PYREL_MEMBER_FP32, 0, OFF(D, mDotProdMax), "DOTPROD_MAX");
    Add(PYREL_MEMBER_FP32, 0, OFF(D, mDotProdMin), "DOTPROD_MIN");
    Add(PYREL_MEMBER_FP32, 0, OFF(D, mDotProdMul), "DOTPROD_MUL");
    Add(PYREL_MEMBER_FP32, 0, OFF(D, mDuration), "DURATION");
    Add(PYREL_MEMBER_FP32, 0, OFF(D, mFadeInTime), "FADE_IN_TIME");
    Add(PYREL_MEMBER_FP32, 0, OFF(D, mFadeOutTime), "FADE_OUT_TIME");
    Add(PYREL_MEMBER_U32, 0, OFF(D, mFrameLerpMode), "FRAME_LERP_MODE");
    const struct {
      const char* n;
      uint32_t mask;
    } flags[] = {{"FLAG_INFINITE", PG_FLAG_INFINITE},     {"FLAG_REPEAT", PG_FLAG_REPEAT},
                 {"FLAG_TRAJ_POS", PG_FLAG_TRAJ_POS},     {"FLAG_TRAJ_SCALE", PG_FLAG_TRAJ_SCALE},
                 {"FLAG_TRAJ_ROT", PG_FLAG_TRAJ_ROT},     {"FLAG_PIVOT", PG_FLAG_PIVOT},
                 {"FLAG_AXIS", PG_FLAG_AXIS},             {"FLAG_DOTPROD", PG_FLAG_DOTPROD},
                 {"FLAG_CAMFACE", PG_FLAG_CAMFACE},       {"FLAG_DISABLED", PG_FLAG_DISABLED},
                 {"FLAG_LIT", PG_FLAG_LIT}};
    // The flag keys share the offset of mFlags, and the mask in the extra value is what tells them
    // apart.
    for (const auto& f : flags) Add(PYREL_MEMBER_FLAG, f.mask, OFF(D, mFlags), f.n);
    Add(PYREL_MEMBER_FP32, 0, OFF(D, mLoopTime), "LOOP_TIME");
    Add(PYREL_MEMBER_FP32, 0, OFF(D, mPauseTime), "PAUSE_TIME");
    Add(PYREL_MEMBER_S32, 0, OFF(D, mPriority), "PRIORITY");
    // After this tokens is one longer than names, so the loop below must run over names, which
    // leaves the closing row's name null.
    tokens.push_back({0, 0, 0, nullptr, 0});
    // Has to come last: only when names has stopped growing do the c_str() pointers stay valid.
    for (size_t i = 0; i < names.size(); ++i) tokens[i].name = names[i].c_str();
  }
};

// RENDER_GROUP is the only key taken at effect level; the others belong to descriptors, behaviours
// and materials.
sPyrelMemberToken gEffectTokens[] = {{PYREL_MEMBER_U32, 0, OFF(cPyrelGeomEffect, mRenderGroup), "RENDER_GROUP", 0},
                                     {0, 0, 0, nullptr, 0}};
const cPyrelTokenTable& EffectTokens() {
  static const cPyrelTokenTable t(gEffectTokens);
  return t;
}

}  // namespace

// These references let other files name the plugins while the template types stay local to this
// one.
cPyrelGeomPlugin& gPyrelGeomPluginCube = gCube;
cPyrelGeomPlugin& gPyrelGeomPluginCylinder = gCylinder;
cPyrelGeomPlugin& gPyrelGeomPluginQuad = gQuad;
cPyrelGeomPlugin& gPyrelGeomPluginSphere = gSphere;
cPyrelGeomPlugin& gPyrelGeomPluginSpline = gSpline;

// The keys object is static because the table refers to its rows and strings from then on, and it
// comes first because t is built from it. A copied DescriptorKeys would hold tokens that still
// point at the strings of the original.
const cPyrelTokenTable& PyrelGeomDescriptorTokens() {
  static DescriptorKeys keys;
  static const cPyrelTokenTable t(keys.tokens.data());
  return t;
}

// ---- behaviours, plugins and trajectories ------------------------------------------------
void cPyrelGeomBehaviour::Lerp(const cPyrelGeomBehaviour& a, const cPyrelGeomBehaviour& b, float t) {
  // This object's table is applied to all three parameter blocks, so a, b and this must be the
  // same kind of shape.
  GetpTokenTable().Lerp(a.Params(), b.Params(), t, Params());
}

// Undoes BehaviourCreate: DeInit, then an explicit destructor call to match the placement new,
// then the memory. It does not look at mNext, so b must already be out of its list.
void cPyrelGeomPlugin::BehaviourDestroy(cPyrelGeomBehaviour* b) {
  if (!b) return;
  b->DeInit();
  b->~cPyrelGeomBehaviour();
  if (mAlloc) mAlloc->Free(b, 0);
}

void cPyrelTrajectory::Init() {
  mBase.Zero();
  mVariance.Zero();
  mVelBase.Zero();
  mVelVariance.Zero();
  mAccBase.Zero();
  mAccVariance.Zero();
  for (cParticleWaveForm& w : mWave) {
    w.Init();
    // Comes after Init so that it replaces whatever type Init chose.
    w.mType = PARTICLE_WAVE_NULL;
  }
}

// Each axis is (base + velocity * t + acceleration * t * t) * wave, with the first three varied by
// the seed. The acceleration is not halved: base 1, velocity 2, acceleration 3, t = 2 and a wave
// value of 1 give 1 + 4 + 12 = 17.
void cPyrelTrajectory::Update(cParticleRandomSeed& seed, float t, cVector& out) const {
  seed.Build(out, mBase, mVariance);
  cVector v, a;
  seed.Build(v, mVelBase, mVelVariance);
  seed.Build(a, mAccBase, mAccVariance);
  out.x += v.x * t + a.x * t * t;
  out.y += v.y * t + a.y * t * t;
  out.z += v.z * t + a.z * t * t;
  // The one seed goes by reference through all these calls, so their order (base, velocity,
  // acceleration, then waves z, y, x) is part of the result; changing it could change which random
  // value each one gets.
  const float wz = mWave[2].Evaluate(t, seed);
  const float wy = mWave[1].Evaluate(t, seed);
  const float wx = mWave[0].Evaluate(t, seed);
  // The wave multiplies the whole sum, base included, so a wave value of 0 puts the axis at 0
  // whatever the motion.
  out.x *= wx;
  out.y *= wy;
  out.z *= wz;
}

// ---- descriptors ---------------------------------------------------------------------------
void cPyrelGeomDescriptor::Init(cPyrelGeomPlugin* p) {
  // Pointers are overwritten without being freed, so Init is for fresh memory or for a descriptor
  // that has been through DeInit.
  mPos.Init();
  mScale.Init();
  mRot.Init();
  // The trajectory's Init has just zeroed this base. Without the 1 here, a shape with
  // FLAG_TRAJ_SCALE but no SCALE_BASE key would start at size 0.
  mScale.mBase.Set(1, 1, 1);
  mPivot.Set(0.5f, 0.5f, 0.5f);
  mAxis.Zero();
  mWord = 0;
  mDotProdBase = 0;
  mDotProdAdd = 0;  // no default of its own; cleared so it is never garbage
  mDotProdMax = mDotProdMin = mDotProdMul = 1.0f;
  mDuration = mCleared = mFadeInTime = mFadeOutTime = 0;
  mFrameLerpMode = 0;
  mFlags = 0;
  mLoopTime = mPauseTime = 0;
  mRenderGroup = 0;
  mPriority = 0;
  mMaterial = nullptr;
  mCurrent = mBehaviours = nullptr;
  mPlugin = p;
  // This behaviour belongs to the descriptor but stays outside mBehaviours, so Update does not
  // pick it. It is null without a plugin or when memory is short, and BehaviourDestroy accepts
  // that.
  mOwn = p ? p->BehaviourCreate() : nullptr;
  mDefinition = nullptr;
  mNext = mGroupNext = nullptr;
}

// Behaviours go back to the plugin that made them, so mPlugin must still be valid here. The
// pointers are cleared afterwards, so a second call finds nothing left to free.
void cPyrelGeomDescriptor::DeInit() {
  if (mPlugin) {
    mPlugin->BehaviourDestroy(mOwn);
    for (cPyrelGeomBehaviour* b = mBehaviours; b;) {
      // Read before the next call frees b.
      cPyrelGeomBehaviour* next = b->mNext;
      mPlugin->BehaviourDestroy(b);
      b = next;
    }
  }
  mOwn = nullptr;
  mBehaviours = mCurrent = nullptr;
  MaterialRemove();
}

// New behaviours go to the end of the list, so the first one added stays the head, which is the
// one Update makes current.
cPyrelGeomBehaviour* cPyrelGeomDescriptor::BehaviourAdd() {
  if (!mPlugin) return nullptr;
  cPyrelGeomBehaviour* b = mPlugin->BehaviourCreate();
  if (!b) return nullptr;
  PyrelListAppend(&mBehaviours, b);
  return b;
}

// A behaviour that is not in this list is left alone, so mOwn cannot be freed this way. mCurrent
// is cleared before b is destroyed and so does not keep pointing at freed memory.
void cPyrelGeomDescriptor::BehaviourRemove(cPyrelGeomBehaviour* b) {
  if (!PyrelListUnlink(&mBehaviours, b)) return;
  if (mCurrent == b) mCurrent = nullptr;
  if (mPlugin) mPlugin->BehaviourDestroy(b);
}

// The new material is made before the old one is dropped, so the old one stays in place when
// memory is short. The descriptor owns the result and holds one at a time.
cParticleMaterial* cPyrelGeomDescriptor::MaterialAdd() {
  void* mem = GeomAlloc(sizeof(cParticleMaterial), "Pyrel::Material::");
  if (!mem) return nullptr;
  auto* m = new (mem) cParticleMaterial();
  m->Init();
  MaterialRemove();
  mMaterial = m;
  return m;
}

void cPyrelGeomDescriptor::MaterialRemove() {
  if (!mMaterial) return;
  mMaterial->DeInit();
  GeomFree(mMaterial);
  mMaterial = nullptr;
}

// Returns -1 for an endless descriptor, otherwise the sum of its phases: duration 2, fade in 0.5,
// fade out 0.5 and pause 1 give 4. The loop time is not counted.
float cPyrelGeomDescriptor::GetDurationMax() const {
  if (mFlags & PG_FLAG_INFINITE) return -1.0f;
  return mDuration + mFadeInTime + mFadeOutTime + mPauseTime;
}

// Returns 0 when nothing is running. For a disabled descriptor or a binding without a trigger,
// fade and time are then 0 as well; in the other cases phase, fade and time are what the trigger
// makes of this descriptor's timings.
int cPyrelGeomDescriptor::IsActive(const cTime& now, cPyrelBindings* b, float& fade, float& time) const {
  fade = time = 0;
  if ((mFlags & PG_FLAG_DISABLED) || !b || !b->mTrigger) return 0;
  return b->mTrigger->GetStatus(now, mFadeInTime, mDuration, mFadeOutTime, mPauseTime, mLoopTime,
                                mFlags & PG_FLAG_INFINITE, fade, time);
}

// Places the shape for one binding and returns its phase. When it returns 0, neither out nor
// mCurrent has been written, so the caller must test the result before using them.
int cPyrelGeomDescriptor::Update(const cTime& now, cPyrelBindings& b, sPyrelGeomDesTransform* out) {
  float fade = 0, time = 0;
  const int phase = IsActive(now, &b, fade, time);
  if (phase == 0) return 0;
  cParticleRandomSeed seed;
  // Each call starts again from the binding's own seed, so a shape keeps its random variation from
  // one call to the next instead of jumping about.
  seed.s = b.mSeed;
  // A trajectory whose flag is off gives a neutral value: 0 for position and rotation but 1 for
  // scale, because a scale of 0 would make the shape vanish.
  if (mFlags & PG_FLAG_TRAJ_POS) mPos.Update(seed, time, out->position); else out->position.Zero();
  if (mFlags & PG_FLAG_TRAJ_ROT) mRot.Update(seed, time, out->rotation); else out->rotation.Zero();
  if (mFlags & PG_FLAG_TRAJ_SCALE) mScale.Update(seed, time, out->scale); else out->scale.Set(1, 1, 1);
  out->time = time;
  // Takes the head of the list, which is null for a descriptor without behaviours; Render tests
  // for that.
  mCurrent = mBehaviours;
  return phase;
}

// ---- effects and managers --------------------------------------------------------------------
void cPyrelGeomEffect::Init(const char* name) {
  // Only the hash is kept, so the effect's name cannot be read back and the caller's string need
  // not live on.
  mNameHash = ELFHASH::BuildHash(name ? name : "");
  mWord = mDescriptorCount = mRenderGroup = 0;
  mFirst = nullptr;
  mNext = nullptr;
}

void cPyrelGeomEffect::DeInit() { PyrelDescriptorsClear(&mFirst, mDescriptorCount, GeomFree); }

// The GeomAlloc passed here pairs with the GeomFree given to DeInit and DescriptorRemove, so they
// must change together.
cPyrelGeomDescriptor* cPyrelGeomEffect::DescriptorAdd(const char* pluginName) {
  return PyrelDescriptorAdd(&mFirst, mDescriptorCount, cPyrelGeomPluginManager::mSingleton, pluginName, GeomAlloc,
                            "Pyrel::PyrelGeomEffect::Descriptor::");
}

void cPyrelGeomEffect::DescriptorRemove(cPyrelGeomDescriptor* d) { PyrelDescriptorRemove(&mFirst, mDescriptorCount, d, GeomFree); }

// The longest descriptor decides, but one endless descriptor makes the whole effect endless: 4 and
// 9 give 9, while 4, -1 and 9 give -1. An effect without descriptors gives 0.
float cPyrelGeomEffect::GetDurationMax() const {
  float best = 0;
  for (const cPyrelGeomDescriptor* d = mFirst; d; d = d->mNext) {
    const float t = d->GetDurationMax();
    if (t < 0) return t;
    if (t > best) best = t;
  }
  return best;
}

// Forgets the effects and groups without freeing them, so a repeated start must come after the old
// effects are destroyed.
void cPyrelGeomEffectManager::AppInit(Vorn::Allocator::ITaggedAllocator* alloc) {
  mAlloc = alloc;
  mEffects = nullptr;
  for (cPyrelGeomDescriptor*& g : mGroups) g = nullptr;
}

// The new effect becomes the head of the manager's list and must be given back through
// EffectDestroy, which also unlinks it.
cPyrelGeomEffect* cPyrelGeomEffectManager::EffectCreate(const char* name) {
  void* mem = GeomAlloc(sizeof(cPyrelGeomEffect), "Pyrel::GeomEffectManager::Effect::");
  if (!mem) return nullptr;
  auto* e = new (mem) cPyrelGeomEffect();
  e->Init(name);
  e->mNext = mEffects;
  mEffects = e;
  return e;
}

// The render groups are not touched here. An attached definition has to go through
// DefinitionRemove first, or mGroups would keep pointers to freed descriptors.
void cPyrelGeomEffectManager::EffectDestroy(cPyrelGeomEffect* e) {
  if (!e) return;
  PyrelListUnlink(&mEffects, e);
  e->DeInit();
  GeomFree(e);
}

// A null definition, or one without a geometry part, is passed over.
void cPyrelGeomEffectManager::DefinitionAttach(cPyrelEffectDefinition* def) {
  if (auto* e = def ? static_cast<cPyrelGeomEffect*>(def->mGeom) : nullptr)
    PyrelGroupsAttach(e->mFirst, def, mGroups);
}

void cPyrelGeomEffectManager::DefinitionRemove(cPyrelEffectDefinition* def) {
  if (auto* e = def ? static_cast<cPyrelGeomEffect*>(def->mGeom) : nullptr) PyrelGroupsRemove(e->mFirst, mGroups);
}

unsigned int cPyrelGeomEffectManager::Render(const cTime& now, unsigned int firstGroup, unsigned int lastGroup,
                                             unsigned int world) {
  unsigned int drawn = 0;
  // The last valid index is 63, so a larger lastGroup simply means up to the end. If firstGroup is
  // above lastGroup after this, the loop does not run and the result is 0.
  if (lastGroup > kGroups - 1) lastGroup = kGroups - 1;
  for (unsigned int g = firstGroup; g <= lastGroup; ++g)
    for (cPyrelGeomDescriptor* d = mGroups[g]; d; d = d->mGroupNext)
      for (cPyrelBindings* b = d->mDefinition ? d->mDefinition->mBindings : nullptr; b; b = b->mNext) {
        if (b->mWorld != world) continue;
        sPyrelGeomDesTransform t;
        // Update has to be called before mCurrent is read, because Update sets it. A pair of
        // descriptor and binding counts as drawn only if it has both a phase and a behaviour.
        if (d->Update(now, *b, &t) && d->mCurrent) {
          d->mCurrent->Render(d, &t, b);
          ++drawn;
        }
      }
  return drawn;
}

// Hands on the manager's allocator, so that must be set already. The list runs through the
// plugin's own mNext, so a plugin must not be registered again while it is still in the list.
void cPyrelGeomPluginManager::PluginRegister(cPyrelGeomPlugin* p) {
  if (!p) return;
  p->AppInit(mAlloc);
  p->mNext = mPlugins;
  mPlugins = p;
  ++mCount;
}

// The count goes down only if p really was in the list, so a second call cannot push it below
// zero.
void cPyrelGeomPluginManager::PluginUnRegister(cPyrelGeomPlugin* p) {
  if (!p) return;
  p->AppDeInit();
  if (PyrelListUnlink(&mPlugins, p)) --mCount;
  p->mNext = nullptr;
}

// The search starts with the latest registration, so a later plugin wins over an earlier one of
// the same name.
cPyrelGeomPlugin* cPyrelGeomPluginManager::GetpPlugin(const char* name) const {
  if (!name) return nullptr;
  for (cPyrelGeomPlugin* p = mPlugins; p; p = p->mNext)
    if (strcasecmp(p->GetpName(), name) == 0) return p;
  return nullptr;
}

// The allocator is stored before the plugins are registered, because PluginRegister copies it into
// each one. The list is emptied first, so a second start does not link a plugin that is still in
// it.
void cPyrelGeomSystem::AppInit(Vorn::Allocator::ITaggedAllocator* alloc) {
  mAlloc = alloc;
  cPyrelGeomEffectManager::mSingleton.AppInit(alloc);
  cPyrelGeomPluginManager& pm = cPyrelGeomPluginManager::mSingleton;
  pm.mAlloc = alloc;
  pm.mPlugins = nullptr;
  pm.mCount = 0;
  pm.PluginRegister(&gPyrelGeomPluginCube);
  pm.PluginRegister(&gPyrelGeomPluginCylinder);
  pm.PluginRegister(&gPyrelGeomPluginQuad);
  pm.PluginRegister(&gPyrelGeomPluginSphere);
}

// Takes the plugins out but leaves the allocator pointers set, so EffectDestroy can still free
// effects after this.
void cPyrelGeomSystem::AppDeInit() {
  cPyrelGeomPluginManager& pm = cPyrelGeomPluginManager::mSingleton;
  pm.PluginUnRegister(&gPyrelGeomPluginCube);
  pm.PluginUnRegister(&gPyrelGeomPluginCylinder);
  pm.PluginUnRegister(&gPyrelGeomPluginQuad);
  pm.PluginUnRegister(&gPyrelGeomPluginSphere);
  pm.mPlugins = nullptr;
  pm.mCount = 0;
}

// ---- the section parser ------------------------------------------------------------------------
cPyrelGeomEffect* cPyrelGeomParser::TextLoad(const char* text, unsigned int len, unsigned int& pos,
                                             const char* name) {
  // When this fails the text is still walked: with e null the descriptor chunks are skipped, so
  // pos moves on past the section and the caller gets null.
  cPyrelGeomEffect* e = cPyrelGeomEffectManager::mSingleton.EffectCreate(name);
  // Tells which object receives the plain key lines. It goes down a step when a chunk header is
  // accepted and back up at that chunk's closing brace.
  enum { kEffect, kDescriptor, kBehaviour, kMaterial } level = kEffect;
  cPyrelGeomDescriptor* d = nullptr;
  cPyrelGeomBehaviour* b = nullptr;
  cParticleMaterial* m = nullptr;
  cPyrelArgsParser args;
  // Finds the effect's own closing brace. The effect's opening brace makes it 1 and a descriptor's
  // makes it 2; the descriptor's closing brace returns it to 1, and the next one gives 0 and ends
  // the loop.
  int depth = 0;
  while (pos < len) {
    pos = args.BuildArgs(text, pos, len);
    if (args.Empty()) continue;
    if (args.IsChunkHeader()) {
      const char* head = args.Arg(1);
      if (level == kEffect) {
        // Argument 1 is the kind of chunk and argument 4 the plugin's name. With no effect,
        // another kind or an unknown plugin, d is null and the whole chunk is passed over.
        d = e && strcasecmp(head, "PYREL_GEOM_DESCRIPTOR") == 0 ? e->DescriptorAdd(args.Arg(4)) : nullptr;
        if (d) level = kDescriptor; else pos = args.ChunkSkip(text, pos, len);
      } else if (level == kDescriptor) {
        // The test also creates the object. If BehaviourAdd fails, control falls through to the
        // skip, so b is not null at the behaviour level; m is guarded in the same way.
        if (strcasecmp(head, "PYREL_GEOM_BEHAVIOUR") == 0 && (b = d->BehaviourAdd()) != nullptr) {
          level = kBehaviour;
        } else if (strcasecmp(head, "PYREL_GEOM_MATERIAL") == 0 && (m = d->MaterialAdd()) != nullptr) {
          level = kMaterial;
        } else {
          pos = args.ChunkSkip(text, pos, len);
        }
      } else {
        // Behaviours and materials take no chunks of their own, so one nested in them is passed
        // over.
        pos = args.ChunkSkip(text, pos, len);
      }
      continue;
    }
    if (args.FirstIs('{')) {
      ++depth;
      continue;
    }
    if (args.FirstIs('}')) {
      --depth;
      if (level == kEffect) {
        // The test for below zero also stops at a closing brace that had no opening one, before
        // the loop can run on into later text.
        if (depth <= 0) break;
      } else if (level == kDescriptor) {
        level = kEffect;
      } else if (level == kBehaviour) {
        level = kDescriptor;
      } else {
        m->mRenderOrder = d->mRenderGroup;
        // Waits for the closing brace, when the keys of the material have all been read.
        m->Build();
        level = kDescriptor;
      }
      continue;
    }
    switch (level) {
      case kEffect:
        // Only at this level can the object be null, since the deeper ones are entered with an
        // object in hand.
        if (e) EffectTokens().MemberBuild(args, e, nullptr);
        break;
      case kDescriptor: PyrelGeomDescriptorTokens().MemberBuild(args, d, nullptr); break;
      case kBehaviour: b->GetpTokenTable().MemberBuild(args, b->Params(), nullptr); break;
      case kMaterial: PyrelParticleMaterialTokens().MemberBuild(args, m, cPyrelParticleParser::mAlloc); break;
    }
  }
  // Also reached when the text ends before the last brace; the effect then keeps what was read so
  // far.
  return e;
}
