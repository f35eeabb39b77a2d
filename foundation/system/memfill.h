// Memory clear, copy and fill of the system layer.
#pragma once

// MEM_fill with 0.
void MEM_clear(void* p, int n);
// Forward copy; the ranges must not overlap.
void MEM_copy(void* dst, const void* src, int n);
// Fills n bytes with a 32-bit word, which lands in memory in the console's
// (big-endian) byte order wherever the destination is 4-byte aligned; the head
// stores that align an odd destination repeat only the word's low bytes.
void MEM_fill(void* p, unsigned int value, int n);
// True when p is not null.
bool MEMSYS_validaddress(const void* p, int n, int flags);
