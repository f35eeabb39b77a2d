/*
 * Writes animation maps, the banks that name them and skeletons into a Blob, in the packed layouts
 * a decoder reads. Each writer returns the offset of its main structure, which the caller hands
 * on, as with sub-maps to WriteCompound or finished maps to WriteBank. A table that follows its
 * header is reached through a null word reserved there and set by SetRef once the table's offset
 * is known. The delta writers keep a running copy of what the decoder will hold and measure the
 * next step from it, so rounding errors are corrected instead of adding up.
 */
#include "tools/anim/animwriters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brisko::tools::anim {

namespace {

// The decoders' constants, each the float nearest the fraction.
constexpr float K15 = 2.0f / 32767.0f;
// K16 * u - 1 takes the codes 0 to 65535 onto -1 to 1; the other three do the same for 15, 12 and
// 8 bits. Multiplied without the - 1, K16 turns a stored range into a width between 0 and 2.
constexpr float K16 = 2.0f / 65535.0f;
constexpr float K12 = 2.0f / 4095.0f;
constexpr float K8 = 2.0f / 255.0f;

uint32_t Quantise(double v, uint32_t top) {
  const double r = std::floor(v + 0.5);
  return r <= 0 ? 0u : (r >= top ? top : static_cast<uint32_t>(r));
}

// The in-bank object image the bank tools write in front of kinds 22, 23, 25.
uint32_t ObjectImage(Blob& b, uint16_t kind, int words) {
  b.Align(4);
  b.U32(0);
  b.U32(0);
  b.U32(kind);
  for (int i = 3; i < words; ++i) b.U32(0);
  // The map header starts right behind the image, and this is the offset callers return. With
  // words = 6 the image therefore begins 24 bytes before the map.
  return b.Size();
}

void Header(Blob& b, uint16_t kind, uint16_t checksum = 0) {
  b.U16(kind);
  b.U16(checksum);
}

// Offset 0 is a real place in the blob, so absence is marked by a negative value. The signed
// 64-bit type holds that as well as the full range of uint32_t offsets.
void RefOrNull(Blob& b, int64_t target) {
  if (target < 0) b.Null();
  else b.Ref(static_cast<uint32_t>(target));
}

// A table of u16 after the map, referenced from at; null when empty.
void U16Table(Blob& b, uint32_t at, const std::vector<uint16_t>& values) {
  if (values.empty()) return;
  b.Align(2);
  b.SetRef(at, b.Size());
  for (uint16_t v : values) b.U16(v);
}

// Bytes need no alignment, so the table starts right at the current end. As with U16Table, at must
// be a word reserved earlier, and no length is stored with the table: the reader has to get it
// from the map's header.
void U8Table(Blob& b, uint32_t at, const std::vector<uint8_t>& values) {
  if (values.empty()) return;
  b.SetRef(at, b.Size());
  for (uint8_t v : values) b.U8(v);
}

// Frames in one bin: 1 << shift, or what is left in the last one. Ten frames with shift 2 give
// bins of 4, 4 and 2. Callers loop while bin * f < n, so the result is at least 1.
uint32_t BinFrames(int n, int shift, int bin) {
  const int f = 1 << shift;
  return static_cast<uint32_t>(std::min(f, n - bin * f));
}

// The w rule of the rotation channels.
void WRule(float* q, bool negative) {
  const float m = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
  // The sign has to be passed in because the square root loses it: x = 0.6 with y = z = 0 gives w
  // = 0.8 or -0.8. Quantisation can push x, y, z beyond unit length; they are then scaled back and
  // w becomes 0, which keeps the root's argument from going negative.
  if (m <= 1.0f) {
    const float w = std::sqrt(1.0f - m);
    q[3] = negative ? -w : w;
  } else {
    const float r = std::sqrt(m);
    q[0] /= r, q[1] /= r, q[2] /= r;
    q[3] = 0.0f;
  }
}

// u16 step ranges covering [lo, hi] with min = K16 u - 1 (a little margin for
// the error feedback).
void StepRange(float lo, float hi, uint16_t& minU, uint16_t& rangeU) {
  // The fixed part of the margin leaves a usable range even without movement: lo = hi = 0 gives
  // minU = 32763 and rangeU = 9. The minimum is rounded down and the top up, so rounding can only
  // widen the interval, until it meets the limits of 16 bits.
  const float margin = 0.02f * (hi - lo) + 4.0f * K16;
  minU = static_cast<uint16_t>(Quantise(std::floor((lo - margin + 1.0f) / K16), 65535));
  const uint32_t top = Quantise(std::ceil((hi + margin + 1.0f) / K16), 65535);
  rangeU = static_cast<uint16_t>(top > minU ? top - minU : 0);
}

float Component(const Quat& q, int c) { return c == 0 ? q.x : c == 1 ? q.y : c == 2 ? q.z : q.w; }

}  // namespace

// Entries are ordered by key, and by value where keys are equal; taking the vector by value leaves
// the caller's order alone. Each entry fills 8 bytes, so three entries after the count make 28.
uint32_t WriteAttributes(Blob& b, std::vector<std::pair<uint16_t, uint32_t>> entries) {
  std::sort(entries.begin(), entries.end());
  b.Align(4);
  const uint32_t at = b.S32(static_cast<int32_t>(entries.size()));
  for (const auto& e : entries) {
    b.U16(e.first);
    b.U16(0);
    b.U32(e.second);
  }
  return at;
}

uint32_t WriteRawPose(Blob& b, const std::vector<std::vector<uint32_t>>& ops,
                      const std::vector<std::vector<float>>& frames, uint16_t checksum) {
  // The table holds, bone after bone, the number of ops and then the ops themselves. One bone with
  // ops {0, 1} gives {2, 0, 1} and 7 floats per frame, since op 0 takes four floats and other ops
  // take three.
  std::vector<uint32_t> table;
  int floats = 0;
  for (const auto& bone : ops) {
    table.push_back(static_cast<uint32_t>(bone.size()));
    for (uint32_t op : bone) {
      table.push_back(op);
      floats += op == 0 ? 4 : 3;
    }
  }
  b.Align(4);
  const uint32_t at = b.Size();
  Header(b, 0, checksum);
  b.S32(static_cast<int32_t>(table.size()));
  b.S32(floats);
  b.S32(static_cast<int32_t>(frames.size()));
  for (int copy = 0; copy < 2; ++copy)
    for (uint32_t w : table) b.U32(w);
  // Each frame must occupy exactly the number of floats the header states, so a short frame is
  // filled with zeros and a long one is cut.
  for (const auto& f : frames)
    for (int i = 0; i < floats; ++i) b.F32(i < static_cast<int>(f.size()) ? f[i] : 0.0f);
  return at;
}

