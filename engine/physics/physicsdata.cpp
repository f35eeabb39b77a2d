/*
 * Builds the rigid bodies of a scene from its checked index and frees them again. Build goes over
 * the body records twice: the first pass makes one shape for each shape record in use, the second
 * makes the bodies that share those shapes. It then lets go of its own shape references, which
 * must wait until the last body has been made. Each body also gets a material index read from its
 * name.
 */
#include "engine/physics/physicsdata.h"

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <cstring>

#include "engine/physics/physicskit.h"

using PhysicsKit::KitBody;

// The name is read by length alone, so it needs no terminator. For
// "x|paper_airplane_pieces_wood2", start moves past the bar, then past the prefix, and "wood"
// matches entry 12. Matching is case sensitive, and an unknown word gives 0.
int PhysicsMaterialFromName(const char* name, int length) {
  static const char kCodes[16][5] = {"",     "asph", "barr", "bloc", "can_", "rock", "arch", "tree",
                                     "bush", "wall", "kite", "conc", "wood", "gras", "leaf", "dirt"};
  int start = 0;
  for (int i = 0; i < length; ++i)
    if (name[i] == '|') start = i + 1;
  static const char kPrefix[] = "paper_airplane_pieces_";
  const int prefix = int(sizeof(kPrefix)) - 1;
  if (length - start >= prefix && std::memcmp(name + start, kPrefix, size_t(prefix)) == 0) start += prefix;
  // Also keeps the four-byte compares below inside the name.
  if (length - start < 4) return 0;
  for (int m = 1; m < 16; ++m)
    if (std::memcmp(name + start, kCodes[m], 4) == 0) return m;
  return 0;
}

namespace {

btCollisionShape* BuildShape(const PhysicsScene::Index& scene, const PhysicsScene::ShapeInfo& s) {
  using namespace PhysicsScene;
  switch (s.kind) {
    case SHAPE_SPHERE:
      return PhysicsKit::NewShape<btSphereShape>(s.radius);
    case SHAPE_BOX:
      return PhysicsKit::NewShape<btBoxShape>(btVector3(s.halfExtents[0], s.halfExtents[1], s.halfExtents[2]));
    case SHAPE_CAPSULE: {
      // The library's capsule lies along its own Y axis around its centre.
      const btVector3 a(s.pointA[0], s.pointA[1], s.pointA[2]), b(s.pointB[0], s.pointB[1], s.pointB[2]);
      const btVector3 axis = b - a;
      const float length = axis.length();
      btCapsuleShape* capsule = new btCapsuleShape(s.radius, length);
      btCompoundShape* compound = PhysicsKit::NewShape<btCompoundShape>(false, 1);
      btTransform t = btTransform::getIdentity();
      t.setOrigin((a + b) * 0.5f);
      // A capsule whose two ends coincide has no direction to normalise, so it keeps the identity
      // rotation.
      if (length > 1.0e-6f) t.setRotation(btQuaternion(shortestArcQuat(btVector3(0, 1, 0), axis / length)));
      compound->addChildShape(t, capsule);
      return compound;
    }
    case SHAPE_HULL: {
      btConvexHullShape* hull = PhysicsKit::NewShape<btConvexHullShape>();
      for (uint32_t i = 0; i < s.pointCount; ++i) {
        float p[3];
        scene.Point(s, i, p);
        hull->addPoint(btVector3(p[0], p[1], p[2]), false);
      }
      // The points were added with the bounds update switched off, so the box is worked out once
      // here instead of after each point.
      hull->recalcLocalAabb();
      return hull;
    }
    case SHAPE_MESH: {
      btTriangleMesh* mesh = new btTriangleMesh(true, false);
      for (uint32_t i = 0; i < s.pointCount; ++i) {
        float p[3];
        scene.Point(s, i, p);
        // Duplicates are kept on purpose: merging equal vertices would shift the later ones, and
        // the scene's triangle indices would then point at the wrong corners.
        mesh->findOrAddVertex(btVector3(p[0], p[1], p[2]), false);
      }
      for (uint32_t i = 0; i < s.triangleCount; ++i) {
        uint32_t t[3];
        scene.Triangle(s, i, t);
        mesh->addTriangleIndices(int(t[0]), int(t[1]), int(t[2]));
      }
      // The shape builds its tree in the constructor, so the triangles have to be in the mesh by
      // now.
      return PhysicsKit::NewShape<btBvhTriangleMeshShape>(mesh, true);
    }
  }
  return nullptr;
}

}  // namespace

