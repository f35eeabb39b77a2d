// The VP6 glue over chunk streams built by hand. No VP6 encoder exists here,
// so the payloads are not pictures: libavcodec refuses each, and what is
// checked is the glue: the header, the frame pool, the dropping policy and a
// failed decode keeping the frame's previous picture (none yet).
#include "movie/vidp_vp6_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movie_fixture.h"
#include "tools/movie/moviewriter.h"

namespace {

// Feeds VP6 chunks, choosing the codec at the first head, as the player does.
struct Vp6Feed {
  std::vector<uint8_t> bytes;
  size_t next = 0;
  VIDP::CHUNK slots[2];
  int slot = 0;
  std::vector<std::string> taken;
  static void Get(VIDP::DECODER* d, VIDP::STREAMER* s, VIDP::CHUNK** out) {
    auto* f = reinterpret_cast<Vp6Feed*>(s);
    *out = nullptr;
    while (f->next + 8 <= f->bytes.size()) {
      uint8_t* c = f->bytes.data() + f->next;
      const uint32_t size = VIDP::ReadLE32(c + 4);
      if (size < 8 || VIDP::ReadTag(c) == 0) return;
      f->next += size;
      const uint32_t tag = VIDP::ReadTag(c);
      const bool head = size >= 12 && VIDP::VP6_CODEC_is_head_chunk_for_codec(tag, VIDP::ReadTag(c + 8));
      if (!head && !VIDP::VP6_CODEC_is_chunk_for_codec(tag)) continue;
      VIDP::CHUNK* k = &f->slots[f->slot ^= 1];
      *k = {c, c, size};
      f->taken.push_back(std::string(reinterpret_cast<const char*>(c), 4) + std::to_string(c[8]));
      *out = k;
      if (!d->HasCodec() && head) d->ChooseCodec(VIDP::VP6_CODEC_create(), k);
      return;
    }
  }
  static void Release(VIDP::DECODER*, VIDP::STREAMER*, VIDP::CHUNK*) {}
};

class Vp6Codec : public ::testing::Test {
 protected:
  void SetUp() override { movietest::UseHostMemory(); }
  void TearDown() override { delete decoder; }
  // A head, then frames: 'K' a key frame, 'F' an inter frame, each numbered in
  // its first payload byte.
  void Start(const std::string& frames) {
    madtool::MovieWriter w;
    w.AddVp6Header(320, 240, 30000, 1001, "mpeg");  // not VP6: skipped
    w.AddVp6Header(320, 240, 30000, 1001);
    for (size_t i = 0; i < frames.size(); ++i)
      w.AddChunk(frames[i] == 'K' ? "MV0K" : "MV0F", std::vector<uint8_t>(16, uint8_t(i)));
    w.AddEnd();
    feed.bytes = w.Bytes();
    data.streamer = reinterpret_cast<VIDP::STREAMER*>(&feed);
    data.getChunk = &Vp6Feed::Get;
    data.releaseChunk = &Vp6Feed::Release;
    data.spareFrames = 1;
    decoder = new VIDP::DECODER(&data);
  }
  Vp6Feed feed;
  VIDP::CODEC_IDATA data;
  VIDP::DECODER* decoder = nullptr;
};

TEST_F(Vp6Codec, TheHeadGivesSizeAndRateAndAFailedDecodeKeepsNoPicture) {
  Start("KFF");
  VIDP::FRAME* f = decoder->GetFrame(0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, 3);
  EXPECT_EQ(f->GetWidth(), 320);
  EXPECT_EQ(f->GetHeight(), 240);
  EXPECT_NEAR(decoder->GetFrameRate(), 29.97f, 0.001f);
  EXPECT_EQ(static_cast<VIDP::VP6_FRAME*>(f)->Planes(), nullptr) << "the payload is no picture";
  EXPECT_EQ(decoder->GetCurrentFrameNumber(), 2u) << "the head and the first frame";
  decoder->ReleaseFrame(f);
}

TEST_F(Vp6Codec, FallingBehindDropsOneDecodedFrameAndFarBehindJumpsToAKeyFrame) {
  Start("KFFFFFFFFFFFFFFFFFFFFFFFKFF");
  VIDP::FRAME* f = decoder->GetFrame(0);
  decoder->ReleaseFrame(f);
  // Two behind: one frame decoded unseen, the next shown.
  f = decoder->GetFrame(5);
  decoder->ReleaseFrame(f);
  EXPECT_EQ(decoder->GetCurrentFrameNumber(), 4u);
  EXPECT_EQ(VIDP_global_VP6_skipK, 0);
  // More than 16 behind: on to the next key frame (chunk 24), one skip counted.
  f = decoder->GetFrame(40);
  ASSERT_NE(f, nullptr);
  decoder->ReleaseFrame(f);
  EXPECT_EQ(VIDP_global_VP6_skipK, 1);
  EXPECT_EQ(VIDP_global_VP6_skipK_frameNo, 5);
  EXPECT_EQ(feed.taken.back(), "MV0K24");
  // A jump that runs into the end of the stream gives nothing.
  EXPECT_EQ(decoder->GetFrame(100), nullptr);
}

TEST_F(Vp6Codec, AStreamThatRunsThePoolDryEndsThere) {
  // Two pictures in the pool (one spare), both still held when the third frame comes.
  Start("KFFK");
  VIDP::FRAME* first = decoder->GetFrame(0);
  VIDP::FRAME* second = decoder->GetFrame(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(decoder->GetFrame(2), nullptr);
  decoder->ReleaseFrame(first);
  decoder->ReleaseFrame(second);
  EXPECT_EQ(decoder->GetFrame(3), nullptr) << "the stream ended at the frame it could not hold";
}

}  // namespace
