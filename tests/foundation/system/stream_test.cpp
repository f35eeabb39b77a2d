#include "foundation/system/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filesys_fixture.h"
#include "foundation/system/printstr.h"

namespace {

using filetest::Bytes;

constexpr uint32_t kEnd = 0x444E4553;  // "SEND"
constexpr uint32_t kAudio = 0x6C484353;
constexpr uint32_t kVideo = 0x4B30564D;

void Put32(Bytes* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(uint8_t(v >> (8 * i)));
}
uint32_t Get32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// A chunk whose payload is its index repeated, so a chunk handed out can be checked
// whole.
void AddChunk(Bytes* s, uint32_t tag, uint32_t payload, uint8_t index) {
  Put32(s, tag);
  Put32(s, payload + 8);
  for (uint32_t i = 0; i < payload; ++i) s->push_back(uint8_t(index + i));
}
void AddEnd(Bytes* s) {
  Put32(s, kEnd);
  Put32(s, 8);
}

bool Whole(const void* chunk, uint32_t tag, uint32_t payload, uint8_t index) {
  const uint8_t* c = static_cast<const uint8_t*>(chunk);
  if (Get32(c) != tag || Get32(c + 4) != payload + 8) return false;
  for (uint32_t i = 0; i < payload; ++i)
    if (c[8 + i] != uint8_t(index + i)) return false;
  return true;
}

struct Streamer {
  explicit Streamer(int bytes, int taps = 1) : block(size_t(bytes) + 64) {
    tap = STREAM_create(4, 4, taps, block.data(), bytes);
  }
  ~Streamer() {
    if (tap) STREAM_destroy(tap);
  }
  std::vector<uint8_t> block;
  TAPSTRUCTtag* tap;
};

TEST(Stream, CreateChecksItsArguments) {
  std::vector<uint8_t> block(64 << 10);
  const int o = STREAM_overhead(4, 4, 2);
  EXPECT_EQ(STREAM_create(4, 4, 2, block.data(), o + 6143), nullptr);
  EXPECT_EQ(STREAM_create(1, 4, 2, block.data(), 32768), nullptr);
  EXPECT_EQ(STREAM_create(4, 17, 2, block.data(), 32768), nullptr);
  EXPECT_EQ(STREAM_create(4, 2, 3, block.data(), 32768), nullptr);
  TAPSTRUCTtag* t = STREAM_create(4, 4, 2, block.data(), o + 6144);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->number, 1);
  EXPECT_EQ(STREAM_taphandle(t, 2)->number, 2);
  EXPECT_EQ(STREAM_taphandle(t, 3), nullptr);
  EXPECT_GE(STREAM_buffersize(t), 6144 - 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(t->header->datastart) % 32, 0u);
  EXPECT_EQ(t->header->readsize, 2048);
  STREAM_destroy(t);
  // A destroyed streamer answers nothing.
  EXPECT_EQ(STREAM_get(t), nullptr);
  EXPECT_EQ(STREAM_queuemem(t, block.data(), 8, kEnd), 0);
  EXPECT_EQ(STREAM_gettable(t), 0);
}

TEST(Stream, ChunksComeOutInOrderAndTheSourceEndsAtItsEndTag) {
  Streamer s(32 << 10);
  Bytes src;
  AddChunk(&src, kAudio, 100, 1);
  AddChunk(&src, kAudio, 7, 2);
  AddChunk(&src, kAudio, 0, 3);
  AddEnd(&src);
  AddChunk(&src, kAudio, 50, 4);  // past the end tag: never handed out
  const int id = STREAM_queuemem(s.tap, src.data(), 0, kEnd);
  EXPECT_NE(id, 0);
  void* a = STREAM_get(s.tap);
  void* b = STREAM_get(s.tap);
  void* c = STREAM_get(s.tap);
  EXPECT_TRUE(Whole(a, kAudio, 100, 1));
  EXPECT_TRUE(Whole(b, kAudio, 7, 2));
  EXPECT_TRUE(Whole(c, kAudio, 0, 3));
  uint8_t* end = static_cast<uint8_t*>(STREAM_get(s.tap));
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(Get32(end), kEnd);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(end + Get32(end + 4)) % 32, 0u);  // padded
  EXPECT_EQ(STREAM_get(s.tap), nullptr);
  EXPECT_TRUE(STREAM_isendofstream(s.tap));
  for (void* p : {a, b, c, static_cast<void*>(end)}) STREAM_release(s.tap, p);
  EXPECT_EQ(s.tap->header->buffered, 0);
}

std::string gPrinted;
void CapturePrint(PRINTCHANNEL, const char* text) { gPrinted += text; }

