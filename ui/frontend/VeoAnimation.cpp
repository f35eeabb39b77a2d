/*
 * Runs the tweens that movie scripts start on clips, for position, alpha, size and rotation.
 * RegisterAnimation reads a descriptor object, writes the start values and appends a tween to the
 * shared animationList. Each DoAnimationLoop call walks that list, steps the tweens along their
 * easing curves, removes the finished ones and runs their finish functions. The list owns its
 * tweens, and each tween holds a reference on its clip. Initialize must have created the list
 * first; without one the script methods do nothing.
 */
#include "ui/frontend/VeoAnimation.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/system/halxmath.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoPlayer.h"
#include "ui/player/VizoValue.h"
#include "ui/player/VornString.h"

namespace Qip {

AnimationObjectList* animationList = nullptr;

namespace {

// The player's allocator, as for every block of the player.
template <typename T, typename... Args>
T* Make(Args... args) {
  if (gVizoFuncs.pAlloc == nullptr) return nullptr;
  void* p = gVizoFuncs.pAlloc(sizeof(T));
  return p != nullptr ? new (p) T(args...) : nullptr;
}
template <typename T>
void Destroy(T* object) {
  if (object == nullptr) return;
  object->~T();
  if (gVizoFuncs.pFree != nullptr) gVizoFuncs.pFree(object);
}

// Truncation toward zero that stays defined for values no integer holds.
int TruncToInt(float v) {
  if (!(v == v)) return 0;
  // 2147483520 is the largest float below 2^31; the next one up would overflow the cast.
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int>(v);
}

// Numbers without a case, 2 among them, get no curve, and process then jumps to the end values.
EaseFunc CurveOf(int motionType) {
  switch (motionType) {
    case 0: return LinearEq;
    case 1: return QuadraticEq;
    case 3: return CubicEq;
    case 4: return QuarticEq;
    case 5: return ElasticEq;
    case 6: return SpringEq;
    case 7: return BounceEq;
    case 8: return Bounce2Eq;
    default: return nullptr;
  }
}

// Number of the current walk, stamped on each node it visits. The first walk is 1 and new nodes
// carry 0, so a tween added during a walk still counts as not yet stepped.
uint32_t gPass = 0;
// Keeps a finish function that calls DoAnimationLoop from starting a walk inside the running one.
bool gInLoop = false;

}  // namespace

// The tolerance is absolute: 4.995 equals 5 here, and a duration of 0.005 counts as zero in the
// curves.
bool IsEqual(float a, float b) { return std::fabs(a - b) <= 0.01f; }
bool IsStrictlyLessThan(float a, float b) { return !IsEqual(a, b) && a < b; }

float LinearEq(const AnimVars& v) {
  if (IsEqual(v.duration, 0)) return v.end;
  return v.start + v.curTime * (v.end - v.start) / v.duration;
}
float QuadraticEq(const AnimVars& v) {
  if (IsEqual(v.duration, 0)) return v.end;
  const float u = v.curTime / v.duration;
  // Covers 1 - (1 - u)^2 of the way, fast first and then slowing: half the time gives 0.5 * 1.5 =
  // 75% of the distance.
  return v.start + (v.end - v.start) * u * (2 - u);
}
float CubicEq(const AnimVars& v) {
  if (IsEqual(v.duration, 0)) return v.end;
  const float u = v.curTime / v.duration;
  // This is 1 - (1 - u)^3 multiplied out: u = 0.5 gives 0.5 * 1.75 = 87.5% of the way.
  return v.start + (v.end - v.start) * u * (3 - 3 * u + u * u);
}
float QuarticEq(const AnimVars& v) {
  if (IsEqual(v.duration, 0)) return v.end;
  const float u = v.curTime / v.duration;
  return v.start + (v.end - v.start) * u * (4 - 6 * u + 4 * u * u - u * u * u);
}
float SpringEq(const AnimVars& v) {
  // The last step returns the end itself, since the decay alone could still leave up to 1/1024 of
  // the distance.
  if (IsEqual(v.duration, 0) || IsEqual(v.curTime, v.duration)) return v.end;
  const float u = v.curTime / v.duration;
  const double decay = std::pow(2.0, -10.0 * static_cast<double>(u));
  // At u = 0 the angle is a quarter turn back, the sine -1 and the decay 1, so the curve begins at
  // start. Over the duration it swings through 3 * param1 whole turns.
  const float angle = 3.1415927f * (6 * v.param1 * u - 0.5f);
  // The system layer's rsin takes whole turns; the curve's angle is in radians.
  const float sine = rsin(angle / 6.2831853f);
  return v.end + static_cast<float>(static_cast<double>(v.end - v.start) * decay * static_cast<double>(sine));
}
float ElasticEq(const AnimVars& v) {
  const float d = v.duration;
  if (IsEqual(d, 0)) return v.end;
  // Chosen so that the cubic and quadratic parts together give start at t = 0 and end at t = d,
  // with param1 as the speed on arrival. With start 0, end 100, d 10 and param1 -20, k is 200 and
  // t = 5 gives 200 - 25 - 25 = 150: past the end, to come back to it.
  const float k = (v.end - v.start) - 0.5f * v.param1 * d;
  const float t = v.curTime;
  return v.start + k + k * (t - d) * (t - d) * (t - d) / (d * d * d) + v.param1 * t * t / (2 * d);
}
float Bounce2Eq(const AnimVars& v) {
  const float e = ElasticEq(v);
  // A value above the end is mirrored: with an end of 100, 150 becomes 50.
  return e > v.end ? v.end - (e - v.end) : e;
}
float BounceEq(const AnimVars& v) {
  if (IsEqual(v.duration, 0)) return v.end;
  const float t = v.curTime;
  // The fall takes the time left after two steps per unit of param2. With duration 20 and param2 3
  // it lasts 14 steps, and t = 7 has covered a quarter of the way.
  const float a = v.duration - 2 * v.param2;
  if (IsEqual(a, 0)) return v.end;
  float value = v.end;
  if (IsStrictlyLessThan(t, a)) {
    value = v.start + (v.end - v.start) * t * t / (a * a);
  } else {
    // After the fall, steps go in fours: two off the end value, two on it. With param1 12 and
    // param2 3, n = 1 lies 12 short of the end, n = 4 lies 6 and n = 5 lies 4, so the hops shrink.
    const int n = TruncToInt(t - a);
    const int r = n % 4;
    // param2 is 0 only when a equals the duration, where t reached a and the
    // division below would be by zero: the end value stands.
    if ((r == 0 || r == 1) && v.param2 != 0)
      value = v.end - (v.param1 / v.param2) * (v.param2 - static_cast<float>(n - 1) / 2);
  }
  return t == v.duration ? v.end : value;
}

VizoValue* GetMember(VizoValue* object, const char* name) {
  if (object == nullptr) return nullptr;
  return gVizoActionInterpreter.getVariable(object, nullptr, VornStringC(name), true, true);
}

float fGetVariable(VizoValue* object, const char* name) {
  const VizoValue* v = GetMember(object, name);
  return v != nullptr ? v->toFloat() : 0.0f;
}
int iGetVariable(VizoValue* object, const char* name) {
  const VizoValue* v = GetMember(object, name);
  return v != nullptr ? v->toInteger() : 0;
}
void sGetVariable(VizoValue* object, const char* name, char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return;
  const VizoValue* v = GetMember(object, name);
  if (v == nullptr) v = gpUndefinedValue;
  buffer[0] = '\0';
  if (v != nullptr) v->toString(buffer, size);
  buffer[size - 1] = '\0';
}
bool isGetVarNullString(VizoValue* object, const char* name) {
  char text[256];
  sGetVariable(object, name, text, sizeof text);
  return text[0] == '\0';
}
void setVariable(VizoValue* object, const char* name, float value) {
  if (object == nullptr) return;
  gVizoActionInterpreter.setVariable(object, nullptr, VornStringC(name), VizoFloat::Create(value));
}
void setVariable(VizoValue* object, const char* name, int value) {
  if (object == nullptr) return;
  gVizoActionInterpreter.setVariable(object, nullptr, VornStringC(name), VizoInteger::Create(value));
}
void callVizoScriptFuncRef(const char* scope, const char* function) {
  VizoCallFunction(function, nullptr, 0, scope, 0, nullptr);
}

AnimationClass::AnimationClass(int32_t type, VizoValue* target) : mpTarget(target), mType(type) {
  // Keeps the clip alive for the tween's life; the destructor gives the reference back.
  if (mpTarget != nullptr) mpTarget->AddRef();
}

AnimationClass::~AnimationClass() {
  if (mpTarget != nullptr) mpTarget->Release();
}

void AnimationClass::Setup(VizoValue* d) {
  // The descriptor isn't kept, so all that process and the finish call need is copied out now.
  sGetVariable(d, "m_onFinishScope", mFinishScope, sizeof mFinishScope);
  sGetVariable(d, "m_onFinishFunc", mFinishFunc, sizeof mFinishFunc);
  for (int i = 0; i < mPropCount; ++i) {
    Property& p = mProps[i];
    p.start = fGetVariable(d, p.startMember);
    p.end = fGetVariable(d, p.endMember);
    // Exact comparison: a property with equal ends gets its start value below and is then left
    // alone by process.
    p.changes = p.start != p.end;
  }
  for (int i = 0; i < mPropCount; ++i) {
    const Property& p = mProps[mStartOrder[i]];
    setVariable(mpTarget, p.name, p.start);
  }
  // A descriptor may begin part way: curTime 5 with m_time 20 leaves 15 steps.
  mVars.curTime = isGetVarNullString(d, "curTime") ? 0.0f : fGetVariable(d, "curTime");
  mVars.duration = fGetVariable(d, "m_time");
  const int motion = iGetVariable(d, "m_motionType");
  mpEase = CurveOf(motion);
  if (motion == 5 || motion == 8) mVars.param1 = fGetVariable(d, "m_overSlope");
  if (motion == 6) mVars.param1 = fGetVariable(d, "m_springFreq");
  if (motion == 7) {
    mVars.param1 = fGetVariable(d, "m_bounceHeight");
    mVars.param2 = fGetVariable(d, "m_numBounces");
  }
}

// Returns 1 to stay on the list and 0 to be removed and have the finish function called. Time
// counts calls: a duration of 10 gives ten steps, the last at the end value, and the eleventh call
// returns 0.
int AnimationClass::process() {
  // A clip that nothing but its tween holds any more is gone: the tween ends.
  if (mpTarget == nullptr || mpTarget->GetRefCount() <= 1) return 0;
  // The negated comparison also ends the tween when either number is NaN.
  if (!(mVars.curTime < mVars.duration)) return 0;
  // Tested ahead of mComplete: with both set, the properties stay where they are. The finish
  // function still runs, since the loop calls it for any 0.
  if (mStopped) return 0;
  if (mComplete) {
    for (int i = 0; i < mPropCount; ++i) {
      if (!mProps[i].changes) continue;
      setVariable(mpTarget, mProps[i].name, mProps[i].end);
      if (mWritesVisible) setVariable(mpTarget, "_visible", 1);
    }
    return 0;
  }
  // Stays on the list with its clock standing still; the tests above can still end it.
  if (mPaused) return 1;
  mVars.curTime += 1;
  // Without a curve the tween lands on its end values at once.
  if (mpEase == nullptr) mVars.curTime = mVars.duration;
  for (int i = 0; i < mPropCount; ++i) {
    const Property& p = mProps[i];
    if (!p.changes) continue;
    mVars.start = p.start;
    mVars.end = p.end;
    const float value = mpEase != nullptr ? mpEase(mVars) : p.end;
    setVariable(mpTarget, p.name, TruncToInt(value));
    if (mWritesVisible) setVariable(mpTarget, "_visible", 1);
  }
  return 1;
}

void AnimationClass::processCallBacks() { callVizoScriptFuncRef(mFinishScope, mFinishFunc); }

AnimationMoveClass::AnimationMoveClass(VizoValue* target) : AnimationClass(0, target) {
  mProps[0] = Property{"_x", "m_startX", "m_endX", 0, 0, false};
  mProps[1] = Property{"_y", "m_startY", "m_endY", 0, 0, false};
  mPropCount = 2;
}
AnimationFadeClass::AnimationFadeClass(VizoValue* target) : AnimationClass(1, target) {
  mProps[0] = Property{"_alpha", "m_startAlpha", "m_endAlpha", 0, 0, false};
  mPropCount = 1;
  mWritesVisible = true;
}
AnimationScaleClass::AnimationScaleClass(VizoValue* target) : AnimationClass(2, target) {
  mProps[0] = Property{"_height", "m_startHeight", "m_endHeight", 0, 0, false};
  mProps[1] = Property{"_width", "m_startWidth", "m_endWidth", 0, 0, false};
  mPropCount = 2;
  mStartOrder[0] = 1;  // "_width" first at registration
  mStartOrder[1] = 0;
}
AnimationRotateClass::AnimationRotateClass(VizoValue* target) : AnimationClass(3, target) {
  mProps[0] = Property{"_rotation", "m_startRotation", "m_endRotation", 0, 0, false};
  mPropCount = 1;
  mWritesVisible = true;
}

// Takes ownership of the tween, which is destroyed if no node can be made for it.
void AnimationObjectList::Add(AnimationClass* tween) {
  auto* node = Make<AnimationListNode>();
  if (node == nullptr) {
    Destroy(tween);
    return;
  }
  *node = AnimationListNode{tween, nullptr, mpTail, 0};
  if (mpTail != nullptr) mpTail->next = node;
  else mpHead = node;
  mpTail = node;
}

// Frees the node but hands the tween to the caller, who must destroy it. The node must belong to
// this list.
AnimationClass* AnimationObjectList::Remove(AnimationListNode* node) {
  if (node == nullptr || mpHead == nullptr) return nullptr;
  if (node->prev != nullptr) node->prev->next = node->next;
  else mpHead = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
  else mpTail = node->prev;
  AnimationClass* tween = node->tween;
  Destroy(node);
  return tween;
}

void AnimationObjectList::deleteAllItems() {
  while (mpHead != nullptr) Destroy(Remove(mpHead));
}

// Compares addresses and never follows the argument, so it can be asked about a node already
// freed.
bool AnimationObjectList::Contains(const AnimationListNode* node) const {
  for (const AnimationListNode* n = mpHead; n != nullptr; n = n->next)
    if (n == node) return true;
  return false;
}

namespace {

VizoValue* Undefined() { return gpUndefinedValue; }

AnimationClass* NewTween(int type, VizoValue* target) {
  switch (type) {
    case 0: return Make<AnimationMoveClass>(target);
    case 1: return Make<AnimationFadeClass>(target);
    case 2: return Make<AnimationScaleClass>(target);
    case 3: return Make<AnimationRotateClass>(target);
    default: return nullptr;
  }
}

// Every tween of the target and type; an undefined argument matches nothing.
template <typename Action>
void ForEachOf(Action action) {
  if (animationList == nullptr || animationList->IsEmpty()) return;
  VizoValue* target = VizoExtObject::GetParam(0);
  const VizoValue* typeArg = VizoExtObject::GetParam(1);
  if (target == nullptr || typeArg == nullptr) return;
  const int type = typeArg->toInteger();
  AnimationListNode* node = animationList->GetHead();
  while (node != nullptr) {
    // Read before the action, which may free the node.
    AnimationListNode* next = node->next;
    if (node->tween->getMCTarget() == target && node->tween->getAnimationType() == type) action(node);
    node = next;
  }
}

}  // namespace

AnimationVizoExtObjClass::~AnimationVizoExtObjClass() {
  Destroy(animationList);
  animationList = nullptr;
}

// One list feeds both expansions below: a name added here gets a function pointer and is
// registered under that name, and needs a matching sMethod_ member.
#define QIP_METHODS(X)                                                                                         \
  X(DoAnimationLoop) X(RegisterAnimation) X(RemoveAnimationObject) X(PauseAnimation) X(ResumeAnimation) \
  X(StopAnimation) X(CompleteAnimation) X(VIZOAssert)

namespace {
#define QIP_DECLARE(name) VizoNativeFunction* psMethod_##name = nullptr;
QIP_METHODS(QIP_DECLARE)
#undef QIP_DECLARE
}  // namespace

void AnimationVizoExtObjClass::Initialize() {
#define QIP_CREATE(name)                                                 \
  psMethod_##name = CreateNewVizoFunction(sMethod_##name);               \
  if (psMethod_##name != nullptr) SetFunction(#name, psMethod_##name);
  QIP_METHODS(QIP_CREATE)
#undef QIP_CREATE
  Destroy(animationList);
  animationList = Make<AnimationObjectList>();
}

VizoValue* AnimationVizoExtObjClass::sMethod_DoAnimationLoop(VizoValue*, int) {
  if (animationList == nullptr || gInLoop) return Undefined();
  gInLoop = true;
  const uint32_t pass = ++gPass;
  AnimationListNode* node = animationList->GetHead();
  while (node != nullptr) {
    if (node->pass == pass) {
      node = node->next;
      continue;
    }
    node->pass = pass;
    if (node->tween->process() != 0) {
      node = node->next;
      continue;
    }
    AnimationListNode* next = node->next;
    // Taken off the list before its finish function runs, so a script that removes or registers
    // tweens there can't destroy this one during the call.
    AnimationClass* tween = animationList->Remove(node);
    tween->processCallBacks();
    Destroy(tween);
    // A finish function may have removed the node the walk would go on with;
    // then the walk starts again from the head, passing over nodes already stepped.
    if (animationList == nullptr) break;
    node = (next != nullptr && animationList->Contains(next)) ? next : animationList->GetHead();
  }
  // Cleared before the script call, so a loop call made from endAnimationLoop isn't turned away.
  gInLoop = false;
  if (animationList != nullptr && animationList->IsEmpty()) callVizoScriptFuncRef("_root", "endAnimationLoop");
  return Undefined();
}

VizoValue* AnimationVizoExtObjClass::sMethod_RegisterAnimation(VizoValue*, int) {
  VizoValue* target = GetParam(0);
  VizoValue* descriptor = GetParam(1);
  if (animationList == nullptr || target == nullptr || descriptor == nullptr) return Undefined();
  // Both stay on the stack while the descriptor is read and the loop is started.
  const int type = iGetVariable(descriptor, "m_animationType");
  // Asked for just when the list is empty, so further registrations join the loop already running.
  if (animationList->IsEmpty()) callVizoScriptFuncRef("_root", "startAnimationLoop");
  // Tested again because the script call above may have destroyed the list.
  if (animationList == nullptr) return Undefined();
  AnimationClass* tween = NewTween(type, target);
  if (tween == nullptr) return Undefined();
  tween->Setup(descriptor);
  animationList->Add(tween);
  return Undefined();
}

VizoValue* AnimationVizoExtObjClass::sMethod_RemoveAnimationObject(VizoValue*, int) {
  // The tweens go at once and their finish functions are not called, unlike those that end through
  // process.
  ForEachOf([](AnimationListNode* n) { Destroy(animationList->Remove(n)); });
  return Undefined();
}
VizoValue* AnimationVizoExtObjClass::sMethod_PauseAnimation(VizoValue*, int) {
  ForEachOf([](AnimationListNode* n) { n->tween->pause(); });
  return Undefined();
}
VizoValue* AnimationVizoExtObjClass::sMethod_ResumeAnimation(VizoValue*, int) {
  ForEachOf([](AnimationListNode* n) { n->tween->resume(); });
  return Undefined();
}
VizoValue* AnimationVizoExtObjClass::sMethod_StopAnimation(VizoValue*, int) {
  ForEachOf([](AnimationListNode* n) { n->tween->stop(); });
  return Undefined();
}
VizoValue* AnimationVizoExtObjClass::sMethod_CompleteAnimation(VizoValue*, int) {
  ForEachOf([](AnimationListNode* n) { n->tween->complete(); });
  return Undefined();
}
VizoValue* AnimationVizoExtObjClass::sMethod_VIZOAssert(VizoValue*, int) { return Undefined(); }

// Both extensions come from plain new, so they must not be given to Destroy, which frees through
// the player's allocator.
void InitializeVizoExtObjs() {
  if (auto* animation = new AnimationVizoExtObjClass()) VizoRegisterExtension(animation);
  if (auto* util = new AnimExtObj()) VizoRegisterExtension(util);
}

}  // namespace Qip