uint32_t WriteRawEvents(Blob& b, const std::vector<RawEventSpec>& events) {
  b.Align(4);
  const uint32_t at = b.Size();
  Header(b, 1);
  b.S32(static_cast<int32_t>(events.size()));
  // Events take 16 bytes each and go out in the order given; nothing here sorts them by time.
  for (const RawEventSpec& e : events) {
    b.U32(e.handler);
    b.F32(e.time);
    b.U32(e.payload0);
    b.U32(e.payload1);
  }
  return at;
}

uint32_t WriteRawLinear(Blob& b, const std::vector<uint16_t>& outIdx, const std::vector<std::vector<float>>& frames) {
  b.Align(4);
  const uint32_t at = b.Size();
  Header(b, 2);
  b.U16(static_cast<uint16_t>(outIdx.size()));
  b.U16(static_cast<uint16_t>(frames.size()));
  for (uint16_t i : outIdx) b.U16(i);
  // An odd number of indices ends 2 bytes short of a 4-byte boundary, where the floats have to
  // start. Each frame must hold at least outIdx.size() values, as there is no filling here.
  b.Align(4);
  for (const auto& f : frames)
    for (size_t v = 0; v < outIdx.size(); ++v) b.F32(f[v]);
  return at;
}

uint32_t WritePhase(Blob& b, const PhaseSpec& s) {
  b.Align(4);
  const uint32_t at = b.Size();
  Header(b, 14);
  b.U16(s.length);
  b.U16(s.cycleStart);
  b.U8(s.flags);
  b.U8(2);
  b.U8(s.step1);
  b.U8(s.step2);
  // Takes -180..180 degrees onto 0..255: 90 becomes 270 * 255 / 360 = 191.25, stored as 191.
  // Angles beyond the ends are clamped, not wrapped, so 190 is stored as 255.
  for (float a : s.angles) b.U8(static_cast<uint8_t>(Quantise((a + 180.0) * 255.0 / 360.0, 255)));
  return at;
}

uint32_t WriteState(Blob& b, uint16_t length, const std::vector<StateFieldSpec>& fields,
                    const std::vector<StateKeySpec>& keys) {
  // Packed the way the decoder reads: bit fields from the most significant bit,
  // whole fields at the current byte.
  std::vector<std::vector<uint8_t>> packed;
  size_t keyBytes = 0;
  for (const StateKeySpec& k : keys) {
    // A zeroed scratch key, since bit fields are ORed in. All fields of one key must fit in these
    // 64 bytes; the vector is cut to the bytes used afterwards.
    std::vector<uint8_t> bytes(64, 0);
    uint32_t byte = 0;
    int bit = 0;
    size_t used = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      const uint32_t v = i < k.values.size() ? k.values[i] : 0;
      const int e = fields[i].encoding;
      // Encodings 0, 1 and 2 are fields of 1, 2 and 4 bits; 3, 4 and 5 are whole fields of 1, 2
      // and 4 bytes; a higher one takes no room in the key. A 2-bit 2 followed by a 4-bit 5 gives
      // the bits 10 0101, so the byte is 0x94.
      if (e <= 2) {
        const int width = 1 << e;
        for (int j = width - 1; j >= 0; --j) {
          if ((v >> j) & 1) bytes[byte] |= static_cast<uint8_t>(0x80 >> bit);
          used = std::max<size_t>(used, byte + 1);
          if (++bit == 8) bit = 0, ++byte;
        }
      } else if (e <= 5) {
        const int size = e == 3 ? 1 : e == 4 ? 2 : 4;
        for (int j = 0; j < size; ++j) bytes[byte + j] = static_cast<uint8_t>(v >> (8 * (size - 1 - j)));
        byte += size;
        used = std::max<size_t>(used, byte);
      }
    }
    bytes.resize(used);
    keyBytes = std::max(keyBytes, used);
    packed.push_back(bytes);
  }
  b.Align(4);
  const uint32_t at = b.Size();
  Header(b, 16);
  b.U16(length);
  b.U16(static_cast<uint16_t>(keys.size()));
  b.U8(static_cast<uint8_t>(fields.size()));
  // Keys share one stride: the 4-byte time plus the longest packed key, rounded up to a multiple
  // of 4 so the next time stays aligned. With 5 packed bytes this is (4 + 5 + 3) & ~3 = 12, and
  // that key gets 3 bytes of zeros.
  const uint32_t keySize = static_cast<uint32_t>((4 + keyBytes + 3) & ~size_t(3));
  b.U8(static_cast<uint8_t>(keySize));
  // Encoding sits in the top three bits, the width code in the next two, the offset in the low
  // eleven. Encoding 3, width code 1, offset 16 gives 0x6810. The offset is not masked, so it must
  // stay below 2048 or it would alter the width code.
  for (const StateFieldSpec& f : fields) b.U16(static_cast<uint16_t>((f.encoding << 13) | ((f.widthCode & 3) << 11) | f.offset));
  b.Align(4);
  for (size_t i = 0; i < keys.size(); ++i) {
    b.F32(keys[i].time);
    for (uint8_t v : packed[i]) b.U8(v);
    b.Zeros(static_cast<uint32_t>(keySize - 4 - packed[i].size()));
  }
  return at;
}

