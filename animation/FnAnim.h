// The animation kinds, the header every serialised animation starts with, and
// the base of every evaluator.
//
// A function object (FnAnim) evaluates one animation at a time into a pose of
// 12 floats per bone (Skeleton.h). Objects of kinds that read bank data
// (FnAnimMemoryMap) are bound to one serialised map; they never own it. Times
// are frames unless UseFPS(true) was called on a kind that converts seconds.
#pragma once

#include <cstdint>

#include "sdk/mem/endian.h"
#include "sdk/mem/ptr32.h"

namespace VornGLAnim {

class BoneMask;

struct AnimTypeId {
  enum Type : uint16_t {
    kRawPoseChannel = 0,
    kRawEventChannel = 1,
    kRawLinearChannel = 2,
    kCycle = 3,
    kEventBlender = 4,
    kGraft = 5,
    kPoseBlender = 6,
    kPoseMirror = 7,
    kRunBlender = 8,
    kTurnBlender = 9,
    kDeltaLerpChan = 10,
    kDeltaQuatChan = 11,
    kKeyLerpChan = 12,
    kKeyQuatChan = 13,
    kPhaseChan = 14,
    kCompoundChannel = 15,
    kRawStateChan = 16,
    kDeltaQ = 17,
    kDeltaQFast = 18,
    kDeltaSingleQ = 19,
    kDeltaF3 = 20,
    kDeltaF1 = 21,
    kStatelessQ = 22,
    kStatelessF3 = 23,
    kTivsEventChannel = 24,
    kPoseAnim = 25,
    kNumTypes = 26,
  };
};

// The common header of every serialised animation (big-endian, in a bank).
struct AnimMemoryMap {
  be_u16 mType;
  be_u16 mTargetCheckSum;

  AnimTypeId::Type GetType() const { return static_cast<AnimTypeId::Type>(mType.get()); }
  uint16_t GetTargetCheckSum() const { return mTargetCheckSum; }
};
static_assert(sizeof(AnimMemoryMap) == 4);

using AttributeId = uint16_t;
constexpr AttributeId kAttributeFrameRate = 1;  // a byte: frames per second

struct AttributeEntry {
  be_u16 mId;
  be_u16 mUnused;
  be_u32 mValue;
};

// A count, then entries in ascending id order.
struct AttributeBlock {
  be_s32 mCount;

  const AttributeEntry* Entries() const { return reinterpret_cast<const AttributeEntry*>(this + 1); }
  const AttributeEntry* FindAttribute(AttributeId id) const;
  bool GetAttribute(AttributeId id, void*& value) const;
  // Byte-valued attributes live in the value's most significant byte.
  bool GetAttribute(AttributeId id, unsigned char& value) const;
};

// Receives fired events; the handler array of an event channel is indexed by the
// event's handler index and has kMaxEventHandlers entries (null ones skip).
class EventHandler {
 public:
  virtual void HandleEvent(float time, const void* event, void* data) = 0;
  virtual ~EventHandler() = default;
};
constexpr uint32_t kMaxEventHandlers = 64;

// The record a state channel decodes its fields into.
struct State {
  uint8_t bytes[256];
};

class StateTest {
 public:
  virtual bool Test(const State& state) const = 0;
  virtual ~StateTest() = default;
};

struct PhaseValue {
  float phase;
};

struct MatchPhaseInput {
  float targetPhase;
  float direction;
  float maxTime;  // 0 or less: none
};

// A pose palette as the caller supplies it for pose animations: pose p is
// (numQuats + numTrans) x 4 floats from float p x (numQuats + numTrans) x 4.
struct PosePalette {
  const float* poses;
  const uint16_t* outputIndices;  // one per entry: where its x goes in the output
  uint8_t unused;
  uint8_t numQuats;
  uint8_t numTrans;
  int numPoses;
};
struct PosePaletteBank {
  uint32_t unused[2];
  const PosePalette* const* palettes;
  int numPalettes;
};

struct PhaseChan;

class FnAnim {
 public:
  explicit FnAnim(AnimTypeId::Type type) : mReserved(0), mType(type) {}
  virtual ~FnAnim() = default;
  FnAnim(const FnAnim&) = delete;
  FnAnim& operator=(const FnAnim&) = delete;

  virtual uint16_t GetTargetCheckSum() const { return 0; }
  virtual void UseFPS(bool) {}
  virtual void Eval(float, float, float*) {}
  virtual bool GetLength(float&) const { return false; }
  virtual bool FindMatchTime(const MatchPhaseInput&, float&) const { return false; }
  virtual bool EvalSQT(float, float*, const BoneMask*) { return false; }
  virtual bool EvalPhase(float, PhaseValue&) { return false; }
  virtual bool EvalVel2D(float, float*) { return false; }
  virtual bool EvalEvent(float, float, EventHandler**, void*) { return false; }
  virtual bool EvalWeights(float, float*) { return false; }
  virtual bool EvalState(float, State*) { return false; }
  virtual bool EvalPose(float, const PosePaletteBank*, float*) { return false; }
  virtual bool FindTime(const StateTest&, float, float&) { return false; }
  virtual const PhaseChan* GetPhaseChan() { return nullptr; }
  virtual const AttributeBlock* GetAttributes() const { return nullptr; }
  virtual bool GetAnimatedBones(BoneMask*, int&, int&, int&) { return false; }
  virtual bool GetAnimatedBonesAux(BoneMask*, int&, int&, int&) { return false; }

  bool GetAttribute(AttributeId id, unsigned char& value) const;
  AnimTypeId::Type GetType() const { return static_cast<AnimTypeId::Type>(mType); }

  // Read by the delta-compressed channels: when set, playing backwards within a
  // bin subtracts steps instead of decoding the bin's key again.
  static uint8_t gReverseDeltaSumEnabled;

 protected:
  uint32_t mReserved;
  int32_t mType;
};

// Base of every kind that reads a serialised map.
class FnAnimMemoryMap : public FnAnim {
 public:
  explicit FnAnimMemoryMap(AnimTypeId::Type type) : FnAnim(type) {}

  uint16_t GetTargetCheckSum() const override { return mMap ? mMap->GetTargetCheckSum() : 0; }
  virtual void SetAnimMemoryMap(AnimMemoryMap* map) { mMap = map; }
  virtual AnimMemoryMap* GetAnimMemoryMap() { return mMap; }
  virtual const AnimMemoryMap* GetAnimMemoryMap() const { return mMap; }

 protected:
  AnimMemoryMap* mMap = nullptr;
};

}  // namespace VornGLAnim
