// The tween extension objects: registration, steps and their written values,
// pause, stop and completion, the finish functions and the root movie's loop
// calls, and the easing curves at hand-worked points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/ui/player/player_fixture.h"
#include "ui/frontend/VeoAnimation.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoObject.h"
#include "ui/player/VizoString.h"

namespace {

// Holds, in order, the calls the tweens make into the root movie: "start" and "end" for the loop
// calls, "done" and "other" for the finish functions. It stands at namespace scope because the
// native functions that fill it capture nothing. Tests compare the whole list, so a missing, extra
// or misplaced call fails them.
std::vector<std::string> gCalls;

// Builds a root movie whose functions log themselves, then drives the VeoAnimation object by
// method name as a movie's script would. A test makes a target, registers a descriptor on it,
// calls Loop once for each pass, and checks both the target's properties and gCalls.
class TweenTest : public PlayerTest {
 public:
  // The base class comes first, since the values made here need its player. The root must stand at
  // level 0 before a tween is registered: registration already calls startAnimationLoop, and the
  // descriptors name "_root" as the scope of their finish function.
  void SetUp() override {
    PlayerTest::SetUp();
    gCalls.clear();
    root_ = VizoCIH::Create("_level0", nullptr);
    VizoSetAnimationAtLevel(0, root_);
    // Each name gets its own lambda because a native entry without captures cannot learn which
    // name it was called by.
    for (const char* name : {"startAnimationLoop", "endAnimationLoop", "onDone", "onOther"}) {
      VizoNativeEntry entry = nullptr;
      const std::string n = name;
      if (n == "startAnimationLoop") entry = [](VizoValue*, int) -> VizoValue* { return Log("start"); };
      if (n == "endAnimationLoop") entry = [](VizoValue*, int) -> VizoValue* { return Log("end"); };
      if (n == "onDone") entry = [](VizoValue*, int) -> VizoValue* { return Log("done"); };
      if (n == "onOther") entry = [](VizoValue*, int) -> VizoValue* { return Log("other"); };
      Set(root_, name, VizoNativeFunction::Create(entry));
    }
    Qip::InitializeVizoExtObjs();
    const VornStringC veo("VeoAnimation");
    ext_ = gpGlobalExtensionObject->GetHash().Lookup(&veo);
    ASSERT_NE(ext_, nullptr);
  }
  // Gives back the reference Target took on each object and takes the root off level 0 before
  // PlayerTest's own TearDown runs.
  void TearDown() override {
    for (VizoValue* t : held_) t->Release();
    held_.clear();
    VizoSetAnimationAtLevel(0, nullptr);
    PlayerTest::TearDown();
  }
  // Returns the undefined value so that the logging functions hand their caller a value rather
  // than null.
  static VizoValue* Log(const char* what) {
    gCalls.emplace_back(what);
    return gpUndefinedValue;
  }
  // Writes into the object's native hash, the same table Get, Written and Clear use, so what a
  // tween writes and what a test sets up are seen alike.
  static void Set(VizoValue* on, const char* name, VizoValue* v) {
    const VornStringC n(name);
    on->GetNativeHashVirtual()->Set(&n, v);
  }
  static VizoValue* Get(VizoValue* on, const char* name) {
    const VornStringC n(name);
    return on->GetNativeHashVirtual()->Lookup(&n);
  }
  // A target the test holds, so that the tweens see it alive.
  VizoValue* Target() {
    VizoObject* o = VizoObject::Create();
    // This reference is the one TearDown releases; without it the tweens would take the target for
    // released and end.
    o->AddRef();
    held_.push_back(o);
    return o;
  }
  struct Member {
    const char* name;
    float value;
  };
  // Builds what RegisterAnimation reads: the type as an integer, the members as floats, and
  // curTime and the finish names as strings. With curTime null the property is left out
  // altogether. The finish function is looked for on "_root", so the default "onDone" shows up in
  // gCalls as "done".
  static VizoValue* Descriptor(int type, std::initializer_list<Member> members, const char* curTime = nullptr,
                               const char* finish = "onDone") {
    VizoObject* d = VizoObject::Create();
    Set(d, "m_animationType", VizoInteger::Create(type));
    Set(d, "m_onFinishScope", VizoString::Create("_root"));
    Set(d, "m_onFinishFunc", VizoString::Create(finish));
    if (curTime != nullptr) Set(d, "curTime", VizoString::Create(curTime));
    for (const Member& m : members) Set(d, m.name, VizoFloat::Create(m.value));
    return d;
  }
  // Asks the extension object itself for the method, so a test goes through the same lookup by
  // name that VeoUtilHasNoMembers checks on the other object.
  VizoValue* Method(const char* name) {
    const VornStringC n(name);
    return ext_->objectMemberLookup(ext_, &n);
  }
  void Register(VizoValue* target, VizoValue* descriptor) {
    Call(ext_, Method("RegisterAnimation"), {target, descriptor});
  }
  void ByTarget(const char* method, VizoValue* target, int type) {
    Call(ext_, Method(method), {target, VizoInteger::Create(type)});
  }
  // One pass over the registered tweens. No clock is involved: a running tween advances by one
  // unit of its m_time for each call, so a test sets the time by counting passes.
  void Loop() { Call(ext_, Method("DoAnimationLoop"), {}); }
  // A written property as text: "i90" for an integer, "f90" for a float, "-" when absent.
  static std::string Written(VizoValue* on, const char* name) {
    const VizoValue* v = Get(on, name);
    if (v == nullptr) return "-";
    if (v->isInteger()) return "i" + std::to_string(static_cast<const VizoInteger*>(v)->GetValue());
    if (v->isFloat()) {
      char text[32];
      // The %g format drops trailing zeros, so 90.0 reads "f90". The letter matters: values
      // written at registration or by CompleteAnimation are floats, while a step that changes the
      // value writes an integer.
      std::snprintf(text, sizeof text, "f%g", static_cast<double>(static_cast<const VizoFloat*>(v)->GetValue()));
      return text;
    }
    return "?";
  }
  // Removes the property so that Written gives "-" until something writes it again; this tells a
  // fresh write from a value left by an earlier pass.
  static void Clear(VizoValue* on, const char* name) {
    const VornStringC n(name);
    on->GetNativeHashVirtual()->Unset(&n);
  }

