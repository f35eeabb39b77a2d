// Minimal form of the per-player controller objects, to be replaced when the
// input subsystem's controllers land: no action maps yet. The pad layer is
// polled and the remote's A button reaches the held-button word; the state
// stack, the front-end input switch and the stick mapping work; no action
// event fires unless a test sets it.
#pragma once

#include <cstdint>

class Controller {
 public:
  static constexpr int kMaxPlayers = 4;
  static constexpr int kMaxStates = 16;
  static constexpr int kNumEvents = 256;
  static constexpr uint16_t kHeldA = 0x10;  // this controller's own bit layout

  // Makes the four controllers for a control type (their action maps come
  // with the input subsystem).
  static void Create(int controlType);
  static void Destroy();
  // The controller of player 0-3; null for any other player.
  static Controller* Get(int player);
  // Nothing to disconnect until remotes are registered by the input layer.
  static void DisconnectAllUnusedRemotes() {}

  // Called on controller 0 once a frame: polls the pad layer once.
  void Update(int ms);
  // The action event's state this frame; its first byte is non-zero when the
  // event fired. Out-of-range events read as never fired.
  const uint8_t* GetEventState(int event) const;
  void SetEventFired(int event, bool fired);
  // A stick byte (centre 128) to -1..1: dead zone 50, full scale 108 from the
  // centre.
  float GetControllerAnalogScale(unsigned char value) const;
  float GetControllerAnalogScaleNoDeadZone(unsigned char value) const;

  // Pushes a state (EControllerState; 0 is the front-end state).
  void SetCurrentControllerState(int state);
  // Pops one state, never below the first entry.
  void PopState();
  int GetCurrentControllerState() const { return mStates[mDepth - 1]; }
  int GetStateDepth() const { return mDepth; }
  void EnableFrontEndInput(bool on) { mFrontEndInput = on; }
  bool IsFrontEndInputEnabled() const { return mFrontEndInput; }
  // Back to the first state with front-end input on and nothing held.
  void Reset();

  uint16_t mHeldButtons = 0;
  int mLastUpdateMs = -1;  // the frame time the last update was given
  int mUpdates = 0;
  unsigned char mStick[2] = {128, 128};

 private:
  int mStates[kMaxStates] = {0};
  int mDepth = 1;
  bool mFrontEndInput = true;
  uint8_t mEvents[kNumEvents] = {};
};
