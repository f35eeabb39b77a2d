// The chunk streamer: reads streams of tagged chunks from files or memory into one
// circular buffer and hands each chunk, in order, to the tap it is routed to.
//
// A chunk is an 8-byte header (tag, size; little-endian; the size counts the
// header) and its data. Sources are queued and read one after the other; a small
// filter table routes each chunk to a tap or discards it; consumers take whole
// chunks from their tap and release them when done, and the space is reused in
// order. Reading runs in the background through the file system, at a priority
// that rises when the buffer runs low. Consumers get pointers into the buffer,
// never copies.
#pragma once

#include <cstdint>

#include "foundation/system/mutex.h"

struct HANDLE_def;
struct STREAMHEADERtag;

// A tap: its address is the handle of the whole streamer.
struct TAPSTRUCTtag {
  STREAMHEADERtag* header;
  int number;   // from 1
  int waiting;  // bytes of chunks waiting for it
  uint8_t* first;
};

struct STREAMFILTER {
  uint32_t mask;
  uint32_t value;
  int tap;  // 1.. or -1 / -2 to discard
};

// A source.
struct STREAMREQUEST {
  int id;
  int state;  // 0 free, 1 queued, 2 reading, 3 read to its end, 4 cancelled
  STREAMREQUEST* older;
  STREAMREQUEST* newer;
  int kind;  // 0 file, 1 memory
  char name[255];
  const uint8_t* memory;
  int start;  // file: start offset; memory: length
  uint32_t endtag;
  uint8_t* datastart;
};

enum : int { STREAM_IDLE = 0, STREAM_READING = 1, STREAM_WAITING = 2 };

constexpr uint32_t STREAM_TAG_RELEASED = 0xFFFFFFFEu;
constexpr uint32_t STREAM_TAG_WRAP = 0xFFFFFFFFu;

struct STREAMHEADERtag {
  uint32_t tag;  // "MRTS" while the streamer lives
  MUTEX mutex;
  STREAMREQUEST* requests;
  int numrequests;
  STREAMFILTER* filters;
  int numfilters;
  TAPSTRUCTtag* taps;
  int numtaps;
  uint8_t* datastart;
  uint8_t* wrapbase;
  uint8_t* dataend;
  int state;
  int normalpriority;
  int greedypriority;
  int greedylevel;
  int greedy;
  int buffered;
  uint8_t* releasepos;  // the oldest chunk still in use
  uint8_t* fillpos;     // the end of the chunks parsed
  uint8_t* writepos;    // the end of the data read
  STREAMREQUEST* oldest;
  STREAMREQUEST* current;
  STREAMREQUEST* newest;
  STREAMREQUEST* freelist;
  char filename[256];
  HANDLE_def* file;
  int position;  // in the source
  int op;        // the file operation in flight
  int asked;     // bytes asked of the read in flight
  int readsize;
  // Kept beside the record's own fields.
  int idcounter;
  bool opening;      // a close and open of the next file is under way
  uint8_t* lastchunk;  // the chunk parsed last, for padding on a kill
};

// The memory the tables take before the data buffer (alignment included).
int STREAM_overhead(int requests, int filters, int taps);
// Lays the streamer out in block; tap 1, or null when the block leaves less than
// 6144 bytes of buffer or the counts are out of range (requests 2-256, filters
// 1-16, taps 1 to filters).
TAPSTRUCTtag* STREAM_create(int requests, int filters, int taps, void* block, int size);
void STREAM_setfilter(TAPSTRUCTtag* tap, int n, unsigned mask, unsigned value, int tapnumber);
TAPSTRUCTtag* STREAM_taphandle(TAPSTRUCTtag* tap, int n);
void STREAM_setpriority(TAPSTRUCTtag* tap, int normal, int greedy);
void STREAM_setgreedylevel(TAPSTRUCTtag* tap, int bytes);
void STREAM_setgreedystate(TAPSTRUCTtag* tap, int on);
// Request ids, 0 when no request is free. A memory length of 0 is measured up to
// and including the end tag.
int STREAM_queuefile(TAPSTRUCTtag* tap, const char* name, int startoffset, unsigned endtag);
int STREAM_queuemem(TAPSTRUCTtag* tap, const void* chunks, int length, unsigned endtag);
// The next whole chunk of the tap (header first), or null.
void* STREAM_get(TAPSTRUCTtag* tap);
void STREAM_release(TAPSTRUCTtag* tap, void* chunk);
void STREAM_cancelrequest(TAPSTRUCTtag* tap, int id);
void STREAM_kill(TAPSTRUCTtag* tap);
void STREAM_destroy(TAPSTRUCTtag* tap);
int STREAM_gettable(TAPSTRUCTtag* tap);
int STREAM_state(TAPSTRUCTtag* tap);
bool STREAM_isendofstream(TAPSTRUCTtag* tap);
int STREAM_buffersize(TAPSTRUCTtag* tap);
