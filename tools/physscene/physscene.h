// Physics scene writer: builds ".phys" files (the format read by
// engine/physics/physicsscene) from a description in code or in text.
//
// Text form, one record a line, "#" starts a comment:
//   world gravity X Y Z min X Y Z max X Y Z tolerance T iterations N
//   shape NAME sphere R | box HX HY HZ | capsule AX AY AZ BX BY BZ R
//   shape NAME hull X Y Z X Y Z ...
//   shape NAME mesh X Y Z ... tris I J K ...
//   system
//   body NAME shape=SHAPE [pos=X,Y,Z] [rot=X,Y,Z,W | axis=X,Y,Z angle=RAD]
//        [motion=dynamic|sphere|box|keyframed|fixed|N] [mass=M] [friction=F]
//        [restitution=R] [lineardamping=D] [angulardamping=D] [layer=L]
//        [quality=Q]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brisko::tools::physscene {

struct ShapeSpec {
  uint32_t kind = 0;  // PhysicsScene::ShapeKind
  float radius = 0.5f;
  float halfExtents[3] = {0.5f, 0.5f, 0.5f};
  float pointA[3] = {0, 0, 0};
  float pointB[3] = {0, 1, 0};
  std::vector<float> points;        // hull points or mesh vertices, three floats each
  std::vector<uint32_t> triangles;  // mesh, three indices each
};

struct BodySpec {
  std::string name;
  uint32_t shape = 0;
  float position[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 1};
  uint32_t motion = 7;  // fixed
  float mass = 0.0f;
  float friction = 0.5f;
  float restitution = 0.4f;
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
  uint32_t layer = 1;
  uint32_t quality = 0;
};

struct SceneDescription {
  float gravity[3] = {0.0f, -9.81f, 0.0f};
  float broadphaseMin[3] = {-500.0f, -500.0f, -500.0f};
  float broadphaseMax[3] = {500.0f, 500.0f, 500.0f};
  float collisionTolerance = 0.1f;
  uint32_t solverIterations = 4;
  std::vector<ShapeSpec> shapes;
  std::vector<std::vector<BodySpec>> systems;
};

// The file's bytes.
std::vector<uint8_t> WriteScene(const SceneDescription& scene);
// False with a message naming the line when the text is not a scene.
bool ParseSceneText(const std::string& text, SceneDescription* scene, std::string* error);

// Builders for tests: a quaternion about an axis, and one-body helpers.
void AxisAngle(float x, float y, float z, float angle, float out[4]);
uint32_t AddBox(SceneDescription* s, float hx, float hy, float hz);
uint32_t AddSphere(SceneDescription* s, float r);

}  // namespace brisko::tools::physscene