PhysicsData* PhysicsData::Build(const PhysicsScene::Index& scene, unsigned int filterInfo) {
  PhysicsData* data = new (btAlignedAlloc(sizeof(PhysicsData), 16)) PhysicsData;
  data->mWorld = scene.World();
  data->mSystemCount = scene.SystemCount();
  const int n = scene.BodyCount();
  data->mBodies = static_cast<btRigidBody**>(btAlignedAlloc(sizeof(btRigidBody*) * size_t(n > 0 ? n : 1), 16));
  data->mMaterials = static_cast<unsigned char*>(btAlignedAlloc(size_t(n > 0 ? n : 1), 16));
  btCollisionShape* shapes[PhysicsScene::kMaxShapes] = {};
  // Only shapes some body uses are built.
  for (int i = 0; i < n; ++i) {
    const PhysicsScene::BodyInfo& b = scene.Body(i);
    if (shapes[b.shape] == nullptr) shapes[b.shape] = BuildShape(scene, scene.Shape(int(b.shape)));
  }
  for (int i = 0; i < n; ++i) {
    const PhysicsScene::BodyInfo& b = scene.Body(i);
    const int motion = int(b.motion);
    // Zero mass is how the library marks a body that forces do not move. The record's own mass is
    // still kept in mMass.
    const float mass = (motion == 6 || motion == 7) ? 0.0f : b.mass;
    btCollisionShape* shape = shapes[b.shape];
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape,
                                                PhysicsKit::InertiaFor(motion, shape, mass));
    ci.m_friction = b.friction;
    ci.m_restitution = b.restitution;
    ci.m_linearDamping = b.linearDamping;
    ci.m_angularDamping = b.angularDamping;
    ci.m_startWorldTransform.setOrigin(btVector3(b.position[0], b.position[1], b.position[2]));
    ci.m_startWorldTransform.setRotation(btQuaternion(b.rotation[0], b.rotation[1], b.rotation[2], b.rotation[3]));
    KitBody* body = new KitBody(ci);
    body->mMass = b.mass;
    PhysicsKit::SetFilterInfo(body, filterInfo);
    PhysicsKit::ApplyMotion(body, motion, b.mass, &ci.m_localInertia);
    body->mKitQuality = int(b.quality);
    data->mBodies[i] = body;
    data->mMaterials[i] = static_cast<unsigned char>(PhysicsMaterialFromName(b.name, int(b.nameLength)));
    ++data->mBodyCount;
    // The first body met sets where the system starts. Bodies of systems 0, 0, 1 give {0, 2} and
    // {2, 1}; first and count describe a range only while a system's bodies are consecutive.
    if (data->mSystems[b.system].count == 0) data->mSystems[b.system].first = i;
    ++data->mSystems[b.system].count;
  }
  // The bodies hold their own references now.
  for (btCollisionShape* s : shapes) PhysicsKit::ShapeRelease(s);
  return data;
}

// Accepts null. The bodies go before the array, which holds the pointers to them, and the
// destructor is called by hand because Build placed the object in aligned memory.
void PhysicsData::Destroy(PhysicsData* data) {
  if (data == nullptr) return;
  for (int i = 0; i < data->mBodyCount; ++i) delete static_cast<KitBody*>(data->mBodies[i]);
  btAlignedFree(data->mBodies);
  btAlignedFree(data->mMaterials);
  data->~PhysicsData();
  btAlignedFree(data);
}