  VizoCIH* root_ = nullptr;
  VizoValue* ext_ = nullptr;
  // One reference is held for each entry, until TearDown.
  std::vector<VizoValue*> held_;
};

// Alpha from 100 to 0 over 10 gives 100 - 10 x step: 90 after the first pass, 0 after the tenth.
// The tween is still registered then; the eleventh pass ends it. The descriptor's last argument
// here is curTime, so the finish function stays "onDone".
TEST_F(TweenTest, FadeWritesEachStepThenEndsWithItsFinishFunction) {
  VizoValue* clip = Target();
  Register(clip, Descriptor(1, {{"m_startAlpha", 100}, {"m_endAlpha", 0}, {"m_time", 10}, {"m_motionType", 0}}, ""));
  EXPECT_EQ(Written(clip, "_alpha"), "f100");
  EXPECT_EQ(gCalls, std::vector<std::string>{"start"});
  for (int step = 1; step <= 10; ++step) {
    // Cleared before each pass, so that "i1" afterwards proves this very pass wrote it.
    Clear(clip, "_visible");
    Loop();
    EXPECT_EQ(Written(clip, "_alpha"), "i" + std::to_string(100 - 10 * step)) << step;
    EXPECT_EQ(Written(clip, "_visible"), "i1") << step;
  }
  EXPECT_EQ(gCalls, std::vector<std::string>{"start"});
  Clear(clip, "_visible");
  // The eleventh pass finds the time used up: it calls the finish function first and, the list now
  // being empty, endAnimationLoop after it.
  Loop();
  EXPECT_EQ(Written(clip, "_visible"), "-") << "the ending pass writes nothing";
  EXPECT_EQ(gCalls, (std::vector<std::string>{"start", "done", "end"}));
}

// One tween of each kind under the marks and edges of its life, with what the
// target holds after each pass and the calls made.
TEST_F(TweenTest, Cases) {
  struct Case {
    const char* why;
    int type;
    std::vector<Member> members;
    const char* curTime;
    // Several methods are joined by "+" and called in that order; ":n" after a name passes type n
    // in place of the tween's own.
    const char* mark;          // by-target method before the first pass, or null
    const char* property;      // the property followed
    std::string atRegistration;
    // One entry for each pass, so its length also sets how many passes run before the calls are
    // compared.
    std::vector<std::string> afterPasses;
    std::vector<std::string> calls;
  };
  // A tween of m_time n takes n stepping passes and one more to end, so a case with only n entries
  // logs "start" alone. Steps drop the fraction: the quadratic case at a quarter of its time is
  // 100 x 0.25 x 1.75 = 43.75, written as 43, and the bounce case is 100 x 1/16 = 6.25, written as
  // 6. With curTime 3 of 5 the first pass reaches time 4, hence 50 x 4/5 = 40.
  const Case cases[] = {
      {"move with x still: y moves, x written once", 0,
       {{"m_startX", 5}, {"m_endX", 5}, {"m_startY", 0}, {"m_endY", 30}, {"m_time", 3}},
       nullptr, nullptr, "_x", "f5", {"f5", "f5", "f5", "f5"}, {"start", "done", "end"}},
      {"move y steps by the linear curve", 0,
       {{"m_startX", 5}, {"m_endX", 5}, {"m_startY", 0}, {"m_endY", 30}, {"m_time", 3}},
       nullptr, nullptr, "_y", "f0", {"i10", "i20", "i30", "i30"}, {"start", "done", "end"}},
      {"start equal to end still runs its duration", 3, {{"m_startRotation", 45}, {"m_endRotation", 45}, {"m_time", 2}},
       nullptr, nullptr, "_rotation", "f45", {"f45", "f45", "f45"}, {"start", "done", "end"}},
      {"stop: ends without writing", 2,
       {{"m_startWidth", 10}, {"m_endWidth", 20}, {"m_startHeight", 4}, {"m_endHeight", 4}, {"m_time", 5}},
       nullptr, "StopAnimation", "_width", "f10", {"f10"}, {"start", "done", "end"}},
      {"complete: end values as floats", 2,
       {{"m_startWidth", 10}, {"m_endWidth", 20}, {"m_startHeight", 4}, {"m_endHeight", 8}, {"m_time", 5}},
       nullptr, "CompleteAnimation", "_height", "f4", {"f8"}, {"start", "done", "end"}},
      {"complete wins over pause", 1, {{"m_startAlpha", 0}, {"m_endAlpha", 50}, {"m_time", 5}},
       nullptr, "PauseAnimation+CompleteAnimation", "_alpha", "f0", {"f50"}, {"start", "done", "end"}},
      {"stopped and completed ends as stopped", 1, {{"m_startAlpha", 0}, {"m_endAlpha", 50}, {"m_time", 5}},
       nullptr, "StopAnimation+CompleteAnimation", "_alpha", "f0", {"f0"}, {"start", "done", "end"}},
      {"paused: no step, no time", 1, {{"m_startAlpha", 0}, {"m_endAlpha", 50}, {"m_time", 5}},
       nullptr, "PauseAnimation", "_alpha", "f0", {"f0", "f0", "f0"}, {"start"}},
      {"pause of another type leaves it running", 1, {{"m_startAlpha", 0}, {"m_endAlpha", 50}, {"m_time", 5}},
       nullptr, "PauseAnimation:0", "_alpha", "f0", {"i10", "i20"}, {"start"}},
      {"remove: gone without its finish function", 1, {{"m_startAlpha", 0}, {"m_endAlpha", 50}, {"m_time", 5}},
       nullptr, "RemoveAnimationObject", "_alpha", "f0", {"f0"}, {"start", "end"}},
      {"duration 0 ends at once", 1, {{"m_startAlpha", 0}, {"m_endAlpha", 50}, {"m_time", 0}},
       nullptr, nullptr, "_alpha", "f0", {"f0"}, {"start", "done", "end"}},
      {"curTime past the duration ends at once", 1, {{"m_startAlpha", 0}, {"m_endAlpha", 50}, {"m_time", 4}},
       "6", nullptr, "_alpha", "f0", {"f0"}, {"start", "done", "end"}},
      {"curTime starts part-way", 1, {{"m_startAlpha", 0}, {"m_endAlpha", 50}, {"m_time", 5}},
       "3", nullptr, "_alpha", "f0", {"i40", "i50", "i50"}, {"start", "done", "end"}},
      {"motion type 2 lands on the end in one step", 1,
       {{"m_startAlpha", 0}, {"m_endAlpha", 50}, {"m_time", 5}, {"m_motionType", 2}},
       nullptr, nullptr, "_alpha", "f0", {"i50", "i50"}, {"start", "done", "end"}},
      {"motion type 9 lands on the end in one step", 3,
       {{"m_startRotation", 0}, {"m_endRotation", 90}, {"m_time", 5}, {"m_motionType", 9}},
       nullptr, nullptr, "_rotation", "f0", {"i90", "i90"}, {"start", "done", "end"}},
      {"quadratic", 1, {{"m_startAlpha", 0}, {"m_endAlpha", 100}, {"m_time", 4}, {"m_motionType", 1}},
       nullptr, nullptr, "_alpha", "f0", {"i43", "i75", "i93", "i100"}, {"start"}},
      {"bounce with no bounces accelerates", 1,
       {{"m_startAlpha", 0}, {"m_endAlpha", 100}, {"m_time", 4}, {"m_motionType", 7}, {"m_numBounces", 0}},
       nullptr, nullptr, "_alpha", "f0", {"i6", "i25", "i56", "i100"}, {"start"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    gCalls.clear();
    VizoValue* clip = Target();
    // Made without members because the table keeps them in a vector, which cannot be passed as an
    // initializer list; the next loop adds them.
    VizoObject* d = static_cast<VizoObject*>(Descriptor(c.type, {}, c.curTime));
    for (const Member& m : c.members) Set(d, m.name, VizoFloat::Create(m.value));
    Register(clip, d);
    EXPECT_EQ(Written(clip, c.property), c.atRegistration);
    // Splits the marks at "+" and calls each before any pass has run. "PauseAnimation:0" becomes a
    // call for type 0 on a tween of type 1, which must not be paused by it.
    if (c.mark != nullptr) {
      std::string marks = c.mark;
      size_t at = 0;
      while (at != std::string::npos) {
        const size_t plus = marks.find('+', at);
        std::string m = marks.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
        int type = c.type;
        if (const size_t colon = m.find(':'); colon != std::string::npos) {
          type = std::stoi(m.substr(colon + 1));
          m = m.substr(0, colon);
        }
        ByTarget(m.c_str(), clip, type);
        at = plus == std::string::npos ? plus : plus + 1;
      }
    }
    for (size_t i = 0; i < c.afterPasses.size(); ++i) {
      Loop();
      EXPECT_EQ(Written(clip, c.property), c.afterPasses[i]) << "pass " << i + 1;
    }
    EXPECT_EQ(gCalls, c.calls);
    // Some cases leave their tween paused or one pass short of its end. Removing it and running a
    // pass empties the list, so that the next registration logs its own "start"; whatever is
    // logged here is cleared at the top of the loop.
    ByTarget("RemoveAnimationObject", clip, c.type);
    Loop();
  }
}

// Two tweens of one type on one clip both stop from a single call, and both finish functions run.
// "start" appears once, as the later registrations join a list already in use, and "end" is absent
// because the other target's tween goes on.
TEST_F(TweenTest, ByTargetMethodsReachEveryMatchingTween) {
  VizoValue* clip = Target();
  VizoValue* other = Target();
  Register(clip, Descriptor(1, {{"m_startAlpha", 0}, {"m_endAlpha", 40}, {"m_time", 4}}));
  Register(clip, Descriptor(1, {{"m_startAlpha", 0}, {"m_endAlpha", 40}, {"m_time", 4}}, nullptr, "onOther"));
  Register(other, Descriptor(1, {{"m_startAlpha", 0}, {"m_endAlpha", 40}, {"m_time", 4}}));
  ByTarget("StopAnimation", clip, 1);
  Loop();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"start", "done", "other"}));
  EXPECT_EQ(Written(other, "_alpha"), "i10");
  // Undefined arguments reach nothing.
  Call(ext_, Method("StopAnimation"), {gpUndefinedValue, VizoInteger::Create(1)});
  // Had either argument check failed, the tween on this target would have stopped at 10; it moves
  // on by 40/4 to 20 instead.
  Call(ext_, Method("StopAnimation"), {other, gpUndefinedValue});
  Call(ext_, Method("RegisterAnimation"), {other, gpUndefinedValue});
  Loop();
  EXPECT_EQ(Written(other, "_alpha"), "i20");
}

