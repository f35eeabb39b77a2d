/*
 * Turns a scene buffer into tables of checked shapes and bodies in one forward pass. Index::Read
 * runs Parse, which walks the chunks and hands shape and body payloads to ReadShape and ReadBody;
 * these append a record only after it has passed its tests. File order matters: a body can use
 * only shapes already read and joins the newest system. Point and Triangle decode from the
 * caller's buffer at each call, so they serve the parsing checks as well as later users of the
 * index.
 */
#include "engine/physics/physicsscene.h"

#include <cmath>
#include <cstring>

#include "foundation/system/printstr.h"

namespace PhysicsScene {

namespace {

// Reads big-endian fields inside one chunk; any read past its end sets the
// failure flag and yields zero, so a short chunk is caught in one test.
class Cursor {
 public:
  // Needs at <= end: Need subtracts the two unsigned, so a start past the end would look like a
  // huge remainder.
  Cursor(const uint8_t* data, uint32_t at, uint32_t end) : mData(data), mAt(at), mEnd(end) {}
  uint32_t U32() {
    if (!Need(4)) return 0;
    const uint8_t* p = mData + mAt;
    mAt += 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
  uint16_t U16() {
    if (!Need(2)) return 0;
    const uint8_t* p = mData + mAt;
    mAt += 2;
    return uint16_t(p[0] << 8 | p[1]);
  }
  float F32() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    // NaN and infinity raise the same flag as a short read, so Ok() also vouches that each float
    // read so far is finite.
    if (!std::isfinite(f)) mBad = true;
    return f;
  }
  void Vec(float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = F32();
  }
  // Skips n bytes; false when they are not there.
  bool Skip(uint64_t n) {
    // The count is 64-bit so that a product such as points times 12 cannot wrap before the test;
    // once Need passes, it fits in 32 bits.
    if (!Need(n)) return false;
    mAt += uint32_t(n);
    return true;
  }
  uint32_t At() const { return mAt; }
  bool Ok() const { return !mBad; }
  bool AtEnd() const { return mAt == mEnd; }

