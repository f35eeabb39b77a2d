// Writes chunk streams: 8-byte headers (tag, size counting the header, both
// little-endian) each followed by its data.
#pragma once

#include <cstdint>
#include <vector>

namespace brisko::tools {

struct Chunk {
  uint32_t tag = 0;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> WriteChunkStream(const std::vector<Chunk>& chunks);

}  // namespace brisko::tools
