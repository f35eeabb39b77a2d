/*
 * Fires the events that an evaluation interval passes, with StepEvents choosing them and the
 * channel object keeping the cursor and last time between calls.
 */
#include "animation/RawEventChannel.h"

namespace VornGLAnim {

void RawEventChannel::Eval(float t0, float t1, int& cursor, float& lastTime, EventHandler** handlers,
                           void* data) const {
  const RawEvent* events = Events();
  StepEvents(
      mNumEvents, t0, t1, cursor, lastTime, [&](int i) { return events[i].mTime.get(); },
      [&](int i) {
        // Without handlers the cursor still advances, so these events are passed and not held for
        // a later call.
        if (handlers == nullptr) return;
        if (EventHandler* h = handlers[events[i].mHandler]) h->HandleEvent(t1, &events[i], data);
      });
}

bool RawEventChannel::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const RawEventChannel*>(map);
  if (!region.Holds(m, sizeof(RawEventChannel))) return false;
  const int n = m->mNumEvents;
  // The sign is tested first, because a negative count would turn into a huge unsigned size.
  if (n < 0 || !region.Holds(m->Events(), 16ull * n)) return false;
  for (int i = 0; i < n; ++i)
    if (m->Events()[i].mHandler >= kMaxEventHandlers) return false;
  return true;
}

bool FnRawEventChannel::EvalEvent(float t0, float t1, EventHandler** handlers, void* data) {
  if (mMap == nullptr) return false;
  static_cast<const RawEventChannel*>(mMap)->Eval(t0, t1, mCursor, mLastTime, handlers, data);
  return true;
}

}  // namespace VornGLAnim
