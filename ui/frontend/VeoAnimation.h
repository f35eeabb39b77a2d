// Script extension objects of the UI movies: "VeoAnimation" runs tweens of a
// clip's position, alpha, size and rotation over a number of steps (one step a
// DoAnimationLoop call, which the root movie makes once a frame while tweens
// run); "VeoUtil" is an object without members.
#pragma once

#include <cstdint>

#include "ui/player/VizoGlobals.h"

class VizoValue;

namespace Qip {

struct AnimVars {
  float start;
  float end;
  float curTime;
  float duration;
  float param1;
  float param2;
};

using EaseFunc = float (*)(const AnimVars& v);

bool IsEqual(float a, float b);
bool IsStrictlyLessThan(float a, float b);
float LinearEq(const AnimVars& v);
float QuadraticEq(const AnimVars& v);
float CubicEq(const AnimVars& v);
float QuarticEq(const AnimVars& v);
float ElasticEq(const AnimVars& v);
float SpringEq(const AnimVars& v);
float BounceEq(const AnimVars& v);
float Bounce2Eq(const AnimVars& v);

class AnimationClass {
 public:
  AnimationClass(int32_t type, VizoValue* target);
  // The tween holds its target: a clip let go while its tween runs stays readable.
  virtual ~AnimationClass();
  AnimationClass(const AnimationClass&) = delete;
  AnimationClass& operator=(const AnimationClass&) = delete;

  // One step: 1 while the tween goes on, 0 when it has ended.
  virtual int process();
  virtual void processCallBacks();
  virtual void pause() { mPaused = true; }
  virtual void resume() { mPaused = false; }
  virtual void stop() { mStopped = true; }
  virtual void complete() { mComplete = true; }
  virtual bool isPaused() const { return mPaused; }
  virtual bool isStopped() const { return mStopped; }
  virtual bool isComplete() const { return mComplete; }
  virtual VizoValue* getMCTarget() const { return mpTarget; }
  virtual int32_t getAnimationType() const { return mType; }

  // Reads the descriptor and writes the start values to the target.
  void Setup(VizoValue* descriptor);

 protected:
  struct Property {
    const char* name;
    const char* startMember;
    const char* endMember;
    float start;
    float end;
    bool changes;
  };
  // The tween's properties in the order a step writes them.
  Property mProps[2] = {};
  int mPropCount = 0;
  // Fade and rotate show the clip with every write.
  bool mWritesVisible = false;
  // Property indices in the order the start values are written.
  int mStartOrder[2] = {0, 1};

 private:
  VizoValue* mpTarget;
  AnimVars mVars = {};
  int32_t mType;
  bool mPaused = false;
  bool mStopped = false;
  bool mComplete = false;
  char mFinishScope[256] = {};
  char mFinishFunc[256] = {};
  EaseFunc mpEase = nullptr;
};

class AnimationMoveClass : public AnimationClass {
 public:
  explicit AnimationMoveClass(VizoValue* target);
};
class AnimationFadeClass : public AnimationClass {
 public:
  explicit AnimationFadeClass(VizoValue* target);
};
class AnimationScaleClass : public AnimationClass {
 public:
  explicit AnimationScaleClass(VizoValue* target);
};
class AnimationRotateClass : public AnimationClass {
 public:
  explicit AnimationRotateClass(VizoValue* target);
};

struct AnimationListNode {
  AnimationClass* tween;
  AnimationListNode* next;
  AnimationListNode* prev;
  uint32_t pass;  // the loop pass that last stepped it
};

class AnimationObjectList {
 public:
  ~AnimationObjectList() { deleteAllItems(); }
  void Add(AnimationClass* tween);
  // Unlinks and frees the node; its tween (null for a null node).
  AnimationClass* Remove(AnimationListNode* node);
  void deleteAllItems();
  bool IsEmpty() const { return mpHead == nullptr; }
  AnimationListNode* GetHead() const { return mpHead; }
  bool Contains(const AnimationListNode* node) const;

 private:
  AnimationListNode* mpHead = nullptr;
  AnimationListNode* mpTail = nullptr;
};

extern AnimationObjectList* animationList;

class AnimationVizoExtObjClass : public VizoExtObject {
 public:
  AnimationVizoExtObjClass() : VizoExtObject(6) {}
  ~AnimationVizoExtObjClass() override;
  const char* GetName() const override { return "VeoAnimation"; }
  void Initialize() override;

  static VizoValue* sMethod_DoAnimationLoop(VizoValue* self, int argc);
  static VizoValue* sMethod_RegisterAnimation(VizoValue* self, int argc);
  static VizoValue* sMethod_RemoveAnimationObject(VizoValue* self, int argc);
  static VizoValue* sMethod_PauseAnimation(VizoValue* self, int argc);
  static VizoValue* sMethod_ResumeAnimation(VizoValue* self, int argc);
  static VizoValue* sMethod_StopAnimation(VizoValue* self, int argc);
  static VizoValue* sMethod_CompleteAnimation(VizoValue* self, int argc);
  static VizoValue* sMethod_VIZOAssert(VizoValue* self, int argc);
};

class AnimExtObj : public VizoExtObject {
 public:
  AnimExtObj() : VizoExtObject(0) {}
  const char* GetName() const override { return "VeoUtil"; }
  void Initialize() override {}
};

// Creates and registers both objects (the player must be running).
void InitializeVizoExtObjs();

// Descriptor members by plain name; a missing member reads as undefined.
float fGetVariable(VizoValue* object, const char* name);
int iGetVariable(VizoValue* object, const char* name);
// At most size - 1 characters.
void sGetVariable(VizoValue* object, const char* name, char* buffer, unsigned size);
bool isGetVarNullString(VizoValue* object, const char* name);
void setVariable(VizoValue* object, const char* name, float value);
void setVariable(VizoValue* object, const char* name, int value);
void callVizoScriptFuncRef(const char* scope, const char* function);

}  // namespace Qip
