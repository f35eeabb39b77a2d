// Loading a sample bank file in the background: one load at a time, driven by
// the engine's service and by every SNDBANK_asyncdone. The file is opened, the
// first chunk read for the bank's header sizes, the caller's placement callback
// says where the kept part (the sum of the two header sizes) is to live, the
// rest arrives through up to four reads in flight, copied in file order; the
// checked image then fills the slot reserved at the start. Any failed file
// operation ends the load with -19, so a caller polling SNDBANK_asyncdone never
// waits for ever.
#pragma once

namespace Snd {

constexpr int kErrFile = -19;
constexpr int kErrRefused = -6;
constexpr int kAsyncWorkOverhead = 436;
constexpr int kAsyncMaxChunk = 0x6000;

// Where the bank of `size` bytes is to live; `header` holds the first chunk.
// Null fails the load with -6.
using SndBankPlaceFn = void* (*)(int size, const void* header, void* state);

// The reserved slot, or -6 (a load already running, or a work area too small
// for four 64-byte buffers), -9 (no free slot), -19 (the file cannot be opened).
int SNDBANK_asyncload(const char* file, int offset, void* work, int workSize, SndBankPlaceFn place);
// 0 while loading, 1 when the bank is in its slot (or no load ran), else the
// load's error.
int SNDBANK_asyncdone();
// Waits for the reads in flight, closes the file, unhooks the service and
// frees the slot; nothing when no load runs.
void SNDBANKI_abortload();
// The chunk size a work area gives: (size - 436) / 4, at most 0x6000, a
// multiple of 64.
int SNDBANKI_asyncchunk(int workSize);

}  // namespace Snd
