// A stand-in for the world the cameras read: up to four kids, an optional
// bending of the rendering view and one scripted camera-collision hit.
#pragma once

#include "engine/cameras/camerainput.h"

struct FakeCameraWorld : CameraWorld {
  bool hasKid[4] = {false, false, false, false};
  CameraCharacterInfo kids[4] = {};
  // When set, rendering positions are lifted by this much and the rendering up
  // is bentUp, so the logical and rendering views can be told apart.
  bool bend = false;
  float lift = 0.0f;
  hmVector3 bentUp = hmVector3(0.0f, 1.0f, 0.0f);
  bool rayHits = false;
  float rayFraction = 1.0f;
  mutable unsigned lastFilter = 0;
  mutable int rayCasts = 0;

  void SetKid(int player, const hmVector3& pos, float facing) {
    hasKid[player] = true;
    kids[player].position = pos;
    kids[player].facing = facing;
  }

  bool GetPlayerCharacter(int player, CameraCharacterInfo* out) const override {
    if (player < 0 || player > 3 || !hasKid[player]) return false;
    *out = kids[player];
    return true;
  }
  void CalcRenderingPosUp(const hmVector3& p, hmVector3& pos, hmVector3& up) const override {
    pos = p;
    up = hmVector3(0.0f, 1.0f, 0.0f);
    if (bend) {
      pos.y += lift;
      up = bentUp;
    }
  }
  bool CastRay(const hmVector3&, const hmVector3&, unsigned filterInfo, float* fraction) const override {
    ++rayCasts;
    lastFilter = filterInfo;
    if (!rayHits) return false;
    if (fraction != nullptr) *fraction = rayFraction;
    return true;
  }
};

// Installs a fake world for the length of a test.
struct ScopedCameraWorld {
  FakeCameraWorld world;
  ScopedCameraWorld() { CameraSetWorld(&world); }
  ~ScopedCameraWorld() { CameraSetWorld(nullptr); }
  ScopedCameraWorld(const ScopedCameraWorld&) = delete;
  ScopedCameraWorld& operator=(const ScopedCameraWorld&) = delete;
};