// No tween comes of type 7, so its finish function is not called, yet registration still announces
// the loop. The next pass finds nothing to step and calls the end.
TEST_F(TweenTest, UnknownTypeStartsAndEndsTheLoop) {
  Register(Target(), Descriptor(7, {{"m_time", 4}}));
  EXPECT_EQ(gCalls, std::vector<std::string>{"start"});
  Loop();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"start", "end"}));
}

// A target whose count falls to 0 ends its tween on the next pass, long before m_time is used up,
// and the finish function still runs. One descriptor carries members for all four types, so the
// same list serves every round.
TEST_F(TweenTest, ReleasedTargetsEndEveryKind) {
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    gCalls.clear();
    VizoObject* clip = VizoObject::Create();
    clip->AddRef();
    clip->AddRef();  // the pool frees at 0: one reference stays the test's while the count is read
    Register(clip, Descriptor(type, {{"m_startAlpha", 0}, {"m_endAlpha", 40}, {"m_startX", 0}, {"m_endX", 9},
                                     {"m_startWidth", 1}, {"m_endWidth", 3}, {"m_startRotation", 0},
                                     {"m_endRotation", 30}, {"m_time", 4}}));
    Loop();
    // Imitates a released target by setting the count alone; the object's memory stays valid while
    // the tween looks at it.
    clip->setRefCount(0);
    Loop();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"start", "done", "end"}));
    // Puts back one reference so that Release can free the object in the ordinary way.
    clip->setRefCount(1);
    clip->Release();
  }
}