 private:
  bool Need(uint64_t n) {
    // Compares with what remains instead of adding to mAt, which could overflow. The flag sticks:
    // after one failure each later read fails too and the position stays put.
    if (mBad || n > uint64_t(mEnd - mAt)) {
      mBad = true;
      return false;
    }
    return true;
  }
  const uint8_t* mData;
  uint32_t mAt;
  uint32_t mEnd;
  bool mBad = false;
};

// Does no bounds or finiteness test, unlike Cursor::F32; ReadShape tests the points it gets
// through here.
float ReadF32(const uint8_t* p) {
  const uint32_t bits = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// NaN fails both comparisons and so counts as out of range.
bool InRange(float v) { return v >= -kMaxExtent && v <= kMaxExtent; }
bool InRange(const float v[3]) { return InRange(v[0]) && InRange(v[1]) && InRange(v[2]); }
bool Positive(float v) { return v > 0.0f && v <= kMaxExtent; }

bool Fail(const char* what) {
  PRINT_string("physics scene refused: %s\n", what);
  return false;
}

}  // namespace

// A fault can come after some records were stored, so the counts go back to zero and hide them.
bool Index::Read(const uint8_t* data, uint32_t size) {
  if (Parse(data, size)) return true;
  mShapeCount = mBodyCount = mSystemCount = 0;
  return false;
}

bool Index::Parse(const uint8_t* data, uint32_t size) {
  mData = nullptr;
  mSize = 0;
  mWorld = WorldInfo{};
  mShapeCount = mBodyCount = mSystemCount = 0;
  if (data == nullptr || size < 12) return Fail("too short");
  mData = data;
  mSize = size;
  Cursor head(data, 0, size);
  const uint32_t magic = head.U32();
  const uint32_t version = head.U32();
  const uint32_t chunks = head.U32();
  if (magic != kMagic) return Fail("not a scene file");
  if (version != kVersion) return Fail("unknown version");
  bool haveWorld = false;
  uint32_t at = head.At();
  // A huge chunk count cannot keep this loop running: each pass uses at least the eight header
  // bytes, and a header past the end is refused.
  for (uint32_t c = 0; c < chunks; ++c) {
    Cursor chunk(data, at, size);
    const uint32_t tag = chunk.U32();
    const uint32_t length = chunk.U32();
    if (!chunk.Ok() || length > size - chunk.At()) return Fail("chunk runs past the end");
    const uint32_t payload = chunk.At();
    // Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8. The sum is 64-bit because a
    // length near the 32-bit limit would wrap to a small one.
    const uint64_t padded = (uint64_t(length) + 3) & ~uint64_t(3);
    if (padded > size - payload) return Fail("chunk padding runs past the end");
    if (!haveWorld && tag != kTagWorld) return Fail("world record is not first");
    bool ok = false;
    switch (tag) {
      case kTagWorld: {
        if (haveWorld) return Fail("second world record");
        // Ends at the unpadded length, so AtEnd below accepts only a payload of exactly 44 bytes:
        // nine floats of vectors, the tolerance and the iteration count.
        Cursor w(data, payload, payload + length);
        w.Vec(mWorld.gravity);
        w.Vec(mWorld.broadphaseMin);
        w.Vec(mWorld.broadphaseMax);
        mWorld.collisionTolerance = w.F32();
        mWorld.solverIterations = w.U32();
        ok = w.Ok() && w.AtEnd() && InRange(mWorld.gravity) && InRange(mWorld.broadphaseMin) &&
             InRange(mWorld.broadphaseMax) && mWorld.collisionTolerance >= 0.0f &&
             mWorld.collisionTolerance <= 1.0f && mWorld.solverIterations >= 1 && mWorld.solverIterations <= 64;
        for (int i = 0; i < 3; ++i) ok = ok && mWorld.broadphaseMin[i] < mWorld.broadphaseMax[i];
        haveWorld = true;
        if (!ok) return Fail("bad world record");
        break;
      }
      case kTagShape:
        if (!ReadShape(payload, length)) return false;
        break;
      case kTagSystem:
        if (length != 0) return Fail("system record with a payload");
        if (mSystemCount == kMaxSystems) return Fail("too many systems");
        ++mSystemCount;
        break;
      case kTagBody:
        if (!ReadBody(payload, length)) return false;
        break;
      default:
        break;  // unknown chunks are skipped, so later versions can add some
    }
    // Steps by the stated size, not by what was read, so skipped chunks advance alike. The padding
    // test above keeps at <= size, which the next pass's subtraction relies on.
    at = payload + uint32_t(padded);
  }
  if (!haveWorld) return Fail("no world record");
  return true;
}

// A shape's number is its place among the shape chunks, and bodies refer to it by that number.
bool Index::ReadShape(uint32_t at, uint32_t length) {
  if (mShapeCount == kMaxShapes) return Fail("too many shapes");
  Cursor r(mData, at, at + length);
  ShapeInfo s{};
  s.kind = static_cast<ShapeKind>(r.U32());
  bool ok = false;
  switch (s.kind) {
    case SHAPE_SPHERE:
      s.radius = r.F32();
      ok = Positive(s.radius);
      break;
    case SHAPE_BOX:
      r.Vec(s.halfExtents);
      ok = Positive(s.halfExtents[0]) && Positive(s.halfExtents[1]) && Positive(s.halfExtents[2]);
      break;
    case SHAPE_CAPSULE:
      r.Vec(s.pointA);
      r.Vec(s.pointB);
      s.radius = r.F32();
      ok = InRange(s.pointA) && InRange(s.pointB) && Positive(s.radius);
      break;
    case SHAPE_HULL:
    case SHAPE_MESH: {
      s.pointCount = r.U32();
      const uint32_t limit = s.kind == SHAPE_HULL ? kMaxHullPoints : kMaxMeshVertices;
      if (s.pointCount == 0 || s.pointCount > limit) return Fail("bad point count");
      s.pointOffset = r.At();
      // Skipping first proves that all the points lie inside the chunk; Point itself checks no
      // bounds.
      if (!r.Skip(uint64_t(s.pointCount) * 12)) return Fail("points run past the chunk");
      ok = true;
      for (uint32_t i = 0; i < s.pointCount && ok; ++i) {
        float p[3];
        Point(s, i, p);
        ok = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && InRange(p);
      }
      if (s.kind == SHAPE_MESH && ok) {
        s.triangleCount = r.U32();
        if (s.triangleCount == 0 || s.triangleCount > kMaxMeshTriangles) return Fail("bad triangle count");
        s.triangleOffset = r.At();
        if (!r.Skip(uint64_t(s.triangleCount) * 12)) return Fail("triangles run past the chunk");
        for (uint32_t i = 0; i < s.triangleCount && ok; ++i) {
          uint32_t t[3];
          Triangle(s, i, t);
          // Indices count from zero: with 3 vertices, 2 passes and 3 is refused.
          ok = t[0] < s.pointCount && t[1] < s.pointCount && t[2] < s.pointCount;
        }
      }
      break;
    }
    default:
      return Fail("unknown shape kind");
  }
  // Also refuses leftover bytes, so a payload must match its kind's size exactly.
  if (!ok || !r.Ok() || !r.AtEnd()) return Fail("bad shape record");
  mShapes[mShapeCount++] = s;
  return true;
}

bool Index::ReadBody(uint32_t at, uint32_t length) {
  if (mSystemCount == 0) return Fail("body outside a system");
  if (mBodyCount == kMaxBodies) return Fail("too many bodies");
  Cursor r(mData, at, at + length);
  BodyInfo b{};
  b.nameLength = r.U16();
  b.name = reinterpret_cast<const char*>(mData + r.At());
  // The padding covers the two length bytes and the name together. A 3-byte name gives (3 + 2 + 3)
  // & ~3 = 8, less the 2 already read, so 6 are skipped: the name and 3 bytes of padding.
  if (b.nameLength > kMaxNameLength || !r.Skip(((b.nameLength + 2u + 3u) & ~3u) - 2u)) return Fail("bad body name");
  b.shape = r.U32();
  r.Vec(b.position);
  float q[4];
  for (float& f : q) f = r.F32();
  b.motion = static_cast<MotionType>(r.U32());
  b.mass = r.F32();
  b.friction = r.F32();
  b.restitution = r.F32();
  b.linearDamping = r.F32();
  b.angularDamping = r.F32();
  b.layer = r.U32();
  b.quality = r.U32();
  if (!r.Ok() || !r.AtEnd()) return Fail("bad body record");
  if (b.shape >= uint32_t(mShapeCount)) return Fail("body names a shape not yet defined");
  const float len2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  // Written as a negated test so that NaN is refused too, as is a sum that overflowed to infinity.
  // The lower bound keeps the division below away from zero; (0, 0, 0, 2) has len2 4 and becomes
  // (0, 0, 0, 1).
  if (!(len2 > 1.0e-6f && len2 < 1.0e6f)) return Fail("body rotation is not a rotation");
  const float inv = 1.0f / std::sqrt(len2);
  for (int i = 0; i < 4; ++i) b.rotation[i] = q[i] * inv;
  const bool ok = InRange(b.position) && b.motion >= MOTION_DYNAMIC && b.motion <= MOTION_THIN_BOX_INERTIA &&
                  b.mass >= 0.0f && b.mass <= kMaxExtent && b.friction >= 0.0f && b.friction <= 100.0f &&
                  b.restitution >= 0.0f && b.restitution <= 100.0f && b.linearDamping >= 0.0f &&
                  b.linearDamping <= 100.0f && b.angularDamping >= 0.0f && b.angularDamping <= 100.0f &&
                  b.layer < 32 && b.quality <= 6;
  if (!ok) return Fail("body value out of range");
  // A moving body needs a mass; a fixed one ignores it.
  if (b.motion != MOTION_FIXED && b.motion != MOTION_KEYFRAMED && b.mass <= 0.0f) return Fail("moving body without mass");
  // Zero-based number of the latest system chunk: after the second one, bodies get 1.
  b.system = uint32_t(mSystemCount - 1);
  mBodies[mBodyCount++] = b;
  return true;
}

// The caller keeps i below s.pointCount, passes a shape of this index and still holds the buffer;
// nothing is checked here.
void Index::Point(const ShapeInfo& s, uint32_t i, float out[3]) const {
  const uint8_t* p = mData + s.pointOffset + i * 12;
  for (int k = 0; k < 3; ++k) out[k] = ReadF32(p + 4 * k);
}

// Has the same preconditions as Point, with i below s.triangleCount. ReadShape has already held
// each index it returns against the point count.
void Index::Triangle(const ShapeInfo& s, uint32_t i, uint32_t out[3]) const {
  const uint8_t* p = mData + s.triangleOffset + i * 12;
  for (int k = 0; k < 3; ++k)
    out[k] = uint32_t(p[4 * k]) << 24 | uint32_t(p[4 * k + 1]) << 16 | uint32_t(p[4 * k + 2]) << 8 | p[4 * k + 3];
}

}  // namespace PhysicsScene
