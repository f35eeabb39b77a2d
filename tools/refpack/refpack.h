// RefPack compressor for building test data and disc files.
//
// Finds matches with hash chains over a 128 KB window and emits the shortest
// command that carries each one (2-, 3- and 4-byte copies, literal blocks, the
// stop command with up to three literals), so a round trip exercises every
// command kind the decoder knows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brisko::tools {

struct RefPackOptions {
  // Writes the packed-size field (types 0x11 / 0x91) before the unpacked size.
  bool packedSize = false;
  // How many earlier positions are tried per match; more finds longer matches.
  int maxChain = 256;
  // Emits literals only (still a valid stream), for tests of the literal paths.
  bool literalsOnly = false;
};

// The compressed stream of size bytes at data. Sizes from 16 MB up get the
// 4-byte size fields (types 0x90 / 0x91).
std::vector<uint8_t> RefPackCompress(const uint8_t* data, size_t size,
                                     const RefPackOptions& options = {});

}  // namespace brisko::tools