uint32_t WriteTivsEvents(Blob& b, const std::vector<TivsTypeSpec>& types, const std::vector<TivsEventSpec>& events) {
  b.Align(4);
  const uint32_t at = b.Size();
  Header(b, 24);
  b.S32(static_cast<int32_t>(events.size()));
  // The events follow the header directly, so the positions of the three tables are not known yet.
  // These words are set below as each table is reached.
  const uint32_t typeRef = b.Null(), offsetsRef = b.Null(), bytesRef = b.Null();
  for (size_t i = 0; i < events.size(); ++i) {
    b.U16(events[i].type);
    b.U16(static_cast<uint16_t>(i));  // one parameter block per event
    b.F32(events[i].time);
  }
  // The type table and its parameter arrays.
  std::vector<int32_t> bases;
  std::vector<uint8_t> widths;
  std::vector<int32_t> first;
  for (const TivsTypeSpec& t : types) {
    // Parameters of all types lie in two flat arrays, and this is the index of a type's first one:
    // types with 2 and 3 parameters start at 0 and 2. One index serves both arrays, so a type's
    // bases and widths must be equally long.
    first.push_back(static_cast<int32_t>(bases.size()));
    bases.insert(bases.end(), t.bases.begin(), t.bases.end());
    widths.insert(widths.end(), t.widths.begin(), t.widths.end());
  }
  b.Align(4);
  b.SetRef(typeRef, b.Size());
  b.U32(0);
  const uint32_t basesRef = b.Null(), widthsRef = b.Null();
  for (size_t i = 0; i < types.size(); ++i) {
    b.S32(types[i].handler);
    b.U16(static_cast<uint16_t>(types[i].bases.size()));
    b.U16(types[i].eventId);
    b.S32(first[i]);
  }
  b.SetRef(basesRef, b.Size());
  for (int32_t v : bases) b.S32(v);
  b.SetRef(widthsRef, b.Size());
  for (uint8_t v : widths) b.U8(v);
  if (widths.empty()) b.U8(0);
  // Parameter blocks, least significant bits first.
  std::vector<uint8_t> packed;
  std::vector<uint16_t> offsets;
  for (const TivsEventSpec& e : events) {
    // Each block starts on a fresh byte, and its offset is taken before it is appended. Offsets
    // are 16 bits wide, so the last block must start below 65536.
    offsets.push_back(static_cast<uint16_t>(packed.size()));
    const TivsTypeSpec& t = types[e.type];
    // Fields enter above the bits already waiting, and full bytes leave from the bottom. Widths 3
    // and 7 with values 5 and 100 give 5 | 100 << 3 = 0x325, written as 0x25 and then 0x03.
    // Masking stops an oversized value from running into the next field. At most 7 bits wait
    // between fields, so a 32-bit field still fits in the accumulator.
    uint64_t acc = 0;
    int bits = 0;
    std::vector<uint8_t> block;
    for (size_t j = 0; j < t.widths.size(); ++j) {
      const uint64_t v = j < e.fields.size() ? e.fields[j] : 0;
      const uint64_t mask = t.widths[j] >= 32 ? 0xFFFFFFFFull : ((1ull << t.widths[j]) - 1);
      acc |= (v & mask) << bits;
      bits += t.widths[j];
      while (bits >= 8) {
        block.push_back(static_cast<uint8_t>(acc));
        acc >>= 8;
        bits -= 8;
      }
    }
    if (bits > 0) block.push_back(static_cast<uint8_t>(acc));
    packed.insert(packed.end(), block.begin(), block.end());
  }
  b.Align(2);
  b.SetRef(offsetsRef, b.Size());
  for (uint16_t o : offsets) b.U16(o);
  b.SetRef(bytesRef, b.Size());
  for (uint8_t v : packed) b.U8(v);
  // Leaves a byte for bytesRef to point at even when no event has parameters, as the single zero
  // width does for widthsRef.
  b.U8(0);
  return at;
}

// Stores each value as a start plus steps of bias + code * scale. The number of positions is not
// written here, so callers keep it in their own headers. Every position must have as many values
// as the first.
uint32_t WriteDeltaData(Blob& b, const std::vector<std::vector<float>>& positions, int bits) {
  const size_t values = positions.empty() ? 0 : positions[0].size();
  const uint32_t top = (1u << bits) - 1;
  struct Rec {
    float bias, scale, initial;
  };
  std::vector<Rec> recs(values);
  for (size_t v = 0; v < values; ++v) {
    float lo = 0, hi = 0;
    for (size_t p = 0; p + 1 < positions.size(); ++p) {
      const float d = positions[p + 1][v] - positions[p][v];
      if (p == 0 || d < lo) lo = d;
      if (p == 0 || d > hi) hi = d;
    }
    // The steps are measured from the running value and can fall slightly outside the true
    // differences; 2% at each end gives them room. A value that changes by the same amount each
    // time gets scale 0, and the bias alone carries it.
    const float margin = 0.02f * (hi - lo);
    lo -= margin, hi += margin;
    recs[v] = {lo, (hi - lo) / static_cast<float>(top), positions.empty() ? 0.0f : positions[0][v]};
  }
  // Steps against the running value the decoder will hold.
  std::vector<std::vector<uint32_t>> steps;
  std::vector<float> running(values);
  for (size_t v = 0; v < values; ++v) running[v] = recs[v].initial;
  for (size_t p = 0; p + 1 < positions.size(); ++p) {
    std::vector<uint32_t> step(values);
    for (size_t v = 0; v < values; ++v) {
      const Rec& r = recs[v];
      // The difference to the decoded value, not to the previous input, so a step rounded down now
      // makes the next one larger. The update of running must match the decoder's arithmetic for
      // this to hold.
      const double want = positions[p + 1][v] - running[v] - r.bias;
      step[v] = r.scale == 0.0f ? 0 : Quantise(want / r.scale, top);
      running[v] += 1.0f * (static_cast<float>(step[v]) * r.scale + r.bias);
    }
    steps.push_back(step);
  }
  b.Align(4);
  const uint32_t at = b.Size();
  b.U16(static_cast<uint16_t>(values));
  b.U8(static_cast<uint8_t>(bits));
  b.U8(0);
  for (const Rec& r : recs) {
    b.F32(r.bias);
    b.F32(r.scale);
    b.F32(r.initial);
  }
  for (const auto& step : steps) {
    if (bits == 16) {
      for (uint32_t d : step) b.U16(static_cast<uint16_t>(d));
    } else if (bits == 8) {
      for (uint32_t d : step) b.U8(static_cast<uint8_t>(d));
    } else {
      // Any width other than 16 or 8 ends up here, and only 4-bit codes fit. The even-numbered
      // value takes the low half of the byte, and each step starts a new byte: three values use
      // two bytes, the last with its high half zero.
      for (size_t v = 0; v < values; v += 2)
        b.U8(static_cast<uint8_t>((step[v] & 15) | (v + 1 < values ? (step[v + 1] & 15) << 4 : 0)));
    }
  }
  return at;
}

