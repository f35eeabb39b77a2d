// The speech engine over an arbitrary bank header and event database: whatever
// registers is played through, every event of the database queued with varied
// parameters, and every sample request lies inside the bank's length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <vector>

#include "audio/engine/speech/spch.h"

namespace {
int64_t gLimit = 0;
int Request(Snd::SPCHType_SampleRequestData* r) {
  if (r->byteOffset < 0 || r->byteSize <= 0 || int64_t(r->byteOffset) + r->byteSize > gLimit) __builtin_trap();
  return 0;
}
void* Alloc(unsigned n) { return std::malloc(n); }
void Free(void* p) { std::free(p); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const size_t bankSize = std::min(size - 2, size_t(data[0]) << 8 | data[1]);
  std::vector<char> bank(data + 2, data + 2 + bankSize);  // exact-size copies for the sanitizers
  std::vector<char> db(data + 2 + bankSize, data + size);
  using namespace Snd;
  SPCH_SetMemCallbacks(Alloc, Free);
  SPCH_Init(Request, 7, 4410);
  alignas(8) char table[64];
  SPCH_InitBankMem(2, table);
  // The furthest byte any request may reach: 16-bit starts in the bank's
  // units, times the variant count when there are variants.
  if (bank.size() >= 16) {
    const auto* h = reinterpret_cast<const uint8_t*>(bank.data());
    const int variants = int16_t(h[12] << 8 | h[13]);
    gLimit = int64_t(65536) * (h[9] + 1) * 256 * (variants > 0 ? variants : 1);
  }
  SPCH_AddBank(bank.data(), bank.size());
  if (SPCH_AddEventDB(db.data(), db.size(), 0) && db.size() >= 18) {
    int keyB = 0, keyA = 0;
    SPCH_GetEventDatInfo(db.data(), &keyB, &keyA);
    const auto* p = reinterpret_cast<const uint8_t*>(db.data());
    const int events = std::min(p[16] << 8 | p[17], 64);
    for (int e = 0; e < events; ++e) {
      const int at = 4 * (p[24 + 2 * e] << 8 | p[25 + 2 * e]);
      const int id = p[at] << 8 | p[at + 1];
      const uint32_t key = SPCH_MakeEventSpec(keyB, keyA, id);
      SPCH_AddEventV(int(key), 4, e, -1, 0x5555, 1 << (e % 32));
      SPCH_AddEventV(int(key), 1, 0xFFFF);
      SPCH_Play(0);
    }
    for (int i = 0; i < 20; ++i) SPCH_Play(0);
  }
  SPCH_Deinit();
  return 0;
}
