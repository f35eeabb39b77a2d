/*
 * Plays back timed events whose integer parameters are bit-packed in shared blocks. Each event
 * names a type, and the type gives its handler and a run of widths and bases with which the
 * parameters are unpacked. The function object keeps the cursor and last time between calls, while
 * the map itself is only read. Playback indexes the tables without testing them, so it depends on
 * CheckMap having accepted the map.
 */
#include "animation/TivsEventChannel.h"

#include "animation/RawEventChannel.h"

namespace VornGLAnim {

namespace {

// Unsigned fields packed from the low bit of each byte upward.
class BitReader {
 public:
  explicit BitReader(const uint8_t* p) : mByte(p) {}
  // Takes what is left of the current byte, then goes on in the next, placing later bits higher.
  // From bytes A7 05 (hex), Read(5) gives 7; Read(6) then takes 5 from the top three bits and 5
  // from the next byte, 5 + (5 << 3) = 45. A width of 0 gives 0 without touching memory.
  uint32_t Read(int width) {
    uint32_t value = 0;
    int shift = 0;
    while (width > 0) {
      const int take = width < 8 - mBit ? width : 8 - mBit;
      const uint32_t bits = (uint32_t(*mByte) >> mBit) & ((1u << take) - 1u);
      value |= bits << shift;
      shift += take;
      width -= take;
      mBit += take;
      if (mBit == 8) {
        mBit = 0;
        ++mByte;
      }
    }
    return value;
  }

 private:
  const uint8_t* mByte;
  int mBit = 0;
};

}  // namespace

void TivsEventChannel::HandleEvents(float t1, EventHandler** handlers, void* data, const TivsEvent& event) const {
  const TivsEventTypeTable* table = mTypes.get();
  const TivsEventType& type = table->Types()[event.mType];
  const int n = type.mNumParams;
  const int first = type.mFirstParam;
  int32_t params[kMaxParams];
  // A type without parameters names no block; its block number is not read.
  BitReader bits(n > 0 ? mParamBytes.get() + mBlockOffsets.get()[event.mBlock] : nullptr);
  for (int j = 0; j < n; ++j) {
    const uint32_t field = bits.Read(table->mWidths.get()[first + j]);
    // Stored as an offset from the base and added unsigned, so wrapping is well defined: base -10
    // and field 7 give -3.
    params[j] = static_cast<int32_t>(static_cast<uint32_t>(table->mBases.get()[first + j].get()) + field);
  }
  EventHandler* handler = handlers ? handlers[type.mHandler] : nullptr;
  // An event whose handler slot is empty is dropped silently.
  if (handler == nullptr) return;
  RawEvent record{};
  record.mHandler = static_cast<uint32_t>(type.mHandler.get());
  record.mTime = event.mTime.get();
  const float zero = 0.0f;
  __builtin_memcpy(record.mPayload, &zero, 4);
  __builtin_memcpy(record.mPayload + 4, &zero, 4);
  // The record, the parameters and this struct live on the stack, so a handler must copy whatever
  // it wants to keep.
  TivsEventParams p{data, type.mEventId, n, params};
  handler->HandleEvent(t1, &record, &p);
}

void TivsEventChannel::Eval(float t0, float t1, int& cursor, float& lastTime, EventHandler** handlers,
                            void* data) const {
  const TivsEvent* events = Events();
  StepEvents(
      mNumEvents, t0, t1, cursor, lastTime, [&](int i) { return events[i].mTime.get(); },
      [&](int i) { HandleEvents(t1, handlers, data, events[i]); });
}

bool TivsEventChannel::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const TivsEventChannel*>(map);
  if (!region.Holds(m, sizeof(TivsEventChannel))) return false;
  const int n = m->mNumEvents;
  if (n < 0 || !region.Holds(m->Events(), 8ull * n)) return false;
  const TivsEventTypeTable* table = m->mTypes.get();
  // A channel without events may lack a type table, as the loop below then never looks at it.
  if (n > 0 && !region.Holds(table, sizeof(TivsEventTypeTable))) return false;
  for (int i = 0; i < n; ++i) {
    const TivsEvent& e = m->Events()[i];
    const TivsEventType* type = table->Types() + e.mType;
    if (!region.Holds(type, sizeof(TivsEventType))) return false;
    const int64_t params = type->mNumParams, first = type->mFirstParam;
    if (type->mHandler < 0 || uint32_t(type->mHandler) >= kMaxEventHandlers) return false;
    // HandleEvents unpacks into a fixed array of kMaxParams entries.
    if (params > kMaxParams || first < 0) return false;
    if (params == 0) continue;  // names no parameters and no block
    // Tables the file does not have are refused before any offset is taken.
    if (table->mWidths.get() == nullptr || table->mBases.get() == nullptr || m->mBlockOffsets.get() == nullptr ||
        m->mParamBytes.get() == nullptr)
      return false;
    const uint8_t* widths = table->mWidths.get() + first;
    if (!region.Holds(table->mBases.get() + first, 4 * params) || !region.Holds(widths, params)) return false;
    // Widths add up in bits and round up to bytes: 5 + 6 + 12 = 23 bits need 3 bytes. A width
    // above 32 would not fit the reader's value.
    uint64_t totalBits = 0;
    for (int j = 0; j < params; ++j) {
      if (widths[j] > 32) return false;
      totalBits += widths[j];
    }
    const be_u16* offset = m->mBlockOffsets.get() + e.mBlock;
    // The offset's own two bytes are checked first, because the second test already reads it.
    if (!region.Holds(offset, 2) || !region.Holds(m->mParamBytes.get() + offset->get(), (totalBits + 7) / 8))
      return false;
  }
  return true;
}

bool FnTivsEventChannel::EvalEvent(float t0, float t1, EventHandler** handlers, void* data) {
  if (mMap == nullptr) return false;
  static_cast<const TivsEventChannel*>(mMap)->Eval(t0, t1, mCursor, mLastTime, handlers, data);
  return true;
}

}  // namespace VornGLAnim
