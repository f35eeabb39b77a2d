/*
 * Turns a text description of a physics scene into its binary form. ParseSceneText fills a
 * SceneDescription line by line, resolving shape names to indices, and WriteScene serialises that
 * structure as a header followed by tagged chunks. AddBox, AddSphere and AxisAngle serve code that
 * builds a description directly; the parser uses AxisAngle too. A shape must be declared before a
 * body names it, and a body goes into the system opened last.
 */
#include "tools/physscene/physscene.h"

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "engine/physics/physicsscene.h"

namespace brisko::tools::physscene {

namespace {

// Highest byte first: 0x01020304 is written as 01 02 03 04.
void U32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

void F32(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  U32(out, bits);
}

void Vec(std::vector<uint8_t>& out, const float* v, int n) {
  for (int i = 0; i < n; ++i) F32(out, v[i]);
}

// The size word counts the payload alone, without the eight header bytes or the padding. Zeros are
// added until the whole of `out` is a multiple of four, so the next chunk starts aligned; the
// 12-byte file header keeps that true in the finished file.
void Chunk(std::vector<uint8_t>& out, uint32_t tag, const std::vector<uint8_t>& payload) {
  U32(out, tag);
  U32(out, uint32_t(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  while (out.size() % 4 != 0) out.push_back(0);
}

}  // namespace

std::vector<uint8_t> WriteScene(const SceneDescription& s) {
  using namespace PhysicsScene;
  // Chunks gather in `body` because the header ahead of them holds their count. Each Chunk call
  // needs its own ++chunks: one world, two shapes and one system of three bodies make 7.
  std::vector<uint8_t> body;
  uint32_t chunks = 0;
  std::vector<uint8_t> p;
  Vec(p, s.gravity, 3);
  Vec(p, s.broadphaseMin, 3);
  Vec(p, s.broadphaseMax, 3);
  F32(p, s.collisionTolerance);
  U32(p, s.solverIterations);
  Chunk(body, kTagWorld, p);
  ++chunks;
  for (const ShapeSpec& shape : s.shapes) {
    p.clear();
    U32(p, shape.kind);
    switch (shape.kind) {
      case SHAPE_SPHERE: F32(p, shape.radius); break;
      case SHAPE_BOX: Vec(p, shape.halfExtents, 3); break;
      case SHAPE_CAPSULE:
        Vec(p, shape.pointA, 3);
        Vec(p, shape.pointB, 3);
        F32(p, shape.radius);
        break;
      default:
        // The count and the loop both drop an incomplete last triple: 7 floats give a count of 2,
        // and the loop stops after index 5.
        U32(p, uint32_t(shape.points.size() / 3));
        for (size_t i = 0; i + 2 < shape.points.size(); i += 3) Vec(p, &shape.points[i], 3);
        if (shape.kind == SHAPE_MESH) {
          U32(p, uint32_t(shape.triangles.size() / 3));
          for (size_t i = 0; i + 2 < shape.triangles.size(); i += 3)
            for (int k = 0; k < 3; ++k) U32(p, shape.triangles[i + size_t(k)]);
        }
        break;
    }
    Chunk(body, kTagShape, p);
    ++chunks;
  }
  for (const auto& system : s.systems) {
    // The payload is empty because order carries the grouping: the body chunks up to the next
    // system chunk belong to this system.
    Chunk(body, kTagSystem, {});
    ++chunks;
    for (const BodySpec& b : system) {
      p.clear();
      // A 16-bit length, the name, then zeros to a multiple of four, counting the length: "crate"
      // takes 2 + 5 bytes and one zero. The fields after it carry no tags, so their order is part
      // of the format.
      p.push_back(uint8_t(b.name.size() >> 8));
      p.push_back(uint8_t(b.name.size()));
      p.insert(p.end(), b.name.begin(), b.name.end());
      while (p.size() % 4 != 0) p.push_back(0);
      U32(p, b.shape);
      Vec(p, b.position, 3);
      Vec(p, b.rotation, 4);
      U32(p, b.motion);
      F32(p, b.mass);
      F32(p, b.friction);
      F32(p, b.restitution);
      F32(p, b.linearDamping);
      F32(p, b.angularDamping);
      U32(p, b.layer);
      U32(p, b.quality);
      Chunk(body, kTagBody, p);
      ++chunks;
    }
  }
  std::vector<uint8_t> out;
  U32(out, kMagic);
  U32(out, kVersion);
  U32(out, chunks);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Builds a quaternion as x, y, z, w from an angle in radians. The axis need not have unit length:
// (0, 2, 0) with pi gives s = 0.5 and about (0, 1, 0, 0). A zero axis takes s = 0 instead of
// dividing by zero.
void AxisAngle(float x, float y, float z, float angle, float out[4]) {
  const float len = std::sqrt(x * x + y * y + z * z);
  const float s = len > 0.0f ? std::sin(angle * 0.5f) / len : 0.0f;
  out[0] = x * s;
  out[1] = y * s;
  out[2] = z * s;
  out[3] = std::cos(angle * 0.5f);
}

// Bodies refer to a shape by the index returned here, so later shapes may be appended but earlier
// ones not moved.
uint32_t AddBox(SceneDescription* s, float hx, float hy, float hz) {
  ShapeSpec shape;
  shape.kind = PhysicsScene::SHAPE_BOX;
  shape.halfExtents[0] = hx;
  shape.halfExtents[1] = hy;
  shape.halfExtents[2] = hz;
  s->shapes.push_back(shape);
  return uint32_t(s->shapes.size() - 1);
}

uint32_t AddSphere(SceneDescription* s, float r) {
  ShapeSpec shape;
  shape.kind = PhysicsScene::SHAPE_SPHERE;
  shape.radius = r;
  s->shapes.push_back(shape);
  return uint32_t(s->shapes.size() - 1);
}

namespace {

// Fails on an empty part, on characters after a number and on a wrong count: with n = 3, both
// "1,2" and "1,2,3,4" are refused. Numbers ahead of a bad part are already stored in `out`.
bool Floats(const std::string& text, float* out, int n) {
  std::stringstream in(text);
  for (int i = 0; i < n; ++i) {
    std::string part;
    if (!std::getline(in, part, ',')) return false;
    char* end = nullptr;
    out[i] = std::strtof(part.c_str(), &end);
    if (end == part.c_str() || *end != 0) return false;
  }
  std::string rest;
  return !std::getline(in, rest, ',');
}

bool Motion(const std::string& v, uint32_t* out) {
  static const std::map<std::string, uint32_t> kNames = {
      {"dynamic", 1}, {"sphere", 2}, {"box", 4}, {"keyframed", 6}, {"fixed", 7}, {"thinbox", 8}};
  const auto it = kNames.find(v);
  if (it != kNames.end()) {
    *out = it->second;
    return true;
  }
  // Other values must be a whole decimal number, so "4" means the same as "box", while "4x" fails
  // on the leftover x.
  char* end = nullptr;
  *out = uint32_t(std::strtoul(v.c_str(), &end, 10));
  return end != v.c_str() && *end == 0;
}

}  // namespace

bool ParseSceneText(const std::string& text, SceneDescription* scene, std::string* error) {
  *scene = SceneDescription();
  std::map<std::string, uint32_t> shapes;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    *error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string kind;
    if (!(words >> kind)) continue;
    if (kind == "world") {
      std::string key;
      while (words >> key) {
        float* dst = key == "gravity" ? scene->gravity : key == "min" ? scene->broadphaseMin
                                                     : key == "max" ? scene->broadphaseMax : nullptr;
        if (dst != nullptr) {
          if (!(words >> dst[0] >> dst[1] >> dst[2])) return fail("three numbers after " + key);
        } else if (key == "tolerance") {
          if (!(words >> scene->collisionTolerance)) return fail("a number after tolerance");
        } else if (key == "iterations") {
          if (!(words >> scene->solverIterations)) return fail("a number after iterations");
        } else {
          return fail("unknown world field " + key);
        }
      }
    } else if (kind == "shape") {
      std::string name, type;
      if (!(words >> name >> type)) return fail("shape needs a name and a kind");
      ShapeSpec s;
      if (type == "sphere") {
        s.kind = PhysicsScene::SHAPE_SPHERE;
        if (!(words >> s.radius)) return fail("sphere radius");
      } else if (type == "box") {
        s.kind = PhysicsScene::SHAPE_BOX;
        if (!(words >> s.halfExtents[0] >> s.halfExtents[1] >> s.halfExtents[2])) return fail("box half extents");
      } else if (type == "capsule") {
        s.kind = PhysicsScene::SHAPE_CAPSULE;
        if (!(words >> s.pointA[0] >> s.pointA[1] >> s.pointA[2] >> s.pointB[0] >> s.pointB[1] >> s.pointB[2] >>
              s.radius))
          return fail("capsule end points and radius");
      } else if (type == "hull" || type == "mesh") {
        s.kind = type == "hull" ? PhysicsScene::SHAPE_HULL : PhysicsScene::SHAPE_MESH;
        std::string w;
        bool tris = false;
        // Words before `tris` are coordinates, those after it indices: "0 0 0 1 0 0 0 1 0 tris 0 1
        // 2" gives three points and one triangle.
        while (words >> w) {
          if (w == "tris") {
            tris = true;
            continue;
          }
          char* end = nullptr;
          if (tris) {
            s.triangles.push_back(uint32_t(std::strtoul(w.c_str(), &end, 10)));
          } else {
            s.points.push_back(std::strtof(w.c_str(), &end));
          }
          if (end == w.c_str() || *end != 0) return fail("not a number: " + w);
        }
        if (s.points.size() % 3 != 0 || s.triangles.size() % 3 != 0) return fail("points and triangles come in threes");
      } else {
        return fail("unknown shape kind " + type);
      }
      // Taken before push_back, when the size equals the new shape's index. A repeated name points
      // later bodies at the newer shape; earlier bodies keep their index.
      shapes[name] = uint32_t(scene->shapes.size());
      scene->shapes.push_back(s);
    } else if (kind == "system") {
      scene->systems.emplace_back();
    } else if (kind == "body") {
      if (scene->systems.empty()) return fail("body before any system");
      BodySpec b;
      if (!(words >> b.name)) return fail("body needs a name");
      std::string field;
      float axis[3] = {0, 1, 0}, angle = 0.0f;
      bool haveShape = false, haveAngle = false;
      while (words >> field) {
        const size_t eq = field.find('=');
        if (eq == std::string::npos) return fail("expected key=value, not " + field);
        const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
        bool ok = true;
        if (key == "shape") {
          const auto it = shapes.find(value);
          ok = it != shapes.end();
          if (ok) b.shape = it->second;
          haveShape = ok;
        } else if (key == "pos") {
          ok = Floats(value, b.position, 3);
        } else if (key == "rot") {
          ok = Floats(value, b.rotation, 4);
        } else if (key == "axis") {
          ok = Floats(value, axis, 3);
        } else if (key == "angle") {
          ok = Floats(value, &angle, 1);
          haveAngle = true;
        } else if (key == "motion") {
          ok = Motion(value, &b.motion);
        } else if (key == "layer" || key == "quality") {
          char* end = nullptr;
          const uint32_t v = uint32_t(std::strtoul(value.c_str(), &end, 10));
          ok = end != value.c_str() && *end == 0;
          (key == "layer" ? b.layer : b.quality) = v;
        } else {
          float* dst = key == "mass" ? &b.mass : key == "friction" ? &b.friction
                     : key == "restitution" ? &b.restitution : key == "lineardamping" ? &b.linearDamping
                     : key == "angulardamping" ? &b.angularDamping : nullptr;
          // An unknown key leaves dst null, which fails the field before Floats could write
          // through it.
          ok = dst != nullptr && Floats(value, dst, 1);
        }
        if (!ok) return fail("bad field " + field);
      }
      // An unknown shape name has already failed above, so this catches a body with no shape
      // field.
      if (!haveShape) return fail("body " + b.name + " names no known shape");
      // Waiting until all fields are read lets axis and angle come in either order, and makes an
      // angle replace rot wherever that stood. An angle alone turns about y; an axis alone changes
      // nothing.
      if (haveAngle) AxisAngle(axis[0], axis[1], axis[2], angle, b.rotation);
      scene->systems.back().push_back(b);
    } else {
      return fail("unknown record " + kind);
    }
  }
  return true;
}

}  // namespace brisko::tools::physscene
