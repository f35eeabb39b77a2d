/*
 * Moves gesture definitions between a big-endian byte stream and the two definition managers. The
 * typed functions all come down to the one Serialize, which copies the bytes, checks the bounds
 * and advances the cursor, so a field has the same layout in both directions. A failure is
 * remembered and makes later calls fail too, which lets callers chain reads and test once. Loading
 * takes the machine definitions first and the sequences second, the order in which saving writes
 * them.
 */
#include "input/gestures/serializer.h"

#include <cstring>

#include "foundation/system/printstr.h"
#include "input/gestures/definitions.h"
#include "input/gestures/machine.h"
#include "input/gestures/platform.h"

namespace Vorn::Zemba {

namespace {

// Has to equal the 1 that IsValid compares with, or the files written here would be refused when
// read.
constexpr uint8_t kVersion = 1;

// 33 gives 64 and 32 stays 32.
uint32_t RoundUp32(uint32_t n) { return (n + 31u) & ~31u; }

}  // namespace

Serializer::Serializer(const char* path) {
  IPlatform* p = GetPlatform();
  const int handle = path != nullptr ? p->fopen(path, IPlatform::OPEN_READ) : 0;
  if (handle == 0) {
    mFailed = true;
    return;
  }
  const int size = p->fsize(handle);
  // A file the recogniser could hold is far below this.
  if (size > 0 && size < (1 << 24)) {
    mFileSize = uint32_t(size);
    mSize = RoundUp32(mFileSize);
    mBuffer = static_cast<uint8_t*>(PlatformAlloc(mSize));
    mOwnsBuffer = true;
    if (mBuffer != nullptr) {
      std::memset(mBuffer, 0, mSize);
      // A short read counts as an empty file: with no data bytes ReadHead fails and gives the
      // buffer back.
      if (p->fread(handle, mBuffer, mFileSize) != size) mFileSize = 0;
    } else {
      mFileSize = 0;
    }
  }
  p->fclose(handle);
  ReadHead();
}

// The const is cast away only to share mBuffer with the other constructor; in reading mode the
// bytes are just copied out. Null data counts as size 0, so the head fails.
Serializer::Serializer(const void* data, uint32_t size)
    : mSize(size), mFileSize(data != nullptr ? size : 0), mBuffer(static_cast<uint8_t*>(const_cast<void*>(data))) {
  ReadHead();
}

// A validity word of 0 would produce a file that IsValid turns down.
Serializer::Serializer(uint32_t validityWord) : mWriting(true), mVersion(kVersion), mValidity(validityWord) {
  U8(mVersion);
  U32(mValidity);
}

Serializer::~Serializer() {
  if (mOwnsBuffer) PlatformFree(mBuffer);
}

void Serializer::ReadHead() {
  // The version byte may have been read before the word fails, so both are cleared together.
  if (!U8(mVersion) || !U32(mValidity)) {
    mVersion = 0;
    mValidity = 0;
  }
  if (!IsValid() && mOwnsBuffer) {
    PlatformFree(mBuffer);
    // The null pointer makes later reads fail in Serialize, before the sizes are looked at.
    mBuffer = nullptr;
    mOwnsBuffer = false;
    mFileSize = mSize = 0;
  }
}

bool Serializer::Fail() {
  mFailed = true;
  return false;
}

bool Serializer::Serialize(void* data, int size) {
  if (mFailed || size < 0) return Fail();
  const uint32_t n = uint32_t(size);
  if (mWriting) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < n; ++i)
      if (!mOut.push_back(bytes[i])) return Fail();
    mCursor += n;
    return true;
  }
  // Comparing with what is left avoids a sum that could wrap: at byte 8 of 10, two bytes are given
  // and three fail.
  if (mBuffer == nullptr || n > mFileSize - mCursor) return Fail();
  std::memcpy(data, mBuffer + mCursor, n);
  mCursor += n;
  return true;
}

bool Serializer::U8(uint8_t& v) { return Serialize(&v, 1); }

bool Serializer::I16(int16_t& v) {
  // The bytes are prepared from v for writing; when reading, Serialize overwrites them, and v
  // changes only on success. The wider types work the same way.
  uint8_t b[2] = {uint8_t(uint16_t(v) >> 8), uint8_t(v)};
  if (!Serialize(b, 2)) return false;
  v = int16_t(uint16_t(b[0] << 8 | b[1]));
  return true;
}