uint32_t WriteDeltaChan(Blob& b, bool quats, const std::vector<uint16_t>& outIdx,
                        const std::vector<std::vector<float>>& frames, int bits) {
  b.Align(4);
  const uint32_t at = b.Size();
  Header(b, quats ? 11 : 10);
  const uint32_t dataRef = b.Null();
  b.U16(static_cast<uint16_t>(frames.size()));
  for (uint16_t i : outIdx) b.U16(i);
  // WriteDeltaData runs while the argument is evaluated, so its block lands after the indices, and
  // the reserved word is then set to it. The header carries the number of frames but not the
  // length of outIdx; the count of values is in the data block.
  b.SetRef(dataRef, WriteDeltaData(b, frames, bits));
  return at;
}

uint32_t WriteKeyDeltaChan(Blob& b, bool quats, const std::vector<uint16_t>& outIdx,
                           const std::vector<uint16_t>& keyFrames, const std::vector<std::vector<float>>& keys,
                           int bits) {
  b.Align(4);
  const uint32_t at = b.Size();
  Header(b, quats ? 13 : 12);
  const uint32_t dataRef = b.Null();
  const uint32_t framesRef = b.Null();
  // This count has to serve for the frame table as well, which has none of its own, so keyFrames
  // needs one entry per key. The steps run from key to key, not from frame to frame.
  b.U16(static_cast<uint16_t>(keys.size()));
  for (uint16_t i : outIdx) b.U16(i);
  U16Table(b, framesRef, keyFrames);
  b.SetRef(dataRef, WriteDeltaData(b, keys, bits));
  return at;
}

uint32_t WriteCompound(Blob& b, uint16_t length, int64_t attributes, const std::vector<uint32_t>& subMaps) {
  b.Align(4);
  const uint32_t at = b.Size();
  Header(b, 15);
  RefOrNull(b, attributes);
  b.U16(static_cast<uint16_t>(subMaps.size()));
  b.U16(length);
  // The sub-maps are offsets in this same blob, so they must have been written before the compound
  // that lists them.
  for (uint32_t m : subMaps) b.Ref(m);
  return at;
}

namespace {

// Shared frame of the two 3-byte-per-bone rotation formats: header, element
// table, ranges, bins, constants. writeRanges, writeKey and writeStep fill in
// the kind's own encodings.
template <typename Ranges, typename Key, typename Step, typename ConstKey>
uint32_t WriteRotationMap(Blob& b, uint16_t kind, const DeltaQSpec& s, Ranges writeRanges, Key writeKey,
                          Step writeStep, ConstKey writeConstKey) {
  const int n = static_cast<int>(s.frames.size());
  const int bones = static_cast<int>(s.bones.size());
  b.Align(4);
  const uint32_t at = b.Size();
  Header(b, kind);
  b.U16(static_cast<uint16_t>(n));
  b.U8(static_cast<uint8_t>(bones));
  b.U8(static_cast<uint8_t>(s.constantBones.size()));
  const uint32_t timesRef = b.Null();
  const uint32_t bonesRef = b.Null();
  b.U8(static_cast<uint8_t>(s.binShift));
  b.U8(0);
  writeRanges();
  const int f = 1 << s.binShift;
  for (int bin = 0; bin * f < n; ++bin) {
    const uint32_t start = b.Size();
    const uint32_t frames = BinFrames(n, s.binShift, bin);
    // A bin opens with a full key for each bone, and only its later frames are steps. The key
    // callback resets the running values that the step callback builds on, so it must run first,
    // and errors never cross from one bin to the next.
    for (int l = 0; l < bones; ++l) writeKey(bin * f, l);
    for (uint32_t r = 1; r < frames; ++r)
      for (int l = 0; l < bones; ++l) writeStep(bin * f + static_cast<int>(r), l);
    // Steps take 3 bytes per bone, so a full bin can end on an odd offset; the pad puts the 16-bit
    // keys of the next bin on an even one. One bone with four frames takes 6 + 9 = 15 bytes,
    // padded to 16.
    if (frames == static_cast<uint32_t>(f) && (b.Size() - start) % 2 != 0) b.U8(0);
  }
  for (uint8_t c : s.constantBones) b.U8(c);
  // The constant bones are single bytes and a short last bin is not padded, so the 16-bit constant
  // keys need their own alignment. Only the number of constant bones is in the header; constants
  // must hold one rotation for each.
  b.Align(2);
  for (const Quat& q : s.constants) writeConstKey(q);
  U16Table(b, timesRef, s.frameTimes);
  U8Table(b, bonesRef, s.bones);
  return at;
}

// The step range of component c of bone l over the in-bin steps of a map with
// bins of f frames.
void StepRangeOf(const DeltaQSpec& s, int l, int c, int f, uint16_t& minU, uint16_t& rangeU) {
  float lo = 0, hi = 0;
  bool any = false;
  for (size_t fr = 1; fr < s.frames.size(); ++fr) {
    // The first frame of a bin is stored as a key, so the jump into it is never coded as a step
    // and must not widen the range.
    if (fr % f == 0) continue;
    const float d = Component(s.frames[fr][l], c) - Component(s.frames[fr - 1][l], c);
    // The first difference replaces the starting 0; otherwise a component that always grows would
    // have 0 in its range and lose precision. Without any steps the range stays 0..0.
    lo = any ? std::min(lo, d) : d;
    hi = any ? std::max(hi, d) : d;
    any = true;
  }
  StepRange(lo, hi, minU, rangeU);
}

void PutKey15(Blob& b, const float* q) {
  // x gives up its lowest bit to the sign of w, the only part of w that is stored. x = 1 with a
  // positive w gives 32767 << 1 = 0xFFFE, with a negative w 0xFFFF.
  b.U16(static_cast<uint16_t>((Quantise((q[0] + 1.0) / K15, 32767) << 1) | (q[3] < 0.0f ? 1 : 0)));
  b.U16(static_cast<uint16_t>(Quantise((q[1] + 1.0) / K16, 65535)));
  b.U16(static_cast<uint16_t>(Quantise((q[2] + 1.0) / K16, 65535)));
}

// Reads back the key PutKey15 has just written, so the writer continues from the rounded rotation
// the decoder gets, including its rebuilt w.
void DecodeKey15(const Blob& b, uint32_t at, float* q) {
  const auto& d = b.Bytes();
  const uint16_t x = static_cast<uint16_t>(d[at] << 8 | d[at + 1]);
  const uint16_t y = static_cast<uint16_t>(d[at + 2] << 8 | d[at + 3]);
  const uint16_t z = static_cast<uint16_t>(d[at + 4] << 8 | d[at + 5]);
  q[0] = K15 * static_cast<float>(x >> 1) - 1.0f;
  q[1] = K16 * static_cast<float>(y) - 1.0f;
  q[2] = K16 * static_cast<float>(z) - 1.0f;
  WRule(q, x & 1);
}

// Each word holds 12 bits of x, y or z and 4 bits of w, highest first. With x = 0x123 and w =
// 0xABC the first word is 0x123A; the other two end in B and C.
void PutKey12(Blob& b, const float* q) {
  uint32_t v[4];
  for (int c = 0; c < 4; ++c) v[c] = Quantise((q[c] + 1.0) / K12, 4095);
  b.U16(static_cast<uint16_t>(v[0] << 4 | (v[3] >> 8)));
  b.U16(static_cast<uint16_t>(v[1] << 4 | ((v[3] >> 4) & 15)));
  b.U16(static_cast<uint16_t>(v[2] << 4 | (v[3] & 15)));
}

}  // namespace