// The two top tags mark wraps and released chunks inside the buffer, so a
// source chunk carrying one ends its source there instead of being taken for a
// marker (a wrap marker read as data sent the consumer round for ever).
TEST(Stream, ChunksWithTheBuffersOwnTagsEndTheSource) {
  PRINT_init();
  PRINTdevicelist[3] = {"test", CapturePrint, 0};
  PRINT_setdevicestate(3, 1);
  const struct {
    const char* why;
    uint32_t tag;
  } cases[] = {{"wrap marker tag", STREAM_TAG_WRAP}, {"released tag", STREAM_TAG_RELEASED}};
  for (const auto& c : cases) {
    Streamer s(32 << 10);
    Bytes src;
    AddChunk(&src, kAudio, 20, 1);
    AddChunk(&src, c.tag, 12, 2);
    AddChunk(&src, kAudio, 20, 3);
    AddEnd(&src);
    gPrinted.clear();
    ASSERT_NE(STREAM_queuemem(s.tap, src.data(), int(src.size()), kEnd), 0) << c.why;
    void* a = STREAM_get(s.tap);
    EXPECT_TRUE(Whole(a, kAudio, 20, 1)) << c.why;
    uint8_t* end = static_cast<uint8_t*>(STREAM_get(s.tap));
    ASSERT_NE(end, nullptr) << c.why;
    EXPECT_EQ(Get32(end), kEnd) << c.why;
    EXPECT_EQ(STREAM_get(s.tap), nullptr) << c.why;
    EXPECT_TRUE(STREAM_isendofstream(s.tap)) << c.why;
    EXPECT_NE(gPrinted.find("is not data"), std::string::npos) << c.why;
    STREAM_release(s.tap, a);
    STREAM_release(s.tap, end);
    // Neither tag can be a source's end tag.
    gPrinted.clear();
    EXPECT_EQ(STREAM_queuemem(s.tap, src.data(), int(src.size()), c.tag), 0) << c.why;
    EXPECT_NE(gPrinted.find("reserved"), std::string::npos) << c.why;
  }
  PRINTdevicelist[3] = {nullptr, nullptr, 0};
}

// A chunk that fits the buffer but not the room before the oldest chunk in
// use: once every chunk is released nothing could make more room, so it moves
// to the buffer's start instead of waiting for ever.
TEST(Stream, APartialChunkMovesOnceEverythingIsReleased) {
  Streamer s(32 << 10);
  const int room = STREAM_buffersize(s.tap);
  Bytes src;
  int small = 0;
  for (; small * 408 < room * 2 / 5; ++small) AddChunk(&src, kAudio, 400, uint8_t(small));
  const uint32_t big = uint32_t(room * 3 / 4);
  AddChunk(&src, kVideo, big, 7);
  AddEnd(&src);
  ASSERT_NE(STREAM_queuemem(s.tap, src.data(), int(src.size()), kEnd), 0);
  int taken = 0;
  bool sawBig = false;
  for (int round = 0; round < 100 && !STREAM_isendofstream(s.tap); ++round) {
    while (void* c = STREAM_get(s.tap)) {
      if (Get32(c) == kVideo) sawBig = Whole(c, kVideo, big, 7);
      STREAM_release(s.tap, c);
      ++taken;
    }
  }
  EXPECT_TRUE(sawBig);
  EXPECT_EQ(taken, small + 2);
  EXPECT_TRUE(STREAM_isendofstream(s.tap));
}

// Filters are 12 bytes: with an odd count the tap table still starts aligned.
TEST(Stream, OddFilterCountsKeepTheTapsAligned) {
  std::vector<uint8_t> block(32 << 10);
  TAPSTRUCTtag* t = STREAM_create(4, 3, 3, block.data(), int(block.size()));
  ASSERT_NE(t, nullptr);
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(reinterpret_cast<uintptr_t>(STREAM_taphandle(t, n)) % alignof(TAPSTRUCTtag), 0u);
  EXPECT_GT(t->header->datastart, reinterpret_cast<uint8_t*>(STREAM_taphandle(t, 3) + 1));
  STREAM_destroy(t);
}

