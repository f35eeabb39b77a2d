// RefPack decompression: a byte-oriented LZ77 scheme used by archive entries and
// whole files.
//
// A stream is a header (type byte, 0xFB, an optional packed size, the unpacked
// size, all big-endian) followed by commands that copy literal bytes from the input
// and then runs of earlier output. Loaders ask unpacksizez how large data unpacks,
// allocate that much and call unpack.
//
// File data is outside input, so every function here is told how many bytes it may
// read and write: a truncated stream, a command that would write
// past the output or copy from before its start fails without touching memory
// outside the two buffers.
#pragma once

// Decodes the RefPack stream at in (inSize bytes) into out (outSize bytes).
// Returns the unpacked size from the header and, when consumed is given, stores
// the input bytes used. The type byte is not checked: its bit 0x80 picks 4-byte
// sizes and bit 0x01 a leading packed size, whatever the other bits. Returns -1
// (consumed 0) when in is null, byte 1 is not 0xFB, the stream is cut short, a copy reaches before the
// start of the output, or the output would not be exactly the header's size or
// would not fit outSize. After a failure the contents of out are unspecified.
int REF_decode(void* out, int outSize, const void* in, int inSize, int* consumed);

// When byte 1 is 0xFB and the type (ignoring bit 0x01) is 0x10 or 0x90, decodes
// as REF_decode and returns the unpacked size; returns 0 for anything else and
// when decoding fails, in which case the caller must not use out. Data that is not
// RefPack is left untouched in out.
int unpackz(const void* in, int inSize, void* out, int outSize);
int unpack(const void* in, int inSize, void* out, int outSize);

// How large the data unpacks: for the RefPack types the unpacked size; for the
// other types of the same header family (0x18, 0x1A, 0x1E, 0x30, 0x32, 0x34, 0x46
// with 3-byte sizes, 0x98, 0x9A, 0x9E, 0xB0, 0xB2, 0xB4, 0xC6 with 4-byte sizes,
// each also with bit 0x01 set) the number at offset 2; 0 for everything else,
// including a header longer than inSize.
int unpacksizez(const void* in, int inSize);
