// Raw pose, linear, event, sound-interface event, state and phase channels.
#include "anim_fixture.h"

#include <string>

#include "animation/PhaseChan.h"
#include "animation/RawEventChannel.h"
#include "animation/RawPoseChannel.h"
#include "animation/RawStateChan.h"
#include "animation/TivsEventChannel.h"

namespace animtest {
namespace {

using RawTest = AnimTest;

// Logs each event's own time cut to a whole number, so the event at 9.5 appears as "9". A star
// marks a call that came with user data.
class Recorder : public EventHandler {
 public:
  void HandleEvent(float time, const void* event, void* data) override {
    const auto* e = static_cast<const RawEvent*>(event);
    log += std::to_string(static_cast<int>(e->mTime.get())) + (data ? "*" : "") + " ";
    lastTime = time;
    lastData = data;
  }
  std::string log;
  float lastTime = 0;
  void* lastData = nullptr;
};

TEST_F(RawTest, PoseChannelClampsInterpolatesAndMasks) {
  // Bone 0: a quaternion and a translation; bone 1: Euler angles.
  const float s = std::sqrt(0.5f);
  std::vector<std::vector<float>> frames = {
      {0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
      {0, 0, s, s, 2, 4, 6, 0, 0, 90},
      {0, 0, 0, -1, 4, 8, 12, 0, 90, 0},
  };
  tw::Blob b;
  const uint32_t map = tw::WriteRawPose(b, {{0, 2}, {1}}, frames);
  uint8_t* base = Place(b);
  auto* a = static_cast<FnRawPoseChannel*>(Make(base, map));
  float len = 0;
  a->GetLength(len);
  EXPECT_EQ(len, 3.0f);
  auto pose = Pose(2);
  struct Case {
    float t;
    float tx;
  } cases[] = {{-4.0f, 0}, {0.5f, 1}, {2.0f, 4}, {7.5f, 4}, {1.0f, 2}};
  // Times outside the frames take the first or last frame: -4 gives 0, and 7.5 gives frame 2's x
  // of 4.
  for (const Case& c : cases) {
    a->EvalSQT(c.t, pose.data(), nullptr);
    EXPECT_FLOAT_EQ(pose[8], c.tx) << c.t;
  }
  // Between frames 1 and 2 the quaternions point apart: the blend heads for -b.
  a->EvalSQT(1.5f, pose.data(), nullptr);
  float want[4];
  const float qa[4] = {0, 0, s, s}, qneg[4] = {0, 0, 0, 1};
  for (int k = 0; k < 4; ++k) want[k] = qa[k] + 0.5f * (qneg[k] - qa[k]);
  // Only z and w differ from zero here, so they alone make up the length. The channel renormalises
  // its blend, unlike the stateless rotations.
  const float n = std::sqrt(want[2] * want[2] + want[3] * want[3]);
  EXPECT_NEAR(pose[6], want[2] / n, 1e-6f);
  EXPECT_NEAR(pose[7], want[3] / n, 1e-6f);
  // Euler 90 degrees about z at frame 1.
  a->EvalSQT(1.0f, pose.data(), nullptr);
  EXPECT_NEAR(pose[12 + 6], s, 1e-6f);
  EXPECT_NEAR(pose[12 + 7], s, 1e-6f);
  // Interpolation off: frame i for any t in [i, i + 1).
  a->SetInterpolate(false);
  a->EvalSQT(1.9f, pose.data(), nullptr);
  EXPECT_FLOAT_EQ(pose[8], 2.0f);
  // A masked-out bone's values are stepped over, not written.
  auto masked = Pose(2, 9.0f);
  BoneMask mask(false);
  mask.SetBone(1, true);
  a->EvalSQT(2.0f, masked.data(), &mask);
  EXPECT_EQ(masked[8], 9.0f);
  // Bone 1 can only be right if bone 0's seven floats were skipped in the frame data. Its Euler
  // angles at frame 2 are 90 degrees about y, so the quaternion's y is sin 45 degrees.
  EXPECT_NEAR(masked[12 + 5], s, 1e-6f);
}

TEST_F(RawTest, LinearChannelWritesSlots) {
  tw::Blob b;
  // The first list maps columns to output slots: column 0 goes to slot 3 and column 1 to slot 0.
  // At time 0.25 they give 1 + 0.25 * 2 = 1.5 and 10 + 0.25 * 10 = 12.5.
  const uint32_t map = tw::WriteRawLinear(b, {3, 0}, {{1, 10}, {3, 20}});
  auto* a = Make(Place(b), map);
  float out[4] = {};
  a->Eval(0, 0.25f, out);
  EXPECT_FLOAT_EQ(out[3], 1.5f);
  EXPECT_FLOAT_EQ(out[0], 12.5f);
  a->Eval(0, -3.0f, out);
  EXPECT_FLOAT_EQ(out[3], 1.0f);
  a->Eval(0, 5.0f, out);
  EXPECT_FLOAT_EQ(out[0], 20.0f);
}

TEST_F(RawTest, EventsFireOncePerIntervalWithWrapsAndRepeats) {
  tw::Blob b;
  const uint32_t map = tw::WriteRawEvents(b, {{0, 1}, {0, 3}, {1, 5}, {0, 9.5f}});
  uint8_t* base = Place(b);
  // An interval leaves out its start and includes its end: {1, 4} fires 3 but not 1. Equal times
  // fire an event at just that time, on each call. An end before the start means a wrap, so {6, 2}
  // fires 9.5 and then 1.
  struct Case {
    std::vector<std::pair<float, float>> calls;
    const char* fired;
  } cases[] = {
      {{{0, 2}, {2, 4}, {4, 6}}, "1 3 5 "},
      {{{5, 5}, {5, 5}}, "5 5 "},
      {{{0, 9}, {9, 1}}, "1 3 5 9 1 "},
      {{{0, 6}, {6, 2}}, "1 3 5 9 1 "},
      {{{0, 2}, {6, 7}, {1, 4}}, "1 3 "},
      {{{0, 10}, {10, 11}}, "1 3 5 9 "},
  };
  for (const Case& c : cases) {
    // A fresh object for each row keeps the state of earlier calls out of the next row's log.
    FnAnim* a = Make(base, map);
    Recorder r;
    // Handlers 0 and 1 are the same recorder, so one log shows the order across both.
    EventHandler* handlers[kMaxEventHandlers] = {&r, &r};
    for (auto [t0, t1] : c.calls) a->EvalEvent(t0, t1, handlers, nullptr);
    EXPECT_EQ(r.log, c.fired);
    Pool()->DeleteFnAnimAux(a);
  }
  // A null handler skips its events; the handler gets the current time and
  // the caller's data.
  FnAnim* a = Make(base, map);
  Recorder r;
  int user = 0;
  EventHandler* handlers[kMaxEventHandlers] = {nullptr, &r};
  // Only the event at 5 belongs to handler 1. The time passed on is the end of the interval, 10,
  // and not the event's own time.
  a->EvalEvent(0, 10, handlers, &user);
  EXPECT_EQ(r.log, "5* ");
  EXPECT_EQ(r.lastTime, 10.0f);
  EXPECT_EQ(r.lastData, &user);
}

TEST_F(RawTest, EmptyEventChannelFiresNothing) {
  tw::Blob b;
  const uint32_t map = tw::WriteRawEvents(b, {});
  FnAnim* a = Make(Place(b), map);
  Recorder r;
  EventHandler* handlers[kMaxEventHandlers] = {&r};
  // With no events, neither equal times nor a wrap may look at a first or last entry, and both
  // calls still succeed.
  EXPECT_TRUE(a->EvalEvent(3, 3, handlers, nullptr));
  EXPECT_TRUE(a->EvalEvent(3, 1, handlers, nullptr));
  EXPECT_EQ(r.log, "");
}

// For sound events the data argument is not the caller's pointer but a TivsEventParams block,
// which carries the caller's pointer in its data field. The parameters are copied out during the
// call.
class ParamRecorder : public EventHandler {
 public:
  void HandleEvent(float, const void* event, void* data) override {
    const auto* p = static_cast<const TivsEventParams*>(data);
    handler = static_cast<const RawEvent*>(event)->mHandler;
    id = p->eventId;
    params.assign(p->params, p->params + p->numParams);
    user = p->data;
  }
  uint32_t handler = 99;
  uint16_t id = 0;
  std::vector<int32_t> params;
  void* user = nullptr;
};

TEST_F(RawTest, SoundEventsUnpackTheirParametersLowBitsFirst) {
  tw::Blob b;
  const uint32_t map = tw::WriteTivsEvents(
      b, {{1, 77, {100, -5, 0}, {3, 7, 32}}, {0, 12, {}, {}}},
      {{0, 2.0f, {5, 100, 0xDEADBEEF}}, {1, 4.0f, {}}});
  FnAnim* a = Make(Place(b), map);
  ParamRecorder r;
  EventHandler* handlers[kMaxEventHandlers] = {nullptr, &r};
  int user = 0;
  // The interval ends before the second event at 4, so what is recorded can only be the first one.
  a->EvalEvent(0, 3, handlers, &user);
  EXPECT_EQ(r.handler, 1u);
  EXPECT_EQ(r.id, 77);
  // Each parameter is its stored bits plus a base: 100 + 5 = 105 and -5 + 100 = 95. The widths 3,
  // 7 and 32 place the third value at bit 10, so it crosses a 32-bit boundary and must still keep
  // all its bits.
  EXPECT_EQ(r.params, (std::vector<int32_t>{105, 95, static_cast<int32_t>(0xDEADBEEF)}));
  EXPECT_EQ(r.user, &user);
}

TEST_F(RawTest, StateChannelDecodesFieldsAndSearches) {
  // Fields: a byte into 4 (width code 2: decoded, not stored), a u16 into 6,
  // 1 bit into byte 0, 4 bits into a u16 at 2.
  const std::vector<tw::StateFieldSpec> fields = {{3, 2, 4}, {4, 1, 6}, {0, 0, 0}, {2, 1, 2}};
  tw::Blob b;
  const uint32_t map = tw::WriteState(b, 40, fields,
                                      {{0, {3, 500, 1, 9}}, {10, {3, 600, 0, 4}}, {20, {3, 700, 1, 15}}});
  FnAnim* a = Make(Place(b), map);
  State st;
  // A fill of 0xAA makes it visible when a field that should not be stored is written anyway.
  std::memset(st.bytes, 0xAA, sizeof st.bytes);
  auto u16 = [&](int at) {
    uint16_t v;
    std::memcpy(&v, st.bytes + at, 2);
    return v;
  };
  struct Case {
    float t;
    uint8_t bit;
    uint16_t nibble, word;
  } cases[] = {{15, 0, 4, 600}, {25, 1, 15, 700}, {5, 1, 9, 500}, {-1, 1, 9, 500}, {10, 0, 4, 600}};
  // The latest key at or before the time applies, without blending: 10 and 15 both read the key at
  // 10. Times before the first key use the first one, so -1 reads the same as 5.
  for (const Case& c : cases) {
    ASSERT_TRUE(a->EvalState(c.t, &st));
    EXPECT_EQ(st.bytes[0], c.bit) << c.t;
    EXPECT_EQ(u16(2), c.nibble) << c.t;
    EXPECT_EQ(u16(6), c.word) << c.t;
    EXPECT_EQ(st.bytes[4], 0xAA) << "width code 2 stores nothing";
  }
  struct BitSet : StateTest {
    bool Test(const State& s) const override { return s.bytes[0] == 1; }
  } bitSet;
  float found = -1;
  // The key at 0 also has its bit set but is left out because the search starts there. The key at
  // 10 has it clear, which leaves 20. Starting from 20, no later key remains.
  EXPECT_TRUE(a->FindTime(bitSet, 0, found));
  EXPECT_EQ(found, 20.0f);  // never the key at exactly from
  EXPECT_FALSE(a->FindTime(bitSet, 20, found));
  float len = 0;
  a->GetLength(len);
  // The length is the value stored with the channel, not derived from the last key at 20.
  EXPECT_EQ(len, 40.0f);
}

TEST_F(RawTest, PhaseChannelWrapsInterpolatesAndExtrapolates) {
  tw::PhaseSpec s;
  s.length = 11;
  s.flags = PhaseChan::kFlagLooping;
  // Twelve samples for eleven frames, because the data holds one beyond the last frame. The loop
  // itself repeats every 10 frames, so -1 matches 9 and 12 matches 2.
  for (int i = 0; i < 12; ++i) s.angles.push_back(-180.0f + 360.0f * i / 11.0f);
  tw::Blob b;
  const uint32_t map = tw::WritePhase(b, s);
  uint8_t* base = Place(b);
  FnAnim* a = Make(base, map);
  // The lambda captures the variable a by reference, so each later assignment to a makes it sample
  // the new channel.
  auto at = [&](float t) {
    float out = 0;
    a->Eval(0, t, &out);
    return out;
  };
  EXPECT_EQ(at(-1), at(9));
  EXPECT_EQ(at(12), at(2));
  EXPECT_NEAR(at(4.5f), 0.5f * (at(4) + at(5)), 1e-4f);
  EXPECT_EQ(a->GetPhaseChan(), MapAt<PhaseChan>(base, map));
  // Not looping: beyond either end the first or last two samples extend the
  // line, and no sample outside the data is read.
  s.flags = 0;
  s.length = 3;
  s.angles = {0, 10, 20, 30};
  tw::Blob c;
  const uint32_t open = tw::WritePhase(c, s);
  a = Make(Place(c), open);
  const float q = 360.0f / 255.0f;  // one quantum
  // Samples 2 and 3 give a slope of 10 a frame, continued for 47 frames beyond sample 3. A
  // rounding error in the slope grows by the same factor, hence a tolerance of 48 quanta here and
  // only 3 at time -2.
  EXPECT_NEAR(at(50), 30 + 47 * 10, 48 * q);
  EXPECT_NEAR(at(-2), -20, 3 * q);
  // A one-frame loop has a zero period: every time wraps to frame 0.
  s.flags = PhaseChan::kFlagLooping;
  s.length = 1;
  s.angles = {45, 90};
  tw::Blob d;
  const uint32_t one = tw::WritePhase(d, s);
  a = Make(Place(d), one);
  EXPECT_EQ(at(7.5f), at(0));
  EXPECT_EQ(at(-3), at(0));
}

}  // namespace
}  // namespace animtest