// Guards the walk over the list against a finish function that takes out the node the walk would
// visit next and adds another.
TEST_F(TweenTest, FinishFunctionsMayChangeTheList) {
  // The first tween's finish function removes the second (the walk's next
  // node) and registers a fresh one, which the same pass steps.
  static TweenTest* self;
  static VizoValue* second;
  static VizoValue* third;
  // The lambda below captures nothing, so it reaches the fixture and the targets through these
  // statics, which must be set before the first pass.
  self = this;
  second = Target();
  third = Target();
  // Replaces the logging onDone from SetUp.
  Set(root_, "onDone", VizoNativeFunction::Create([](VizoValue*, int) -> VizoValue* {
        gCalls.emplace_back("done");
        self->ByTarget("RemoveAnimationObject", second, 1);
        self->Register(third, Descriptor(1, {{"m_startAlpha", 0}, {"m_endAlpha", 20}, {"m_time", 2}}, nullptr,
                                         "onOther"));
        return gpUndefinedValue;
      }));
  // With m_time 0 this tween ends on the first pass, which runs the finish function while the
  // second is still waiting its turn.
  Register(Target(), Descriptor(1, {{"m_startAlpha", 0}, {"m_endAlpha", 40}, {"m_time", 0}}));
  Register(second, Descriptor(1, {{"m_startAlpha", 0}, {"m_endAlpha", 40}, {"m_time", 4}}, nullptr, "onOther"));
  Loop();
  EXPECT_EQ(Written(second, "_alpha"), "f0");
  EXPECT_EQ(Written(third, "_alpha"), "i10") << "stepped in the pass that made it";
  // The third tween runs from 0 to 20 over 2: it was at 10 after the first pass, this one brings
  // it to 20, and the next ends it with "other" and "end".
  Loop();
  Loop();
  // The third arrived in a list its finish function had emptied: the loop starts again.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"start", "done", "start", "other", "end"}));
}

