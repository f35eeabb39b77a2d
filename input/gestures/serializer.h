// The two-way serializer of the gesture data file: every object has one
// Serialize that reads its fields when reading and writes them when writing,
// so a writer and the reader agree. Big-endian, no padding; a string is a
// 32-bit length and its bytes. Reading is checked against the file's real size:
// any read past it fails, and so does every later one.
#pragma once

#include <cstdint>

#include "input/gestures/zembamath.h"
#include "input/gestures/zembavector.h"

namespace Vorn::Zemba {

constexpr int kNameLength = 64;  // names keep at most 63 characters

class Serializer {
 public:
  // Reading: opens, sizes and reads the whole file through the platform, then
  // reads the head. An invalid head frees the buffer at once.
  explicit Serializer(const char* path);
  // Reading a file image already in memory (the buffer stays the caller's).
  Serializer(const void* data, uint32_t size);
  // Writing into a growing buffer; the head is written first.
  Serializer(uint32_t validityWord);
  ~Serializer();
  Serializer(const Serializer&) = delete;
  Serializer& operator=(const Serializer&) = delete;

  bool IsValid() const { return mVersion == 1 && mValidity != 0; }
  bool IsWriting() const { return mWriting; }
  // False once a read ran past the end or a write could not grow the buffer.
  bool Ok() const { return !mFailed; }
  uint32_t Remaining() const { return mFileSize - mCursor; }
  uint32_t Cursor() const { return mCursor; }

  bool Serialize(void* data, int size);
  bool U8(uint8_t& v);
  bool I16(int16_t& v);
  bool I32(int32_t& v);
  bool U32(uint32_t& v);
  bool F32(float& v);
  // A file boolean: written 0 or 1; only 1 reads as true.
  bool Bool(bool& v);
  // A flag where any non-zero byte reads as true.
  bool Flag(bool& v);
  // A device: 16 bits in the file, widened when read.
  bool Device(int32_t& v);
  bool Vector(Math::Coordinate3<float>& v);
  // Names: 63 bytes kept, the rest of a longer one skipped, zero-terminated.
  bool String(char (&name)[kNameLength]);
  // A count read back is refused when that many items of at least minBytes
  // each cannot fit in what is left of the file.
  bool Count(uint32_t& count, uint32_t minBytes);

  // The written bytes (writing).
  const uint8_t* Data() const { return mWriting ? mOut.begin() : mBuffer; }
  uint32_t Size() const { return mWriting ? mOut.size() : mFileSize; }

 private:
  bool Fail();
  void ReadHead();

  bool mWriting = false;
  bool mOwnsBuffer = false;
  bool mFailed = false;
  uint32_t mSize = 0;      // the buffer's size: the file's rounded up to 32
  uint32_t mFileSize = 0;  // what is really data
  uint8_t* mBuffer = nullptr;
  uint32_t mCursor = 0;
  uint8_t mVersion = 0;
  uint32_t mValidity = 0;
  ZembaVector<uint8_t> mOut;
};

// Loads the gesture data file: every definition, then the machines resolved.
bool LoadFromFiles(const char* path);
// The same over an image in memory (the fuzz target and the tools).
bool LoadFromImage(const void* data, uint32_t size);
// Writes every definition of the managers into a serializer in writing mode.
bool SaveDefinitions(Serializer& s);

}  // namespace Vorn::Zemba
