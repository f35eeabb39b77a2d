// BIG archives: a header with a directory of named entries, then the entries' data.
//
// Three header kinds: 1 (u16 0xC0FB, 24-bit fields), 2 ("BIGF", 32-bit fields) and
// 3 ("BIG" and a digit giving the width of the offset field). Every number is
// big-endian; entry names are zero-terminated and compared without regard to the
// case of ASCII letters. An optional 8-byte trailer (a letter, three digits and a
// 32-bit value) may close the header.
//
// Every function works on the archive's first bytes in memory, of which available
// bytes are present (the whole header, or the whole archive when it is held in
// memory), and never reads past them; a directory that runs past them or past its
// own header simply ends there. None of them allocates.
#pragma once

// 1, 2 or 3, or 0 when the first bytes are no archive header (or fewer bytes than
// the fixed part of the header are present).
int BIG_typeofheader(const void* archive, int available);
// The header size in bytes (directory included), 0 for no archive or a size too
// small to hold the fixed part.
int BIG_sizeofheader(const void* archive, int available);
// The number of entries the header declares.
int BIG_count(const void* archive, int available);
// 8 and the trailer's three-digit number and 32-bit value when the header ends in
// a trailer, else 0.
int BIG_debuginfo(const void* archive, int available, int* number, unsigned* value);

// With a name: the first entry whose name equals it (ASCII case ignored); without:
// entry number index. Returns the entry's name inside the directory and stores its
// data offset (from the archive's start) and size, or returns null and stores 0 and
// 0. The offset and size are the directory's; callers that read the data check them
// against what they hold (BIG_entryfits).
const char* BIG_locateentryz(const void* archive, int available, const char* name, int index,
                             int* offset, int* size);
const char* BIG_locateentry(const void* archive, int available, const char* name, int index,
                            int* offset, int* size);

// The entry's offset, 0 when not found or when name is null.
int BIG_locateoffsetz(const void* archive, int available, const char* name);
int BIG_locateoffset(const void* archive, int available, const char* name);

// The entry's data inside an archive held whole in memory (available bytes), null
// when not found or when the entry's data does not lie inside those bytes.
const void* BIG_locatez(const void* archive, int available, const char* name);
const void* BIG_locate(const void* archive, int available, const char* name);

// Copies the name of entry index into out (outSize bytes, always terminated) and
// returns out; an index past the end leaves out empty and returns null.
char* BIG_name(const void* archive, int available, int index, char* out, int outSize);

// True when an entry of size bytes at offset lies inside an archive of total bytes.
inline bool BIG_entryfits(int offset, int size, int total) {
  return offset >= 0 && size >= 0 && offset <= total && size <= total - offset;
}
