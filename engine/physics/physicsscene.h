// Physics scene files (".phys"): what the game takes from a level's physics
// scene, in a small chunked big-endian format. The reader checks every count,
// index, size and number before anything is built from the file, and keeps
// only offsets into the caller's buffer: nothing in the file is trusted as a
// pointer.
//
//   header   "BPHS" u32 version (1) u32 chunk count
//   chunk    u32 tag, u32 payload size, payload padded to four bytes
//   "WRLD"   gravity 3f, broad-phase minimum 3f and maximum 3f, collision
//            tolerance f, solver iterations u32 (exactly once, first)
//   "SHAP"   u32 kind, then sphere: radius; box: half extents 3f; capsule:
//            end points 3f 3f, radius; hull: u32 n, n points; mesh: u32 n,
//            n vertices, u32 t, t triangles of three u32 vertex indices
//   "SYST"   starts a physics system (no payload); bodies join the last one
//   "BODY"   u16 name length, name, padded to four; u32 shape, position 3f,
//            rotation quaternion 4f, u32 motion type (1 to 8), mass,
//            friction, restitution, linear and angular damping (f each),
//            u32 layer, u32 quality (0 to 6)
#pragma once

#include <cstdint>

namespace PhysicsScene {

constexpr uint32_t kMagic = 0x42504853u;  // "BPHS"
constexpr uint32_t kVersion = 1;
constexpr uint32_t kTagWorld = 0x57524C44u;   // "WRLD"
constexpr uint32_t kTagShape = 0x53484150u;   // "SHAP"
constexpr uint32_t kTagSystem = 0x53595354u;  // "SYST"
constexpr uint32_t kTagBody = 0x424F4459u;    // "BODY"

constexpr int kMaxShapes = 1024;
constexpr int kMaxBodies = 1024;
constexpr int kMaxSystems = 16;
constexpr uint32_t kMaxHullPoints = 1024;
constexpr uint32_t kMaxMeshVertices = 65536;
constexpr uint32_t kMaxMeshTriangles = 65536;
constexpr uint32_t kMaxNameLength = 255;
constexpr float kMaxExtent = 1.0e5f;  // no length, position or size beyond this

enum ShapeKind : uint32_t { SHAPE_SPHERE = 0, SHAPE_BOX = 1, SHAPE_CAPSULE = 2, SHAPE_HULL = 3, SHAPE_MESH = 4 };

// The kit's motion types as the scene stores them.
enum MotionType : uint32_t {
  MOTION_DYNAMIC = 1,
  MOTION_SPHERE_INERTIA = 2,
  MOTION_STABILIZED_SPHERE_INERTIA = 3,
  MOTION_BOX_INERTIA = 4,
  MOTION_STABILIZED_BOX_INERTIA = 5,
  MOTION_KEYFRAMED = 6,
  MOTION_FIXED = 7,
  MOTION_THIN_BOX_INERTIA = 8,
};

struct WorldInfo {
  float gravity[3];
  float broadphaseMin[3];
  float broadphaseMax[3];
  float collisionTolerance;
  uint32_t solverIterations;
};

struct ShapeInfo {
  ShapeKind kind;
  float radius;          // sphere, capsule
  float halfExtents[3];  // box
  float pointA[3];       // capsule
  float pointB[3];
  uint32_t pointCount;     // hull points or mesh vertices
  uint32_t pointOffset;    // of the first point's x in the buffer
  uint32_t triangleCount;  // mesh
  uint32_t triangleOffset;
};

struct BodyInfo {
  const char* name;  // inside the buffer, not terminated
  uint32_t nameLength;
  uint32_t shape;
  float position[3];
  float rotation[4];  // x, y, z, w; unit length after reading
  MotionType motion;
  float mass;
  float friction;
  float restitution;
  float linearDamping;
  float angularDamping;
  uint32_t layer;
  uint32_t quality;
  uint32_t system;
};

// A checked scene over a buffer the caller keeps alive.
class Index {
 public:
  // False (with a line on the print channel) when the file is not a whole,
  // sound scene; the index is then empty.
  bool Read(const uint8_t* data, uint32_t size);

  const WorldInfo& World() const { return mWorld; }
  int ShapeCount() const { return mShapeCount; }
  int BodyCount() const { return mBodyCount; }
  int SystemCount() const { return mSystemCount; }
  const ShapeInfo& Shape(int i) const { return mShapes[i]; }
  const BodyInfo& Body(int i) const { return mBodies[i]; }
  // Points of a hull or mesh, triangles of a mesh (already range-checked).
  void Point(const ShapeInfo& s, uint32_t i, float out[3]) const;
  void Triangle(const ShapeInfo& s, uint32_t i, uint32_t out[3]) const;

 private:
  bool Parse(const uint8_t* data, uint32_t size);
  bool ReadShape(uint32_t at, uint32_t size);
  bool ReadBody(uint32_t at, uint32_t size);

  const uint8_t* mData = nullptr;
  uint32_t mSize = 0;
  WorldInfo mWorld{};
  int mShapeCount = 0;
  int mBodyCount = 0;
  int mSystemCount = 0;
  ShapeInfo mShapes[kMaxShapes];
  BodyInfo mBodies[kMaxBodies];
};

}  // namespace PhysicsScene