uint32_t WriteDeltaQ(Blob& b, const DeltaQSpec& s) {
  const int bones = static_cast<int>(s.bones.size());
  const int f = 1 << s.binShift;
  // Six words per bone: the step minima of x, y, z, then their ranges. The order is also the one
  // in which they are written, so the indexing and the layout must change together.
  std::vector<uint16_t> ranges(6 * bones);
  for (int l = 0; l < bones; ++l)
    for (int c = 0; c < 3; ++c) StepRangeOf(s, l, c, f, ranges[6 * l + c], ranges[6 * l + 3 + c]);
  std::vector<std::vector<float>> running(bones, std::vector<float>(4));
  auto stepOf = [&](int l, int c, uint32_t q) {
    // The step of x has 7 bits because its byte also carries the sign of w; y and z use all 8.
    const float scale = c == 0 ? 1.0f / 127.0f : 1.0f / 255.0f;
    return (K16 * ranges[6 * l + c] - 1.0f) + static_cast<float>(q) * (scale * (K16 * ranges[6 * l + 3 + c]));
  };
  return WriteRotationMap(
      b, 17, s,
      [&] {
        for (uint16_t r : ranges) b.U16(r);
      },
      [&](int frame, int l) {
        const Quat& q = s.frames[frame][l];
        const float v[4] = {q.x, q.y, q.z, q.w};
        const uint32_t keyAt = b.Size();
        PutKey15(b, v);
        DecodeKey15(b, keyAt, running[l].data());
      },
      [&](int frame, int l) {
        const Quat& q = s.frames[frame][l];
        float* r = running[l].data();
        uint32_t qs[3];
        for (int c = 0; c < 3; ++c) {
          const float scale = (c == 0 ? 1.0f / 127.0f : 1.0f / 255.0f) * (K16 * ranges[6 * l + 3 + c]);
          const double want = Component(q, c) - r[c] - (K16 * ranges[6 * l + c] - 1.0f);
          qs[c] = scale == 0.0f ? 0 : Quantise(want / scale, c == 0 ? 127 : 255);
          r[c] += stepOf(l, c, qs[c]);
        }
        const bool negative = q.w < 0.0f;
        // Comes after all three components have moved, because it may rescale x, y, z as well as
        // set w. The next frame's differences start from that result, so leaving it out would let
        // the writer drift from the decoder.
        WRule(r, negative);
        b.U8(static_cast<uint8_t>(qs[0] << 1 | (negative ? 1 : 0)));
        b.U8(static_cast<uint8_t>(qs[1]));
        b.U8(static_cast<uint8_t>(qs[2]));
      },
      [&](const Quat& q) {
        const float v[4] = {q.x, q.y, q.z, q.w};
        PutKey15(b, v);
      });
}

uint32_t WriteDeltaQFast(Blob& b, const DeltaQSpec& s) {
  const int bones = static_cast<int>(s.bones.size());
  const int f = 1 << s.binShift;
  // Eight words per bone, as w has its own step range here: four minima, then four ranges. All
  // components are coded, so no sign bit and no WRule are needed.
  std::vector<uint16_t> ranges(8 * bones);
  for (int l = 0; l < bones; ++l)
    for (int c = 0; c < 4; ++c) StepRangeOf(s, l, c, f, ranges[8 * l + c], ranges[8 * l + 4 + c]);
  std::vector<std::vector<float>> running(bones, std::vector<float>(4));
  return WriteRotationMap(
      b, 18, s,
      [&] {
        for (uint16_t r : ranges) b.U16(r);
      },
      [&](int frame, int l) {
        const Quat& q = s.frames[frame][l];
        const float v[4] = {q.x, q.y, q.z, q.w};
        PutKey12(b, v);
        for (int c = 0; c < 4; ++c)
          running[l][c] = K12 * static_cast<float>(Quantise((v[c] + 1.0) / K12, 4095)) - 1.0f;
      },
      [&](int frame, int l) {
        const Quat& q = s.frames[frame][l];
        uint32_t qs[4];
        for (int c = 0; c < 4; ++c) {
          const float min = K16 * static_cast<float>(ranges[8 * l + c]) - 1.0f;
          const float scale = (1.0f / 63.0f) * (K16 * static_cast<float>(ranges[8 * l + 4 + c]));
          qs[c] = scale == 0.0f ? 0 : Quantise((Component(q, c) - running[l][c] - min) / scale, 63);
          running[l][c] += min + static_cast<float>(qs[c]) * scale;
        }
        // Three bytes hold four 6-bit codes, with w split into pairs of bits, highest first. A w
        // code of 54, binary 110110, leaves 3, 1 and 2 in the low bits of the three bytes.
        b.U8(static_cast<uint8_t>(qs[0] << 2 | (qs[3] >> 4)));
        b.U8(static_cast<uint8_t>(qs[1] << 2 | ((qs[3] >> 2) & 3)));
        b.U8(static_cast<uint8_t>(qs[2] << 2 | (qs[3] & 3)));
      },
      [&](const Quat& q) {
        const float v[4] = {q.x, q.y, q.z, q.w};
        PutKey12(b, v);
      });
}