bool Serializer::U32(uint32_t& v) {
  uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  if (!Serialize(b, 4)) return false;
  v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  return true;
}

bool Serializer::I32(int32_t& v) {
  uint32_t u = uint32_t(v);
  if (!U32(u)) return false;
  v = int32_t(u);
  return true;
}

bool Serializer::F32(float& v) {
  uint32_t u;
  // The float's bits travel as an integer, so 1.0 is stored as 3F 80 00 00.
  std::memcpy(&u, &v, 4);
  if (!U32(u)) return false;
  std::memcpy(&v, &u, 4);
  return true;
}

bool Serializer::Bool(bool& v) {
  uint8_t b = v ? 1 : 0;
  if (!U8(b)) return false;
  v = b == 1;
  return true;
}

bool Serializer::Flag(bool& v) {
  uint8_t b = v ? 1 : 0;
  if (!U8(b)) return false;
  v = b != 0;
  return true;
}

bool Serializer::Device(int32_t& v) {
  int16_t d = int16_t(v);
  if (!I16(d)) return false;
  v = d;
  return true;
}

bool Serializer::Vector(Math::Coordinate3<float>& v) { return F32(v.x) && F32(v.y) && F32(v.z); }

bool Serializer::String(char (&name)[kNameLength]) {
  if (mWriting) {
    uint32_t length = uint32_t(strnlen(name, kNameLength - 1));
    return U32(length) && Serialize(name, int(length));
  }
  uint32_t length = 0;
  // The stored length is tested before it is shortened, because the cursor later skips the whole
  // of it. For a length of 70, 63 bytes are kept and the last 7 skipped; otherwise the next field
  // would start inside the name.
  if (!U32(length) || length > Remaining()) return Fail();
  const uint32_t kept = length < kNameLength - 1 ? length : kNameLength - 1;
  if (!Serialize(name, int(kept))) return false;
  name[kept] = '\0';
  mCursor += length - kept;
  return true;
}

bool Serializer::Count(uint32_t& count, uint32_t minBytes) {
  if (!U32(count)) return false;
  // Dividing cannot overflow as count * minBytes could: with 100 bytes left and 8 per item, 12 is
  // accepted and 13 refused.
  if (!mWriting && minBytes > 0 && count > Remaining() / minBytes) return Fail();
  return true;
}

// ---- loading and saving ---------------------------------------------------

namespace {

bool Load(Serializer& s, const char* what) {
  // A bad head returns before anything is reset, so the definitions already loaded stay.
  if (!s.IsValid()) {
    PRINT_string("Zemba: %s is not a gesture data file\n", what);
    return false;
  }
  MachineManager* machines = MachineManager::Peek();
  if (machines != nullptr) machines->ResetMachines();
  MachineDefinitionManager* mdefs = MachineDefinitionManager::GetInstance();
  SequenceDefinitionManager* sdefs = SequenceDefinitionManager::GetInstance();
  const bool ok = mdefs != nullptr && sdefs != nullptr && mdefs->Serialize(s) && sdefs->Serialize(s);
  if (!ok) {
    // Half a file defines nothing: the machines run without definitions.
    PRINT_string("Zemba: %s refused at byte %u\n", what, s.Cursor());
    if (mdefs != nullptr) mdefs->Purge();
    if (sdefs != nullptr) sdefs->Purge();
  }
  // Runs after a refused file too, once the lists have been purged.
  if (machines != nullptr) machines->ResolveUnresolvedMachines();
  return ok;
}

}  // namespace

bool LoadFromFiles(const char* path) {
  Serializer s(path);
  return Load(s, path != nullptr ? path : "(no name)");
}

bool LoadFromImage(const void* data, uint32_t size) {
  Serializer s(data, size);
  return Load(s, "gesture image");
}

bool SaveDefinitions(Serializer& s) {
  MachineDefinitionManager* mdefs = MachineDefinitionManager::GetInstance();
  SequenceDefinitionManager* sdefs = SequenceDefinitionManager::GetInstance();
  // The mode is tested first, since a reading serializer would make the managers load instead of
  // save.
  return s.IsWriting() && mdefs != nullptr && sdefs != nullptr && mdefs->Serialize(s) && sdefs->Serialize(s) &&
         s.Ok();
}

}  // namespace Vorn::Zemba