// Registers 300-character texts and runs a pass. No function goes by such a name, so the tween
// ends with the loop calls alone and no "done".
TEST_F(TweenTest, LongFinishTextsAreCut) {
  VizoValue* clip = Target();
  VizoObject* d = static_cast<VizoObject*>(Descriptor(1, {{"m_startAlpha", 0}, {"m_endAlpha", 40}, {"m_time", 0}}));
  Set(d, "m_onFinishFunc", VizoString::Create(std::string(300, 'f').c_str()));
  Set(d, "m_onFinishScope", VizoString::Create(std::string(300, 's').c_str()));
  Set(d, "curTime", VizoString::Create(std::string(300, '1').c_str()));
  Register(clip, d);
  Loop();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"start", "end"}));
}

// The object is registered, but answers null even to a method name that VeoAnimation knows.
TEST_F(TweenTest, VeoUtilHasNoMembers) {
  const VornStringC util("VeoUtil");
  VizoValue* u = gpGlobalExtensionObject->GetHash().Lookup(&util);
  ASSERT_NE(u, nullptr);
  const VornStringC any("DoAnimationLoop");
  EXPECT_EQ(u->objectMemberLookup(u, &any), nullptr);
}

// One curve at one moment. The meaning of p1 and p2 depends on the curve: for BounceEq p2 is the
// number of bounces, for ElasticEq p1 is a slope.
struct CurveCase {
  const char* why;
  Qip::EaseFunc curve;
  Qip::AnimVars vars;  // start, end, t, d, p1, p2
  float expected;
};