uint32_t WriteDeltaSingleQ(Blob& b, const DeltaSingleQSpec& s) {
  const int n = static_cast<int>(s.angles.size());
  const int bones = static_cast<int>(s.bones.size());
  const int f = 1 << s.binShift;
  const double pi = 3.14159265358979323846;
  const float angleStep = static_cast<float>(2.0 * pi / 65535.0);
  // A bone's animation is a single angle, of which only the sine (c = 0) and cosine (c = 1) of the
  // half angle are coded.
  auto half = [&](int frame, int l, int c) {
    const double a = s.angles[frame][l] * 0.5;
    return static_cast<float>(c == 0 ? std::sin(a) : std::cos(a));
  };
  b.Align(4);
  const uint32_t at = b.Size();
  Header(b, 19);
  b.U16(static_cast<uint16_t>(n));
  b.U8(static_cast<uint8_t>(bones));
  b.U8(static_cast<uint8_t>(s.binShift));
  const uint32_t timesRef = b.Null();
  const uint32_t bonesRef = b.Null();
  std::vector<float> mins(2 * bones), scales(2 * bones);
  for (int l = 0; l < bones; ++l) {
    const SingleQBoneSpec& bone = s.bones[l];
    // Angles from -pi to pi go onto 0..65535 and are clamped there, so an angle outside must be
    // wrapped by the caller first.
    b.U16(static_cast<uint16_t>(Quantise((bone.angle1 + pi) / angleStep, 65535)));
    b.U16(static_cast<uint16_t>(Quantise((bone.angle2 + pi) / angleStep, 65535)));
    uint16_t minU[2], rangeU[2];
    for (int c = 0; c < 2; ++c) {
      float lo = 0, hi = 0;
      bool any = false;
      for (int fr = 1; fr < n; ++fr) {
        // As in StepRangeOf, frames that open a bin are keys and stay out of the range.
        if (fr % f == 0) continue;
        const float d = half(fr, l, c) - half(fr - 1, l, c);
        lo = any ? std::min(lo, d) : d;
        hi = any ? std::max(hi, d) : d;
        any = true;
      }
      StepRange(lo, hi, minU[c], rangeU[c]);
      mins[2 * l + c] = K16 * static_cast<float>(minU[c]) - 1.0f;
      // Steps have 4 bits, so the range is split into 15 parts.
      scales[2 * l + c] = (1.0f / 15.0f) * (K16 * static_cast<float>(rangeU[c]));
    }
    b.U16(minU[0]);
    b.U16(minU[1]);
    b.U16(rangeU[0]);
    b.U16(rangeU[1]);
    b.U16(bone.axis);
  }
  std::vector<float> running(2 * bones);
  for (int bin = 0; bin * f < n; ++bin) {
    const uint32_t start = b.Size();
    const uint32_t frames = BinFrames(n, s.binShift, bin);
    for (int l = 0; l < bones; ++l)
      for (int c = 0; c < 2; ++c) {
        // The key has one byte each for sine and cosine, and running takes the rounded value.
        const uint32_t q = Quantise((half(bin * f, l, c) + 1.0) / K8, 255);
        b.U8(static_cast<uint8_t>(q));
        running[2 * l + c] = K8 * static_cast<float>(q) - 1.0f;
      }
    for (uint32_t r = 1; r < frames; ++r)
      for (int l = 0; l < bones; ++l) {
        uint32_t q[2];
        for (int c = 0; c < 2; ++c) {
          const float sc = scales[2 * l + c];
          q[c] = sc == 0.0f ? 0 : Quantise((half(bin * f + r, l, c) - running[2 * l + c] - mins[2 * l + c]) / sc, 15);
          running[2 * l + c] += mins[2 * l + c] + static_cast<float>(q[c]) * sc;
        }
        // Sine in the high half, cosine in the low half. A bin of four frames for one bone takes 2
        // + 3 = 5 bytes, and a full bin is then padded to 6.
        b.U8(static_cast<uint8_t>(q[0] << 4 | q[1]));
      }
    if (frames == static_cast<uint32_t>(f) && (b.Size() - start) % 2 != 0) b.U8(0);
  }
  U16Table(b, timesRef, s.frameTimes);
  std::vector<uint8_t> boneTable;
  for (const SingleQBoneSpec& bone : s.bones) boneTable.push_back(bone.bone);
  U8Table(b, bonesRef, boneTable);
  return at;
}

