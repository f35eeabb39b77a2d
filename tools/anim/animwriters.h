// Encoders for every animation kind, a bank writer and a skeleton writer. Each
// Write* appends one serialised map (4-aligned, with the object image the bank
// tools put in front of the in-bank kinds) to a Blob and returns the map's
// offset. Quantising encoders follow their decoder step by step (error
// feedback), so a decoded curve stays within one quantum of the input.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/anim/animblob.h"

namespace brisko::tools::anim {

struct Quat {
  float x, y, z, w;
};
struct Vec3 {
  float x, y, z;
};

// {id, value}; sorted by the writer. A byte value goes in the top byte.
uint32_t WriteAttributes(Blob& b, std::vector<std::pair<uint16_t, uint32_t>> entries);
inline uint32_t ByteAttribute(uint8_t v) { return uint32_t(v) << 24; }

// Kind 0. ops[bone] lists 0 quaternion, 1 Euler degrees, 2 translation;
// frames[f] holds the values in that order, bone by bone.
uint32_t WriteRawPose(Blob& b, const std::vector<std::vector<uint32_t>>& ops,
                      const std::vector<std::vector<float>>& frames, uint16_t checksum = 0);

// Kind 1.
struct RawEventSpec {
  uint32_t handler;
  float time;
  uint32_t payload0 = 0, payload1 = 0;
};
uint32_t WriteRawEvents(Blob& b, const std::vector<RawEventSpec>& events);

// Kind 2: frames[f][v] goes to output slot outIdx[v].
uint32_t WriteRawLinear(Blob& b, const std::vector<uint16_t>& outIdx, const std::vector<std::vector<float>>& frames);

// Kind 14: angles in degrees, one per sample.
struct PhaseSpec {
  uint16_t length = 0;
  uint16_t cycleStart = 0;
  uint8_t flags = 0;
  uint8_t step1 = 0, step2 = 0;
  std::vector<float> angles;
};
uint32_t WritePhase(Blob& b, const PhaseSpec& plan);

// Kind 16.
struct StateFieldSpec {
  uint8_t encoding;  // 0 1 bit, 1 2 bits, 2 4 bits, 3 byte, 4 u16, 5 u32
  uint8_t widthCode;  // 0 byte, 1 u16, 2 none, 3 u32
  uint8_t offset;
};
struct StateKeySpec {
  float time;
  std::vector<uint32_t> values;  // one per field
};
uint32_t WriteState(Blob& b, uint16_t length, const std::vector<StateFieldSpec>& fields,
                    const std::vector<StateKeySpec>& keys);

// Kind 24.
struct TivsTypeSpec {
  int32_t handler;
  uint16_t eventId;
  std::vector<int32_t> bases;
  std::vector<uint8_t> widths;
};
struct TivsEventSpec {
  uint16_t type;
  float time;
  std::vector<uint32_t> fields;  // unsigned, one per parameter of the type
};
uint32_t WriteTivsEvents(Blob& b, const std::vector<TivsTypeSpec>& types, const std::vector<TivsEventSpec>& events);

// Delta-compressed data: positions[p][v], deltas of 4, 8 or 16 bits.
uint32_t WriteDeltaData(Blob& b, const std::vector<std::vector<float>>& positions, int bits);
// Kinds 10 and 11 (quats: groups of 4 values, outIdx one per group).
uint32_t WriteDeltaChan(Blob& b, bool quats, const std::vector<uint16_t>& outIdx,
                        const std::vector<std::vector<float>>& frames, int bits);
// Kinds 12 and 13: keyFrames are the frames of keys 1 to K-1.
uint32_t WriteKeyDeltaChan(Blob& b, bool quats, const std::vector<uint16_t>& outIdx,
                           const std::vector<uint16_t>& keyFrames, const std::vector<std::vector<float>>& keys,
                           int bits);

// Kind 15: attributes is an offset from WriteAttributes, or -1.
uint32_t WriteCompound(Blob& b, uint16_t length, int64_t attributes, const std::vector<uint32_t>& subMaps);

// Kinds 17 and 18: frames[stored frame][bone].
struct DeltaQSpec {
  std::vector<uint8_t> bones;
  std::vector<std::vector<Quat>> frames;
  std::vector<uint16_t> frameTimes;  // empty: every frame stored
  int binShift = 2;
  std::vector<uint8_t> constantBones;
  std::vector<Quat> constants;
};
uint32_t WriteDeltaQ(Blob& b, const DeltaQSpec& plan);
uint32_t WriteDeltaQFast(Blob& b, const DeltaQSpec& plan);

// Kind 19: angles[stored frame][bone] in radians about the bone's axis.
struct SingleQBoneSpec {
  uint8_t bone;
  uint8_t axis;  // 0 X, 1 Y, 2 Z
  float angle1, angle2;  // the constant angles, radians
};
struct DeltaSingleQSpec {
  std::vector<SingleQBoneSpec> bones;
  std::vector<std::vector<float>> angles;
  std::vector<uint16_t> frameTimes;
  int binShift = 2;
};
uint32_t WriteDeltaSingleQ(Blob& b, const DeltaSingleQSpec& plan);

// Kinds 20 (components 3) and 21 (1): frames[stored frame][channel x c + m].
struct DeltaFSpec {
  int components = 3;
  std::vector<uint16_t> channels;
  std::vector<std::vector<float>> frames;
  std::vector<uint16_t> frameTimes;
  int binShift = 2;
  std::vector<uint16_t> constantChannels;
  std::vector<float> constants;  // c per constant channel
};
uint32_t WriteDeltaF(Blob& b, const DeltaFSpec& plan);

// Kind 23: keys[k][vector].
struct StatelessF3Spec {
  std::vector<uint16_t> outIdx;
  std::vector<std::vector<Vec3>> keys;
  std::vector<uint16_t> keyFrames;  // empty: every frame a key
  std::vector<uint16_t> constantIdx;
  std::vector<Vec3> constants;
  int64_t attributes = -1;
};
uint32_t WriteStatelessF3(Blob& b, const StatelessF3Spec& plan);
// Kind 22: keys[k][bone]; translation is a kind-23 map offset or -1.
struct StatelessQSpec {
  std::vector<uint8_t> bones;
  std::vector<std::vector<Quat>> keys;
  std::vector<uint16_t> keyFrames;
  std::vector<uint8_t> constantBones;
  std::vector<Quat> constants;
  int64_t attributes = -1;
  int64_t translation = -1;
};
uint32_t WriteStatelessQ(Blob& b, const StatelessQSpec& plan);
// The 16-bit form of a quaternion component (nearest).
uint16_t CompressQuatComponent(float v);

// Kind 25.
uint32_t WritePoseAnim(Blob& b, uint8_t palette, const std::vector<uint16_t>& keyFrames,
                       const std::vector<uint8_t>& poses);

// A bank of named maps (sorted by the writer); returns the bank's offset.
uint32_t WriteBank(Blob& b, std::vector<std::pair<std::string, uint32_t>> anims);

struct BoneSpec {
  float scale[3] = {1, 1, 1};
  int32_t parent = -1;
  Quat rotation{0, 0, 0, 1};
  float translation[3] = {0, 0, 0};
  int32_t mirror = 0;
  float inverseBind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
// factors: empty for none, else one per bone.
uint32_t WriteSkeleton(Blob& b, const std::vector<BoneSpec>& bones, const std::vector<float>& factors);

}  // namespace brisko::tools::anim
