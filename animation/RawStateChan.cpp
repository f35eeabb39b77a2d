/*
 * Turns packed keys into a State record, holding each key's values until the next key with no
 * blending. CheckMap and Decode share one field walker, so the key size that is checked is the
 * size that is read. Evaluation starts its search at the key it used last, which relies on key
 * times rising through the map.
 */
#include "animation/RawStateChan.h"

#include <cstring>

namespace VornGLAnim {

namespace {

constexpr int kWidthBytes[4] = {1, 2, 0, 4};

// Walks a key's fields; visit(descriptor, value) receives each decoded value.
// Returns the number of packed bytes the walk touched.
template <typename Visit>
uint32_t WalkFields(const be_u16* fields, int count, const uint8_t* packed, Visit visit) {
  uint32_t byte = 0;
  int bit = 0;  // bits of the current byte already used, from the most significant
  // Kept across fields because encodings 6 and 7 read nothing: such a field is visited with the
  // value of the field before it, or 0 if it comes first.
  uint32_t value = 0;
  uint32_t touched = 0;
  for (int i = 0; i < count; ++i) {
    const uint16_t d = fields[i];
    const int encoding = d >> 13;
    if (encoding <= 2) {
      const int width = 1 << encoding;
      value = 0;
      for (int k = 0; k < width; ++k) {
        if (packed) value = (value << 1) | ((packed[byte] >> (7 - bit)) & 1u);
        // Counts a partly used byte as a whole one: three 1-bit fields give touched = 1 while byte
        // is still 0.
        touched = byte + 1 > touched ? byte + 1 : touched;
        if (++bit == 8) {
          bit = 0;
          ++byte;
        }
      }
    } else if (encoding <= 5) {
      const uint32_t size = encoding == 3 ? 1 : encoding == 4 ? 2 : 4;
      if (packed) value = size == 1 ? packed[byte] : size == 2 ? ReadBE16(packed + byte) : ReadBE32(packed + byte);
      byte += size;
      touched = byte > touched ? byte : touched;
    }
    visit(d, value);
  }
  return touched;
}

}  // namespace

void RawStateChan::Decode(int key, State* state) const {
  WalkFields(Fields(), mNumFields, Key(key) + 4, [&](uint16_t d, uint32_t value) {
    const int width = kWidthBytes[(d >> 11) & 3];
    uint8_t* at = state->bytes + (d & 0xFF);
    if (width == 1) *at = static_cast<uint8_t>(value);
    if (width == 2) {
      // Narrowed first so that the copy takes the low 16 bits whatever the byte order; memcpy also
      // allows an odd offset in the record.
      const uint16_t v = static_cast<uint16_t>(value);
      std::memcpy(at, &v, 2);
    }
    if (width == 4) std::memcpy(at, &value, 4);
  });
}

bool RawStateChan::CheckMap(const AnimMemoryMap* map, const MapRegion& region) {
  const auto* m = static_cast<const RawStateChan*>(map);
  if (!region.Holds(m, sizeof(RawStateChan)) || !region.Holds(m->Fields(), 2ull * m->mNumFields)) return false;
  // Every key begins with a 4-byte time, which Decode skips and KeyTime reads.
  if (m->mKeySize < 4) return false;
  const int keys = m->mNumKeys;
  if (!region.Holds(m->Key(0), uint64_t(keys) * m->mKeySize)) return false;
  for (int i = 0; i < m->mNumFields; ++i) {
    const uint16_t d = m->Fields()[i];
    if ((d & 0xFF) + kWidthBytes[(d >> 11) & 3] > static_cast<int>(sizeof(State))) return false;
  }
  // With no packed data the walk only measures, using the same steps as a real decode.
  const uint32_t bytes = WalkFields(m->Fields(), m->mNumFields, nullptr, [](uint16_t, uint32_t) {});
  return bytes + 4u <= m->mKeySize;
}

bool FnRawStateChan::EvalState(float t, State* state) {
  const auto* m = static_cast<const RawStateChan*>(mMap);
  if (m == nullptr || m->mNumKeys == 0 || state == nullptr) return false;
  const int keys = m->mNumKeys;
  int c = mKey < keys ? mKey : keys - 1;
  int j;
  if (t >= m->KeyTime(c)) {
    j = c;
    while (j + 1 < keys && m->KeyTime(j + 1) <= t) ++j;
  } else {
    // With keys at 0, 10 and 20 and c = 2, t = 12 settles on key 1. A time before the first key
    // runs down to -1 and takes key 0.
    j = c - 1;
    while (j >= 0 && m->KeyTime(j) > t) --j;
    if (j < 0) j = 0;
  }
  m->Decode(j, state);
  mKey = j;
  return true;
}

// Tests keys strictly later than from, without moving mKey; time is written only on success.
bool FnRawStateChan::FindTime(const StateTest& test, float from, float& time) {
  const auto* m = static_cast<const RawStateChan*>(mMap);
  if (m == nullptr) return false;
  for (int i = 0; i < m->mNumKeys; ++i) {
    const float keyTime = m->KeyTime(i);
    if (keyTime <= from) continue;
    // Cleared for each key, so that bytes no field writes are tested as zero.
    State scratch{};
    m->Decode(i, &scratch);
    if (test.Test(scratch)) {
      time = keyTime;
      return true;
    }
  }
  return false;
}

bool FnRawStateChan::GetLength(float& length) const {
  if (mMap == nullptr) return false;
  length = static_cast<float>(static_cast<const RawStateChan*>(mMap)->mLength.get());
  return true;
}

}  // namespace VornGLAnim