TEST(Stream, FiltersRouteAndDiscard) {
  Streamer s(32 << 10, 2);
  STREAM_setfilter(s.tap, 1, 0xFFFFFFFF, kVideo, 2);
  STREAM_setfilter(s.tap, 2, 0xFFFFFFFF, kAudio, 1);
  STREAM_setfilter(s.tap, 3, 0xFFFFFFFF, kEnd, 1);
  STREAM_setfilter(s.tap, 4, 1, 1, 1);  // the last filter must catch all: ignored
  STREAM_setfilter(s.tap, 4, 0, 0, -1);
  Bytes src;
  AddChunk(&src, kVideo, 40, 1);
  AddChunk(&src, kAudio, 30, 2);
  AddChunk(&src, 0x12345678, 500, 3);  // of no interest
  AddChunk(&src, kVideo, 20, 4);
  AddEnd(&src);
  STREAM_queuemem(s.tap, src.data(), int(src.size()), kEnd);
  TAPSTRUCTtag* video = STREAM_taphandle(s.tap, 2);
  EXPECT_EQ(STREAM_gettable(video), 48 + 28);
  // The end tag at offset 622 is padded to the boundary at 640.
  EXPECT_EQ(STREAM_gettable(s.tap), 38 + 18);
  EXPECT_EQ(s.tap->header->buffered, 48 + 28 + 38 + 18);
  void* v1 = STREAM_get(video);
  void* v2 = STREAM_get(video);
  EXPECT_TRUE(Whole(v1, kVideo, 40, 1));
  EXPECT_TRUE(Whole(v2, kVideo, 20, 4));
  EXPECT_TRUE(Whole(STREAM_get(s.tap), kAudio, 30, 2));
  EXPECT_EQ(Get32(STREAM_get(s.tap)), kEnd);
  EXPECT_EQ(STREAM_get(s.tap), nullptr);
}

// Many chunks through a small buffer; chunks are taken in groups and released in
// reverse order, so the oldest goes last.
TEST(Stream, WrapsAndReleasesOutOfOrder) {
  Streamer s(STREAM_overhead(4, 4, 1) + 8192);
  ASSERT_NE(s.tap, nullptr);
  const int chunks = 120;
  Bytes src;
  for (int i = 0; i < chunks; ++i) AddChunk(&src, kAudio, uint32_t(200 + (i * 397) % 1300), uint8_t(i));
  AddEnd(&src);
  STREAM_queuemem(s.tap, src.data(), int(src.size()), kEnd);
  uint8_t* lowest = s.tap->header->dataend;
  int seen = 0, wraps = 0, heldBack = 0;
  const uint8_t* last = nullptr;
  while (seen < chunks) {
    std::vector<void*> group;
    for (int k = 0; k < 3 && seen + int(group.size()) < chunks; ++k) {
      void* c = STREAM_get(s.tap);
      if (!c) break;
      group.push_back(c);
    }
    ASSERT_FALSE(group.empty()) << "stalled after " << seen;
    for (void* c : group) {
      const int i = seen++;
      ASSERT_TRUE(Whole(c, kAudio, uint32_t(200 + (i * 397) % 1300), uint8_t(i))) << i;
      const uint8_t* p = static_cast<const uint8_t*>(c);
      ASSERT_GE(p, s.tap->header->datastart);
      ASSERT_LE(p + Get32(p + 4), s.tap->header->dataend);
      if (last && p < last) ++wraps;
      last = p;
      if (p < lowest) lowest = const_cast<uint8_t*>(p);
    }
    // Out of order: nothing is freed until the oldest of the group goes.
    if (group.size() > 1 && STREAM_state(s.tap) == STREAM_WAITING) {
      for (size_t k = group.size() - 1; k > 0; --k) STREAM_release(s.tap, group[k]);
      EXPECT_EQ(STREAM_state(s.tap), STREAM_WAITING);
      EXPECT_EQ(s.tap->header->releasepos, group[0]);
      STREAM_release(s.tap, group[0]);
      ++heldBack;
    } else {
      for (size_t k = group.size(); k-- > 0;) STREAM_release(s.tap, group[k]);
    }
  }
  EXPECT_GE(wraps, 5);
  EXPECT_GE(heldBack, 5);
  void* end = STREAM_get(s.tap);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(Get32(end), kEnd);
  STREAM_release(s.tap, end);
  EXPECT_TRUE(STREAM_isendofstream(s.tap));
  EXPECT_EQ(s.tap->header->buffered, 0);
}

TEST(Stream, CancellingASourceDropsItsChunks) {
  Streamer s(32 << 10);
  Bytes one, two;
  AddChunk(&one, kAudio, 100, 1);
  AddChunk(&one, kAudio, 100, 2);
  AddEnd(&one);
  AddChunk(&two, kAudio, 60, 9);
  AddEnd(&two);
  const int a = STREAM_queuemem(s.tap, one.data(), 0, kEnd);
  const int b = STREAM_queuemem(s.tap, two.data(), 0, kEnd);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  void* first = STREAM_get(s.tap);
  EXPECT_TRUE(Whole(first, kAudio, 100, 1));
  STREAM_cancelrequest(s.tap, a);
  STREAM_cancelrequest(s.tap, a);  // twice is harmless
  EXPECT_TRUE(Whole(STREAM_get(s.tap), kAudio, 60, 9));  // the rest of the first is gone
  EXPECT_EQ(Get32(STREAM_get(s.tap)), kEnd);
  EXPECT_EQ(STREAM_get(s.tap), nullptr);
  STREAM_release(s.tap, first);
  STREAM_cancelrequest(s.tap, 12345);
}

