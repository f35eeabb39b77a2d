/*
 * Maps codec identifiers to table rows that hold the init function and node size of each source
 * stage, and switches the codec library's allocation and copy hooks to the sound system's and
 * back.
 */
#include "audio/engine/unpack/sndunpack.h"

#include <cstring>

#include "audio/engine/codec/plim.h"
#include "audio/engine/sndmem.h"

namespace Snd {
namespace {
constexpr int kFormats = 6;
SNDUNPACKENTRY (&Table())[kFormats][3] {
  static SNDUNPACKENTRY table[kFormats][3];
  return table;
}
}  // namespace

int MIXI_unpackformat(int codec) {
  switch (codec) {
    case 7: return 0;
    case 10: return 1;
    case 4: return 2;
    case 22: return 3;
    case 16: return 4;
    case 23: return 5;
    default: return -1;
  }
}

void MIXI_setunpack(int format, int kind, SUnpackInit init, int size) {
  // An unknown format or kind is ignored, so the -1 from MIXI_unpackformat can be passed straight
  // in.
  if (format < 0 || format >= kFormats || kind < 0 || kind > 2) return;
  Table()[format][kind] = {init, size};
}

SNDUNPACKENTRY MIXI_getunpack(int codec, int kind) {
  const int format = MIXI_unpackformat(codec);
  if (format < 0 || kind < 0 || kind > 2) return {};
  return Table()[format][kind];
}

// The heap call takes an int, so sizes above 0x7fffffff are refused before the cast could make
// them negative.
void* SNDI_New(size_t bytes) { return bytes > 0x7fffffff ? nullptr : SNDMEMI_allocz(int(bytes)); }
void SNDI_Delete(void* block) { SNDMEMI_free(block); }
void* Util::MemCpy(void* dst, const void* src, size_t bytes) { return std::memmove(dst, src, bytes); }

void MIXI_setcodechooks() {
  PlimSetNew(SNDI_New);
  PlimSetDelete(SNDI_Delete);
  Plim::System::SetMemCpy(Util::MemCpy);
}

void MIXI_clearcodechooks() {
  PlimSetNew(nullptr);
  PlimSetDelete(nullptr);
  Plim::System::SetMemCpy(nullptr);
}

}  // namespace Snd