// Calls the curves directly, without a player or a registered tween, so their fractions are seen
// before a step cuts them off.
TEST(EasingCurves, HandWorkedPoints) {
  // A duration of 0.005 counts as zero, so the linear curve gives the end value 10 instead of 10 x
  // 5 / 0.005. Bounce2 mirrors what passes the end: 132.1875 becomes 200 - 132.1875 = 67.8125. In
  // the last case the accelerating part is 4 - 2 x 2 = 0 long, and the curve gives the end value
  // rather than dividing by it.
  const CurveCase cases[] = {
      {"linear half", Qip::LinearEq, {0, 10, 5, 10, 0, 0}, 5.0f},
      {"linear d 0", Qip::LinearEq, {0, 10, 5, 0.005f, 0, 0}, 10.0f},
      {"quadratic u 0.5: 0.5 x 1.5", Qip::QuadraticEq, {0, 100, 1, 2, 0, 0}, 75.0f},
      {"cubic u 0.5: 0.5 x (3 - 1.5 + 0.25)", Qip::CubicEq, {0, 100, 1, 2, 0, 0}, 87.5f},
      {"quartic u 0.5: 0.5 x (4 - 1.5 + 0.5 - 0.125)", Qip::QuarticEq, {0, 100, 1, 2, 0, 0}, 93.75f},
      {"spring at the end", Qip::SpringEq, {0, 100, 4, 4, 1, 0}, 100.0f},
      // u 0.5: 100 + 100 x 2^-5 x sin(pi x 2.5) = 100 + 3.125
      {"spring u 0.5 freq 1", Qip::SpringEq, {0, 100, 2, 4, 1, 0}, 103.125f},
      // K = 100 - 0.5 x 10 x 4 = 80; t 2: 80 - 80 x 8 / 64 + 10 x 4 / 8 = 75
      {"elastic", Qip::ElasticEq, {0, 100, 2, 4, 10, 0}, 75.0f},
      // K = 100 - 0.5 x (-40) x 4 = 180 (slope -40); t 3: 180 - 180/64 - 40 x 9/8 = 132.1875 -> reflected 67.8125
      {"bounce2 reflects the overshoot", Qip::Bounce2Eq, {0, 100, 3, 4, -40, 0}, 67.8125f},
      // a = 10 - 2 x 2 = 6; t 3 < 6: 100 x 9 / 36 = 25
      {"bounce accelerating", Qip::BounceEq, {0, 100, 3, 10, 8, 2}, 25.0f},
      // t 7: n 1, r 1: 100 - (8 / 2) x (2 - 0) = 92
      {"bounce displaced", Qip::BounceEq, {0, 100, 7, 10, 8, 2}, 92.0f},
      // t 8: n 2, r 2: rests on the end
      {"bounce resting", Qip::BounceEq, {0, 100, 8, 10, 8, 2}, 100.0f},
      {"bounce a = 0", Qip::BounceEq, {0, 100, 1, 4, 8, 2}, 100.0f},
  };
  for (const CurveCase& c : cases) EXPECT_NEAR(c.curve(c.vars), c.expected, 1e-3f) << c.why;
  // The comparisons share a tolerance: a gap of 0.009 counts as equal and therefore not as less,
  // while a gap of 0.02 does count as less.
  EXPECT_TRUE(Qip::IsEqual(1.0f, 1.009f));
  EXPECT_FALSE(Qip::IsStrictlyLessThan(1.0f, 1.009f));
  EXPECT_TRUE(Qip::IsStrictlyLessThan(1.0f, 1.02f));
}

}  // namespace