TEST(Stream, KillEmptiesEverything) {
  Streamer s(STREAM_overhead(4, 4, 1) + 8192);
  Bytes src;
  for (int i = 0; i < 40; ++i) AddChunk(&src, kAudio, 700, uint8_t(i));
  AddEnd(&src);
  STREAM_queuemem(s.tap, src.data(), int(src.size()), kEnd);
  EXPECT_EQ(STREAM_state(s.tap), STREAM_WAITING);
  EXPECT_NE(STREAM_get(s.tap), nullptr);
  STREAM_kill(s.tap);
  EXPECT_EQ(STREAM_state(s.tap), STREAM_IDLE);
  EXPECT_EQ(STREAM_gettable(s.tap), 0);
  EXPECT_EQ(STREAM_get(s.tap), nullptr);
  EXPECT_TRUE(STREAM_isendofstream(s.tap));
  // And it streams again.
  Bytes again;
  AddChunk(&again, kAudio, 10, 5);
  AddEnd(&again);
  STREAM_queuemem(s.tap, again.data(), 0, kEnd);
  void* c = STREAM_get(s.tap);
  EXPECT_TRUE(Whole(c, kAudio, 10, 5));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 32, 0u);
}

class StreamFile : public filetest::FileSysTest {};

TEST_F(StreamFile, FileSourcesFollowEachOtherOnAlignedChunks) {
  Bytes file;
  AddChunk(&file, kAudio, 1000, 1);
  AddChunk(&file, kAudio, 5000, 2);
  AddChunk(&file, kAudio, 33, 3);
  AddEnd(&file);
  AddChunk(&file, kAudio, 77, 4);  // the file goes on past the end tag
  const size_t second = file.size();
  AddChunk(&file, kVideo, 300, 5);
  AddEnd(&file);
  WriteDisc("movie.str", file);
  Streamer s(64 << 10);
  ASSERT_NE(STREAM_queuefile(s.tap, "movie.str", 0, kEnd), 0);
  ASSERT_NE(STREAM_queuefile(s.tap, "movie.str", int(second), kEnd), 0);
  std::vector<uint8_t*> got;
  // Between the two sources the streamer can look idle for a moment while the
  // read thread opens the second; only a stream that stays idle has ended.
  int idleLooks = 0;
  while (got.size() < 6) {
    if (void* c = STREAM_get(s.tap)) {
      got.push_back(static_cast<uint8_t*>(c));
      idleLooks = 0;
      continue;
    }
    idleLooks = STREAM_state(s.tap) == STREAM_IDLE ? idleLooks + 1 : 0;
    ASSERT_LT(idleLooks, 100000) << "ended after " << got.size();
    OSYieldThread();
  }
  EXPECT_TRUE(Whole(got[0], kAudio, 1000, 1));
  EXPECT_TRUE(Whole(got[1], kAudio, 5000, 2));
  EXPECT_TRUE(Whole(got[2], kAudio, 33, 3));
  EXPECT_EQ(Get32(got[3]), kEnd);
  EXPECT_TRUE(Whole(got[4], kVideo, 300, 5));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(got[4]) % 32, 0u);
  EXPECT_EQ(Get32(got[5]), kEnd);
  for (uint8_t* c : got) STREAM_release(s.tap, c);
  while (!STREAM_isendofstream(s.tap)) OSYieldThread();
  EXPECT_EQ(STREAM_get(s.tap), nullptr);
}

TEST_F(StreamFile, AFileThatCannotBeOpenedEndsItsSource) {
  Bytes file;
  AddChunk(&file, kAudio, 10, 7);
  AddEnd(&file);
  WriteDisc("ok.str", file);
  Streamer s(32 << 10);
  STREAM_queuefile(s.tap, "missing.str", 0, kEnd);
  STREAM_queuefile(s.tap, "ok.str", 0, kEnd);
  void* c = nullptr;
  while (!(c = STREAM_get(s.tap))) {
    // The last read may end between the two calls; idle with nothing to take
    // would mean the missing file stopped the queue.
    if (STREAM_state(s.tap) == STREAM_IDLE) {
      c = STREAM_get(s.tap);
      break;
    }
    OSYieldThread();
  }
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(Whole(c, kAudio, 10, 7));
  STREAM_release(s.tap, c);
}

}  // namespace