// Each frame is a flat row in which component k of channel ch is at ch * components + k. When
// there are channels there must be at least one frame, because frame 0 seeds the minimum and
// maximum.
uint32_t WriteDeltaF(Blob& b, const DeltaFSpec& s) {
  const int c = s.components;
  const int n = static_cast<int>(s.frames.size());
  const int m = static_cast<int>(s.channels.size());
  const int f = 1 << s.binShift;
  b.Align(4);
  const uint32_t at = b.Size();
  Header(b, c == 3 ? 20 : 21);
  const uint32_t channelsRef = b.Null();
  const uint32_t timesRef = b.Null();
  b.U16(static_cast<uint16_t>(n));
  b.U16(static_cast<uint16_t>(m));
  b.U8(static_cast<uint8_t>(s.binShift));
  b.U8(static_cast<uint8_t>(s.constantChannels.size()));
  b.U16(0);
  // Per component: base, R, step minimum and step scale as the decoder makes them.
  std::vector<float> base(m * c), scale(m * c), stepMin(m * c), stepScale(m * c);
  std::vector<uint16_t> minU(m * c), rangeU(m * c);
  for (int ch = 0; ch < m; ++ch)
    for (int k = 0; k < c; ++k) {
      const int i = ch * c + k;
      float lo = s.frames[0][i], hi = lo, dlo = 0, dhi = 0;
      bool any = false;
      for (int fr = 0; fr < n; ++fr) {
        lo = std::min(lo, s.frames[fr][i]);
        hi = std::max(hi, s.frames[fr][i]);
        if (fr == 0 || fr % f == 0) continue;
        const float d = s.frames[fr][i] - s.frames[fr - 1][i];
        dlo = any ? std::min(dlo, d) : d;
        dhi = any ? std::max(dhi, d) : d;
        any = true;
      }
      // Steps are coded relative to this spread: two values within it differ by at most r either
      // way, so code u stands for 2 * r * u / 65535 - r. A constant component has r = 0; its codes
      // and scales stay 0, the division by r is skipped, and the base alone carries the value.
      const float r = hi - lo;
      base[i] = lo;
      scale[i] = r * (1.0f / 65535.0f);
      if (r > 0.0f) {
        const float margin = 0.02f * (dhi - dlo) + 2.0f * r / 65535.0f;
        minU[i] = static_cast<uint16_t>(Quantise(std::floor((dlo - margin + r) / r * 65535.0 / 2.0), 65535));
        // The minimum is rounded down and then decoded again, so that the span is measured from
        // the value the decoder starts with and the largest step stays within reach.
        stepMin[i] = (((1.0f / 65535.0f) * minU[i]) * 2.0f) * r - r;
        const double span = (dhi + margin - stepMin[i]) / r * 65535.0 / 2.0 * 255.0 / 255.0;
        rangeU[i] = static_cast<uint16_t>(Quantise(std::ceil(span), 65535));
      }
      stepMin[i] = (((1.0f / 65535.0f) * minU[i]) * 2.0f) * r - r;
      stepScale[i] = (((1.0f / 65535.0f) * rangeU[i]) * 2.0f) * r * (1.0f / 255.0f);
    }
  for (int ch = 0; ch < m; ++ch) {
    for (int k = 0; k < c; ++k) b.F32(base[ch * c + k]);
    for (int k = 0; k < c; ++k) {
      const int i = ch * c + k;
      float hi = s.frames[0][i];
      for (int fr = 0; fr < n; ++fr) hi = std::max(hi, s.frames[fr][i]);
      b.F32(hi - base[i]);
    }
    for (int k = 0; k < c; ++k) b.U16(minU[ch * c + k]);
    for (int k = 0; k < c; ++k) b.U16(rangeU[ch * c + k]);
  }
  std::vector<float> running(m * c);
  for (int bin = 0; bin * f < n; ++bin) {
    const uint32_t start = b.Size();
    const uint32_t frames = BinFrames(n, s.binShift, bin);
    // Bins open with 16-bit codes placed within the component's whole spread; the frames after
    // that are one byte per component.
    for (int i = 0; i < m * c; ++i) {
      const uint32_t q = scale[i] == 0.0f ? 0 : Quantise((s.frames[bin * f][i] - base[i]) / scale[i], 65535);
      b.U16(static_cast<uint16_t>(q));
      running[i] = base[i] + static_cast<float>(q) * scale[i];
    }
    for (uint32_t r = 1; r < frames; ++r)
      for (int i = 0; i < m * c; ++i) {
        const float want = s.frames[bin * f + r][i] - running[i] - stepMin[i];
        const uint32_t q = stepScale[i] == 0.0f ? 0 : Quantise(want / stepScale[i], 255);
        b.U8(static_cast<uint8_t>(q));
        running[i] += stepMin[i] + static_cast<float>(q) * stepScale[i];
      }
    // Here a short last bin is padded too. Three components and two frames take 6 + 3 = 9 bytes,
    // padded to 10.
    if ((b.Size() - start) % 2 != 0) b.U8(0);
  }
  b.Align(2);
  for (uint16_t ch : s.constantChannels) b.U16(ch);
  b.Align(4);
  for (float v : s.constants) b.F32(v);
  U16Table(b, channelsRef, s.channels);
  U16Table(b, timesRef, s.frameTimes);
  return at;
}

// Packs a float into 16 bits: the sign, the low seven exponent bits and the top eight mantissa
// bits, after adding half of the last kept bit to round. 1.0 is 0x3F800000 and becomes 0x7F00;
// -0.5 becomes 0xFE00. The top exponent bit is dropped, so the magnitude must stay below 2 even
// after rounding. Both zeros give 0.
uint16_t CompressQuatComponent(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  if ((bits & 0x7FFFFFFFu) == 0) return 0;
  const uint32_t rounded = (bits & 0x7FFFFFFFu) + (1u << 14);
  return static_cast<uint16_t>(((bits >> 16) & 0x8000u) | ((rounded >> 15) & 0x7FFFu));
}

