// The fonts built into the program, generated at build time from freely
// licensed outline fonts. Each is a complete font file, 32-byte aligned and
// writable (fonts are used in place and their header fields are set by callers).
#pragma once

#include <cstdint>

// The system layer's standard font: codes 0x20 to 0x8E, 8 x 10 cells on a
// 96 x 120 page of 4-bit palette indices.
extern unsigned char FONTstandfile[];
extern const uint32_t FONTstandfileSize;
// The game's loading-text font: Latin-1 and the kana of the loading texts on a
// 256 x 256 page of 8-bit palette indices.
extern unsigned char gEmbeddedFontData[];
extern const uint32_t gEmbeddedFontDataSize;
// The disc error window's font: Latin-1 and the kana and kanji of the disc texts.
extern unsigned char FONTwinfile[];
extern const uint32_t FONTwinfileSize;
