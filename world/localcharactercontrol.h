// Steers a kid from a player's controller: the walkable world's action
// handling queues move, stop, face and jump commands each frame, and the
// update turns them into a speed and a facing relative to the camera.
#pragma once

#include "foundation/math/hmangle.h"
#include "world/charactercontrol.h"

extern float gTurnRate;
extern float gTurnRateFast;
extern float gTurnRateDigital;
extern int gLocalCharacterControlStopTimeBeforeAbsoluteMovement;
extern int gDigitalTransitionTime;

class LocalCharacterControl : public CharacterControl {
 public:
  enum CommandKind : int { CMD_ANALOG_MOVE = 0, CMD_DIGITAL_MOVE = 1, CMD_STOP = 2, CMD_FACE = 3, CMD_JUMP = 4,
                           CMD_NONE = 30 };
  struct Command {
    int mKind = CMD_NONE;
    int mValue = 0;
    float mX = 0.0f;
    float mY = 0.0f;
  };
  static constexpr int kMaxCommands = 8;
  static constexpr float kDeadZone = 0.1f;

  explicit LocalCharacterControl(int player) : mPlayerIndex(player) {}

  void Move(int value, float x, float y, bool digital) { Queue(digital ? CMD_DIGITAL_MOVE : CMD_ANALOG_MOVE, value, x, y); }
  void StopMovement() { Queue(CMD_STOP, 0, 0.0f, 0.0f); }
  void FaceDirection(int value, float x, float y) { Queue(CMD_FACE, value, x, y); }
  void Jump(int value, float x, float y) { Queue(CMD_JUMP, value, x, y); }
  void ClearHistory();
  void IncRefCount() { ++mHoldCount; }
  void DecRefCount();
  int GetRefCount() const { return mHoldCount; }
  int GetPlayerIndex() const { return mPlayerIndex; }
  int GetQueuedCount() const { return mQueuedCount; }
  // Command i of those queued since the last update; i below the count.
  const Command& GetQueued(int i) const { return mQueue[i]; }
  float GetDigitalX() const { return mDigitalStick[0]; }
  float GetDigitalY() const { return mDigitalStick[1]; }

  void Update(int ms, CharacterMovement* movement, CharacterState* state) override;

  static hmAngle SmallAngleBetween(const hmAngle& a, const hmAngle& b, bool* forward);
  // The slot-0 camera's rotation in radians; 0 without a camera.
  static float CameraRotation();

 private:
  // A full queue drops the command: callers queue at most three a frame.
  void Queue(int kind, int value, float x, float y);
  // The facing after turning from the current one toward the stick angle t.
  float Steer(float t, float cameraRotation, float rate, bool snap, const CharacterState* state) const;

  Command mQueue[kMaxCommands];
  int mQueuedCount = 0;
  int mPlayerIndex;
  float mDigitalStick[2] = {0.0f, 0.0f};
  int mIdleTime = 0;
  hmAngle mStickAngle;
  int mHoldCount = 0;
};
