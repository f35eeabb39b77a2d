// The system layer's two checksums.
#pragma once

#include <cstdint>

// Reflected CRC-16 (polynomial 0xA001 table), register starting at initial, no
// final XOR.
uint16_t MEM_crc16(const void* p, int n, uint16_t initial);
// CRC-32 (0x04C11DB7, most significant bit first) in its direct form: the first
// four bytes load the register. 0 for fewer than four bytes. The save files are
// checked with it, so its exact form is part of their format.
uint32_t MEM_crc32(const void* p, int n);
