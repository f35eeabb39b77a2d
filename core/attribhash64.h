// Keys of the attribute database: every class, collection, attribute, type and
// file name is addressed by a 64-bit hash of its bytes. The database files hold
// only keys, so this function and its initial value are part of the file format.
#pragma once

#include <cstdint>

namespace Attrib {

using Key = uint64_t;

constexpr uint64_t kHashInitial = 0xABCDEF0011223344ull;

// The 64-bit hash of length bytes with the given initial value.
uint64_t hash64(const unsigned char* data, unsigned int length, unsigned long long initial);
// 0 for a null or empty name (the hash is not run for it), else hash64 of the
// name's bytes up to its terminator with kHashInitial. Case-sensitive.
uint64_t StringHash64(const char* name);
inline Key StringToKey(const char* name) { return StringHash64(name); }
inline Key StringToAssetID(const char* name) { return StringHash64(name); }
inline Key StringToTypeID(const char* name) { return StringHash64(name); }

}  // namespace Attrib