uint32_t WriteStatelessF3(Blob& b, const StatelessF3Spec& s) {
  const int n = static_cast<int>(s.outIdx.size());
  std::vector<float> scales(3 * n, 0.0f);
  for (const auto& key : s.keys)
    for (int v = 0; v < n; ++v) {
      const float c[3] = {key[v].x, key[v].y, key[v].z};
      // Each component is scaled by its own largest magnitude, so that peak lands on 32767 or
      // -32767. A component that is zero in every key keeps scale 0 and is written as zeros below.
      for (int k = 0; k < 3; ++k) scales[3 * v + k] = std::max(scales[3 * v + k], std::fabs(c[k]) / 32767.0f);
    }
  const uint32_t at = ObjectImage(b, 23, 6);
  Header(b, 23);
  RefOrNull(b, s.attributes);
  const uint32_t framesRef = b.Null();
  const uint32_t outRef = b.Null();
  b.U16(static_cast<uint16_t>(s.keys.size()));
  b.U8(static_cast<uint8_t>(n));
  b.U8(static_cast<uint8_t>(s.constantIdx.size()));
  b.U32(0);
  // Each animated vector gets 32 bytes: four zero floats, its three scales and another zero.
  for (int v = 0; v < n; ++v) {
    for (int k = 0; k < 4; ++k) b.F32(0.0f);
    for (int k = 0; k < 3; ++k) b.F32(scales[3 * v + k]);
    b.F32(0.0f);
  }
  for (const auto& key : s.keys)
    for (int v = 0; v < n; ++v) {
      const float c[3] = {key[v].x, key[v].y, key[v].z};
      for (int k = 0; k < 3; ++k) {
        const float sc = scales[3 * v + k];
        const double q = sc == 0.0f ? 0.0 : std::floor(c[k] / sc + 0.5);
        // The clamp keeps rounding in the division from leaving the 16-bit range, and holds both
        // signs to the same limit.
        b.S16(static_cast<int16_t>(std::max(-32767.0, std::min(32767.0, q))));
      }
    }
  while ((b.Size() - at) % 4 != 0) b.U8(0);
  for (const Vec3& v : s.constants) {
    b.F32(v.x);
    b.F32(v.y);
    b.F32(v.z);
  }
  // One table serves both kinds, animated indices first. The two counts in the header tell where
  // it divides, so this order must match them.
  std::vector<uint16_t> indices = s.outIdx;
  indices.insert(indices.end(), s.constantIdx.begin(), s.constantIdx.end());
  U16Table(b, outRef, indices);
  U16Table(b, framesRef, s.keyFrames);
  return at;
}

uint32_t WriteStatelessQ(Blob& b, const StatelessQSpec& s) {
  const uint32_t at = ObjectImage(b, 22, 6);
  Header(b, 22);
  RefOrNull(b, s.attributes);
  const uint32_t framesRef = b.Null();
  const uint32_t bonesRef = b.Null();
  RefOrNull(b, s.translation);
  b.U16(static_cast<uint16_t>(s.keys.size()));
  b.U8(static_cast<uint8_t>(s.bones.size()));
  b.U8(static_cast<uint8_t>(s.constantBones.size()));
  auto put = [&](const Quat& q) {
    b.U16(CompressQuatComponent(q.x));
    b.U16(CompressQuatComponent(q.y));
    b.U16(CompressQuatComponent(q.z));
    b.U16(CompressQuatComponent(q.w));
  };
  // Rotations take 8 bytes each, key after key with the bones in the same order throughout, and
  // the constant ones follow directly. The bone table below repeats that order: animated bones,
  // then constant ones.
  for (const auto& key : s.keys)
    for (const Quat& q : key) put(q);
  for (const Quat& q : s.constants) put(q);
  std::vector<uint8_t> bones = s.bones;
  bones.insert(bones.end(), s.constantBones.begin(), s.constantBones.end());
  U8Table(b, bonesRef, bones);
  U16Table(b, framesRef, s.keyFrames);
  return at;
}

uint32_t WritePoseAnim(Blob& b, uint8_t palette, const std::vector<uint16_t>& keyFrames,
                       const std::vector<uint8_t>& poses) {
  const uint32_t at = ObjectImage(b, 25, 5);
  Header(b, 25);
  // The only count stored, so poses needs one entry for each key frame.
  b.U16(static_cast<uint16_t>(keyFrames.size()));
  b.U8(palette);
  b.U8(0);
  const uint32_t posesRef = b.Null();
  const uint32_t framesRef = b.Null();
  U8Table(b, posesRef, poses);
  U16Table(b, framesRef, keyFrames);
  return at;
}

uint32_t WriteBank(Blob& b, std::vector<std::pair<std::string, uint32_t>> anims) {
  // Compares by byte value, so "Run" comes before "idle". Both arrays below follow this order, and
  // entry i of each belongs to the same animation.
  std::sort(anims.begin(), anims.end(), [](const auto& x, const auto& y) {
    return std::strcmp(x.first.c_str(), y.first.c_str()) < 0;
  });
  std::vector<uint32_t> names;
  for (const auto& a : anims) {
    names.push_back(b.Size());
    for (char ch : a.first) b.U8(static_cast<uint8_t>(ch));
    b.U8(0);
  }
  b.Align(4);
  const uint32_t mapArray = b.Size();
  for (const auto& a : anims) b.Ref(a.second);
  const uint32_t nameArray = b.Size();
  for (uint32_t n : names) b.Ref(n);
  // The header comes last, when both arrays have their offsets, so the returned offset is not
  // where the bank's data begins.
  const uint32_t at = b.Size();
  b.U32(0);
  b.S32(static_cast<int32_t>(anims.size()));
  b.U32(0);
  b.U32(0);
  b.Ref(mapArray);
  b.Ref(nameArray);
  return at;
}

uint32_t WriteSkeleton(Blob& b, const std::vector<BoneSpec>& bones, const std::vector<float>& factors) {
  b.Align(4);
  uint32_t factorAt = 0;
  if (!factors.empty()) {
    factorAt = b.Size();
    for (float v : factors) b.F32(v);
  }
  const uint32_t at = b.Size();
  b.U32(0);
  b.U32(0);
  b.S32(static_cast<int32_t>(bones.size()));
  // Tests the vector and not factorAt, because 0 is also the offset the factors get in an empty
  // blob.
  if (factors.empty()) b.Null();
  else b.Ref(factorAt);
  for (const BoneSpec& bone : bones) {
    for (float v : bone.scale) b.F32(v);
    b.S32(bone.parent);
    b.F32(bone.rotation.x);
    b.F32(bone.rotation.y);
    b.F32(bone.rotation.z);
    b.F32(bone.rotation.w);
    for (float v : bone.translation) b.F32(v);
    b.S32(bone.mirror);
    for (float v : bone.inverseBind) b.F32(v);
  }
  return at;
}

}  // namespace brisko::tools::anim
