/*
 * Flattens a list of chunks into one byte vector in the order given, adding no padding and no end
 * tag of its own.
 */
#include "tools/fileseeds/chunkstream.h"

namespace brisko::tools {

namespace {
void Le32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

std::vector<uint8_t> WriteChunkStream(const std::vector<Chunk>& chunks) {
  std::vector<uint8_t> out;
  for (const Chunk& c : chunks) {
    Le32(out, c.tag);
    // 24 bytes of data give a size of 32.
    Le32(out, uint32_t(c.data.size() + 8));
    out.insert(out.end(), c.data.begin(), c.data.end());
  }
  return out;
}

}  // namespace brisko::tools
