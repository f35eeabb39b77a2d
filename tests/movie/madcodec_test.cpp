// The MAD codec behind the decoder front: header, frame pool, reference
// keeping, dropping when behind, the end of the stream and refused streams.
#include "movie/vidp_mad_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movie_fixture.h"
#include "tools/movie/moviewriter.h"

namespace {

using movietest::ChunkFeed;

// A 16x16 frame chunk that decodes to Y = 128 + dc everywhere: key frames are
// intra; predicted frames code their macroblock as intra (mode 00).
void AddFrame(madtool::MovieWriter* w, const char* tag, int dc, int width = 16, int height = 16,
              uint32_t duration = 2184500) {
  madtool::BitWriter b;
  for (int mb = 0; mb < (width / 16) * (height / 16); ++mb) {
    if (std::string(tag) != "MADk") b.Put(0b00, 2);
    for (int k = 0; k < 6; ++k) madtool::PutCoefficients(&b, dc, {});
  }
  w->AddMad(tag, duration, width, height, 1, b.Finish());
}

class MadCodec : public ::testing::Test {
 protected:
  void SetUp() override { movietest::UseHostMemory(); }
  void Start(const std::vector<std::pair<const char*, int>>& frames) {
    madtool::MovieWriter w;
    for (const auto& [tag, dc] : frames) AddFrame(&w, tag, dc);
    w.AddEnd();
    feed.bytes = w.Bytes();
    data = feed.Data(1);
    decoder = new VIDP::DECODER(&data);
  }
  void TearDown() override { delete decoder; }
  // The DC of the frame the request returns (-1000 for none); the caller's
  // reference is handed back at once.
  int Request(unsigned n) {
    VIDP::FRAME* f = decoder->GetFrame(n);
    if (f == nullptr) return -1000;
    const int dc = int(static_cast<VIDP::MAD_FRAME*>(f)->Y()[0]) - 128;
    decoder->ReleaseFrame(f);
    return dc;
  }
  ChunkFeed feed;
  VIDP::CODEC_IDATA data;
  VIDP::DECODER* decoder = nullptr;
};

TEST_F(MadCodec, TheFirstChunkGivesSizeAndRate) {
  Start({{"MADk", 0}});
  VIDP::FRAME* f = decoder->GetFrame(0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, 1);
  EXPECT_EQ(f->GetWidth(), 16);
  EXPECT_EQ(f->GetHeight(), 16);
  // 1000 / (2184500 / 65535) = 30.0003
  EXPECT_NEAR(decoder->GetFrameRate(), 30.0f, 0.001f);
  const auto* m = static_cast<VIDP::MAD_FRAME*>(f);
  EXPECT_EQ(m->Y()[255], 128);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(m->Y()) % 64, 0u);
  EXPECT_EQ(m->U(), m->Y() + 256);
  EXPECT_EQ(m->V(), m->U() + 64);
  decoder->ReleaseFrame(f);
}

TEST_F(MadCodec, FramesAreDroppedByHowFarBehindTheRequestIs) {
  struct Case {
    const char* name;
    std::vector<unsigned> requests;
    std::vector<int> decoded;  // the DC (chunk index) of each request's frame
  } cases[] = {
      // More than two behind: on to the next key frame, nothing decoded between.
      {"jump to key", {0, 5, 8}, {0, 5, 6}},
      // One or two behind: only "MADe" chunks are dropped, at most that many.
      {"a MADm stops the dropping", {0, 4}, {0, 1}},
      {"two MADe dropped", {0, 4, 5}, {0, 1, 4}},
      {"in time", {0, 1, 2, 3}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    delete decoder;
    feed = ChunkFeed();
    Start({{"MADk", 0}, {"MADm", 1}, {"MADe", 2}, {"MADe", 3}, {"MADm", 4}, {"MADk", 5}, {"MADm", 6}});
    std::vector<int> got;
    for (unsigned n : c.requests) got.push_back(Request(n));
    EXPECT_EQ(got, c.decoded) << c.name;
  }
}

TEST_F(MadCodec, TheEndOfTheStreamReleasesTheReference) {
  Start({{"MADk", 0}, {"MADm", 1}});
  EXPECT_EQ(Request(0), 0);
  EXPECT_EQ(Request(1), 1);
  EXPECT_EQ(Request(2), -1000);
  EXPECT_EQ(Request(3), -1000);
  EXPECT_EQ(feed.taken, feed.released) << "every chunk handed back";
}

TEST_F(MadCodec, RefusedStreamsGiveNoPictures) {
  struct Case {
    const char* name;
    int width, height;
    uint32_t duration;
  } cases[] = {
      {"width not a multiple of 16", 24, 16, 2184500},
      {"height zero", 16, 0, 2184500},
      {"larger than any screen", 4096, 16, 2184500},
      {"no duration", 16, 16, 0},
  };
  for (const Case& c : cases) {
    delete decoder;
    feed = ChunkFeed();
    madtool::MovieWriter w;
    w.AddMad("MADk", c.duration, c.width, c.height, 1, std::vector<uint8_t>(64, 0));
    AddFrame(&w, "MADk", 0);
    w.AddEnd();
    feed.bytes = w.Bytes();
    data = feed.Data(1);
    decoder = new VIDP::DECODER(&data);
    EXPECT_EQ(decoder->GetFrame(0), nullptr) << c.name;
    EXPECT_EQ(decoder->GetFrame(1), nullptr) << c.name;
  }
}

TEST_F(MadCodec, AStreamThatRunsThePoolDryEndsThere) {
  // Two pictures in the pool, both still held when the inter frame comes.
  Start({{"MADk", 0}, {"MADk", 1}, {"MADe", 2}, {"MADk", 3}});
  VIDP::FRAME* first = decoder->GetFrame(0);
  VIDP::FRAME* second = decoder->GetFrame(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(decoder->GetFrame(2), nullptr);
  decoder->ReleaseFrame(first);
  decoder->ReleaseFrame(second);
  EXPECT_EQ(decoder->GetFrame(3), nullptr) << "the stream ended at the frame it could not hold";
  EXPECT_EQ(feed.taken, feed.released);
}

TEST_F(MadCodec, ACorruptPictureStillComesBackAndPlayGoesOn) {
  madtool::MovieWriter w;
  AddFrame(&w, "MADk", 4);
  w.AddMad("MADm", 2184500, 16, 16, 1, {0xFF});  // mode 1, then a vector past the end
  AddFrame(&w, "MADk", 9);
  w.AddEnd();
  feed.bytes = w.Bytes();
  data = feed.Data(1);
  decoder = new VIDP::DECODER(&data);
  EXPECT_EQ(Request(0), 4);
  EXPECT_NE(Request(1), -1000);
  EXPECT_EQ(Request(2), 9);
}

}  // namespace
