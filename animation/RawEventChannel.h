// Timed events (kind 1): records in ascending time order, fired at the handlers
// they name as an animation's time passes them. A cursor carries the position
// from one evaluation to the next.
#pragma once

#include "animation/FnAnim.h"
#include "animation/AnimUtil.h"

namespace VornGLAnim {

struct RawEvent {
  be_u32 mHandler;
  be_f32 mTime;
  uint8_t mPayload[8];
};
static_assert(sizeof(RawEvent) == 16);

struct RawEventChannel : AnimMemoryMap {
  be_s32 mNumEvents;

  const RawEvent* Events() const { return reinterpret_cast<const RawEvent*>(this + 1); }
  void Eval(float t0, float t1, int& cursor, float& lastTime, EventHandler** handlers, void* data) const;
  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(RawEventChannel) == 8);

// The cursor walk both event kinds share: time(i) is event i's time, fire(i)
// fires it. The interval is (t0, t1]; t0 == t1 fires the events at exactly t1;
// t1 < t0 is a wrap (the rest of the events, then from the start).
template <typename TimeOf, typename Fire>
void StepEvents(int n, float t0, float t1, int& cursor, float& lastTime, TimeOf time, Fire fire) {
  if (n <= 0) return;
  if (cursor < 0) cursor = 0;
  if (cursor > n) cursor = n;
  if (t0 < lastTime)
    while (cursor > 0 && time(cursor - 1) > t0) --cursor;
  while (cursor < n && time(cursor) <= t0) ++cursor;
  if (t0 == t1) {
    if (cursor > n - 1) cursor = n - 1;
    while (cursor > 0 && time(cursor - 1) >= t1) --cursor;
  } else if (t1 < t0) {
    for (; cursor < n; ++cursor) fire(cursor);
    cursor = 0;
  }
  while (cursor < n && time(cursor) <= t1) fire(cursor++);
  if (cursor > n - 1) cursor = n - 1;
  lastTime = t1;
}

// The cursor both event kinds carry from one evaluation to the next; binding a
// map starts it again.
class FnEventChannel : public FnAnimMemoryMap {
 public:
  using FnAnimMemoryMap::FnAnimMemoryMap;

  // The output array is taken as the handler array.
  void Eval(float t0, float t1, float* out) override {
    EvalEvent(t0, t1, reinterpret_cast<EventHandler**>(out), nullptr);
  }
  void SetAnimMemoryMap(AnimMemoryMap* map) override {
    FnAnimMemoryMap::SetAnimMemoryMap(map);
    mCursor = 0;
    mLastTime = 0.0f;
  }

 protected:
  int32_t mCursor = 0;
  float mLastTime = 0.0f;
};

class FnRawEventChannel : public FnEventChannel {
 public:
  FnRawEventChannel() : FnEventChannel(AnimTypeId::kRawEventChannel) {}

  bool EvalEvent(float t0, float t1, EventHandler** handlers, void* data) override;
};

}  // namespace VornGLAnim
