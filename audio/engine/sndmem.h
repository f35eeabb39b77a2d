// The sound engine's private heap: one fixed block handed over at start-up, a
// header at its start and a table of block records growing down from its end,
// kept in offset order. First fit, 16-byte granules, no general allocator.
#pragma once

#include <cstdint>

namespace Snd {

struct SNDMEMREC {
  uint32_t offset;  // from the data base
  uint32_t size;
};

struct SNDMEMHEAP {
  uint8_t* base;       // data area: the header's end rounded up to 16
  SNDMEMREC* top;      // the record of the lowest offset; the others lie below it
  int32_t size;        // the whole block
  int32_t limit;       // bytes from the base the data may reach
  int32_t lowestFree;  // least room ever left above the data
  int32_t count;       // minus the number of blocks
};

// False when the block cannot hold the header and one record.
bool SNDMEMI_init(void* heap, int size);
void* SNDMEMI_allocz(int size);
void SNDMEMI_free(void* block);
void SNDMEMI_restore();
// Percent of the heap ever in use.
int SNDMEM_gethighwater();
// The current heap's header, null when none.
const SNDMEMHEAP* SNDMEMI_header();

}  // namespace Snd
