// Host objects (rendering units, sounds, textures) named from inside a movie
// image. An image word cannot hold a host pointer, so it holds the handle's
// number in this table; 0 stands for none.
#pragma once

#include <cstdint>

namespace VizoHostHandles {

constexpr uint32_t kCapacity = 4096;

// The number that now names the handle; 0 for a null handle or a full table.
uint32_t Add(void* handle);
// The handle a number names (null for 0 or a number not in use).
void* Get(uint32_t number);
// Gives the number back and returns the handle it named.
void* Remove(uint32_t number);
int LiveCount();

}  // namespace VizoHostHandles
