// Sound-interface events (kind 24): like raw events, but each event names a
// type (handler, event id, parameter list) and a block of bit-packed unsigned
// parameters, each added to its base. The handler receives a raw-event-shaped
// record and a TivsEventParams.
#pragma once

#include "animation/FnAnim.h"
#include "animation/AnimUtil.h"
#include "animation/RawEventChannel.h"

namespace VornGLAnim {

struct TivsEventType {
  be_s32 mHandler;
  be_u16 mNumParams;
  be_u16 mEventId;
  be_s32 mFirstParam;  // index into the base and width arrays
};
static_assert(sizeof(TivsEventType) == 12);

struct TivsEventTypeTable {
  be_u32 mUnused;
  be_ptr32<const be_s32> mBases;
  be_ptr32<const uint8_t> mWidths;

  const TivsEventType* Types() const { return reinterpret_cast<const TivsEventType*>(this + 1); }
};

struct TivsEvent {
  be_u16 mType;
  be_u16 mBlock;
  be_f32 mTime;
};
static_assert(sizeof(TivsEvent) == 8);

// What the handler's data argument points at.
struct TivsEventParams {
  void* data;
  uint16_t eventId;
  int32_t numParams;
  const int32_t* params;
};

struct TivsEventChannel : AnimMemoryMap {
  static constexpr int kMaxParams = 256;

  be_s32 mNumEvents;
  be_ptr32<const TivsEventTypeTable> mTypes;
  be_ptr32<const be_u16> mBlockOffsets;
  be_ptr32<const uint8_t> mParamBytes;

  const TivsEvent* Events() const { return reinterpret_cast<const TivsEvent*>(this + 1); }
  void Eval(float t0, float t1, int& cursor, float& lastTime, EventHandler** handlers, void* data) const;
  void HandleEvents(float t1, EventHandler** handlers, void* data, const TivsEvent& event) const;
  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(TivsEventChannel) == 20);

class FnTivsEventChannel : public FnEventChannel {
 public:
  FnTivsEventChannel() : FnEventChannel(AnimTypeId::kTivsEventChannel) {}

  bool EvalEvent(float t0, float t1, EventHandler** handlers, void* data) override;
};

}  // namespace VornGLAnim
