// The byte-code encoding: opcodes, operand layouts and big-endian word access.
// It has no dependencies, so the tools that write byte code share it.
#pragma once

#include <cstdint>

namespace vizo_code {

// Numbers the instructions of a byte stream and gives what is needed to step through it. A reader
// takes the opcode byte, asks LayoutOf for its operand, moves the pointer through AlignUp if that
// operand is aligned, and reads words with the big-endian helpers. Adding the operand size then
// leads to the byte after the operand. The values are stored in the streams themselves, so
// renumbering one changes the meaning of byte code already written. Nothing here keeps state.
enum Opcode : uint8_t {
  kEnd = 0x00, kNextFrame = 0x04, kPrevFrame = 0x05, kPlay = 0x06, kStop = 0x07, kToggleQuality = 0x08,
  kStopSounds = 0x09, kAdd = 0x0A, kSubtract = 0x0B, kMultiply = 0x0C, kDivide = 0x0D, kEquals = 0x0E,
  kLessThan = 0x0F, kAnd = 0x10, kOr = 0x11, kNot = 0x12, kStringEquals = 0x13, kStringLength = 0x14,
  kSubString = 0x15, kPop = 0x17, kToInteger = 0x18, kGetVariable = 0x1C, kSetVariable = 0x1D,
  kSetTarget2 = 0x20, kStringAdd = 0x21, kGetProperty = 0x22, kSetProperty = 0x23, kCloneSprite = 0x24,
  kRemoveSprite = 0x25, kTrace = 0x26, kStartDragMovie = 0x27, kStopDragMovie = 0x28, kStringLessThan = 0x29,
  kThrow = 0x2A, kCastOp = 0x2B, kImplementsOp = 0x2C, kRandom = 0x30, kMBLength = 0x31, kCharToAscii = 0x32,
  kAsciiToChar = 0x33, kGetTimer = 0x34, kMBSubString = 0x35, kMBCharToAscii = 0x36, kMBAsciiToChar = 0x37,
  kDelete = 0x3A, kDelete2 = 0x3B, kDefineLocal = 0x3C, kCallFunction = 0x3D, kReturn = 0x3E, kModulo = 0x3F,
  kNewObject = 0x40, kDefineLocal2 = 0x41, kInitArray = 0x42, kInitObject = 0x43, kTypeOf = 0x44,
  kTargetPath = 0x45, kEnumerate = 0x46, kAdd2 = 0x47, kLessThan2 = 0x48, kEquals2 = 0x49, kToNumber = 0x4A,
  kToString = 0x4B, kPushDuplicate = 0x4C, kStackSwap = 0x4D, kGetMember = 0x4E, kSetMember = 0x4F,
  kIncrement = 0x50, kDecrement = 0x51, kCallMethod = 0x52, kNewMethod = 0x53, kInstanceOf = 0x54,
  kEnumerate2 = 0x55, kPushThis = 0x56, kPushGlobal = 0x58, kPush0 = 0x59, kPush1 = 0x5A,
  kCallFuncAndPop = 0x5B, kCallFuncSetVar = 0x5C, kCallMethodPop = 0x5D, kCallMethodSetVar = 0x5E,
  kBitAnd = 0x60, kBitOr = 0x61, kBitXor = 0x62, kBitLShift = 0x63, kBitRShift = 0x64, kBitURShift = 0x65,
  kStrictEquals = 0x66, kGreater = 0x67, kExtends = 0x69, kPushThisVariable = 0x70, kPushGlobalVariable = 0x71,
  kPushZeroSetVar = 0x72, kPushTrue = 0x73, kPushFalse = 0x74, kPushNULL = 0x75, kPushUndefined = 0x76,
  kGotoFrame = 0x81, kGetUrl = 0x83, kStoreRegister = 0x87, kDefineDictionary = 0x88, kWaitForFrame = 0x8A,
  kSetTarget = 0x8B, kGotoLabel = 0x8C, kDefineFunction2 = 0x8E, kTry = 0x8F, kWith = 0x94, kPush = 0x96,
  kBranchAlways = 0x99, kGetUrl2 = 0x9A, kDefineFunction = 0x9B, kBranchIfTrue = 0x9D, kCallFrame = 0x9E,
  kGotoFrame2 = 0x9F, kPushString = 0xA1, kPushStringDictByte = 0xA2, kPushStringDictWord = 0xA3,
  kPushStringGetVar = 0xA4, kPushStringGetMember = 0xA5, kPushStringSetVar = 0xA6, kPushStringSetMember = 0xA7,
  kStringDictByteGetVar = 0xAE, kStringDictByteGetMember = 0xAF, kDictCallFuncPop = 0xB0,
  kDictCallFuncSetVar = 0xB1, kDictCallMethodPop = 0xB2, kDictCallMethodSetVar = 0xB3, kPushFloat = 0xB4,
  kPushByte = 0xB5, kPushWord = 0xB6, kPushDWord = 0xB7, kBranchIfFalse = 0xB8,
};
// One past the highest opcode, 0xB8, so a table indexed by opcode needs this many slots. It is not
// the number of opcodes: gaps such as 0x01 to 0x03 count too, and a byte of 0xB9 or more lies
// outside such a table.
constexpr int kOpcodeCount = 0xB9;

enum ConstantType : uint32_t {
  kConstString = 1, kConstUndefined = 3, kConstRegister = 4, kConstBoolean = 5,
  kConstFloat = 6, kConstInteger = 7, kConstLookup = 8,
};

// Bytes of operand after the opcode; aligned operands start at the next multiple of 4.
struct OperandLayout {
  // Padding is not included. With an aligned 4-byte operand and the opcode at address 5, the
  // operand starts at 8 and ends before 12; with the opcode at 7 it also starts at 8, without
  // padding.
  uint8_t bytes;
  bool aligned;
};

constexpr OperandLayout LayoutOf(uint8_t op) {
  switch (op) {
    case kPushStringDictByte: case kStringDictByteGetVar: case kStringDictByteGetMember: case kDictCallFuncPop:
    case kDictCallFuncSetVar: case kDictCallMethodPop: case kDictCallMethodSetVar: case kPushByte:
      return {1, false};
    case kPushStringDictWord: case kPushWord: return {2, false};
    // These four bytes follow the opcode at whatever address that gives, so they must be read
    // bytewise, as ReadBE32 does.
    case kPushFloat: case kPushDWord: return {4, false};
    case kGotoFrame: case kStoreRegister: case kSetTarget: case kGotoLabel: case kWith: case kBranchAlways:
    case kBranchIfTrue: case kGotoFrame2: case kPushString: case kPushStringGetVar: case kPushStringGetMember:
    case kPushStringSetVar: case kPushStringSetMember: case kBranchIfFalse:
      return {4, true};
    case kGetUrl: case kDefineDictionary: case kPush: return {8, true};
    case kTry: return {20, true};
    case kDefineFunction: return {24, true};
    case kDefineFunction2: return {28, true};
    // An unassigned byte gets the same answer as an opcode without an operand, so a zero size does
    // not show that the opcode is valid.
    default: return {0, false};
  }
}

// Each byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted by 24
// would not fit a signed int. Bytes 12 34 56 78 give 0x12345678 on a host of either byte order.
inline uint32_t ReadBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
// The result is unsigned: bytes FF FE give 65534, and a caller wanting -2 must convert to a signed
// 16-bit type.
inline uint16_t ReadBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline void WriteBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
// Rounds the address, not an offset in the stream: 0x1001 becomes 0x1004, and 0x1004 stays.
// Padding worked out from offsets agrees only when the stream starts at a multiple of 4.
template <typename T> inline T* AlignUp(T* p) {
  return reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t{3});
}

}  // namespace vizo_code
