// 30 pictures of 640x480 (a drifting gradient with moving boxes) coded twice in
// the same run: as a MAD movie by our encoder (a key frame every 15 pictures,
// predicted frames between) and as MPEG-1 video by libavcodec's encoder (the
// same group length, no bidirectional frames). Each pass decodes all 30: MAD
// decode plus the colour conversion into the display's texture, against
// libavcodec's MPEG-1 decode alone. The ratio printed is our frame rate over
// libavcodec's (the goal is at least 0.5).
//
//   brisko_movie_bench [--passes N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "movie/bigyuvswizzler.h"
#include "movie/maddec.h"
#include "tools/movie/moviewriter.h"

namespace {

// Builds the test pictures in memory, encodes them with both codecs before any timing, then
// decodes both streams in every pass and compares median times. The MAD side alternates between
// two plane buffers, one being written while the other holds the previous picture as reference.
// The libavcodec side opens a new decoder for each pass and counts the frames it returns. Both
// encoders take the picture size, group length and quantiser from these constants.
constexpr int kW = 640, kH = 480, kFrames = 30, kGop = 15, kQuant = 4;
using Clock = std::chrono::steady_clock;

// Makes picture i from its index alone, so both encoders get identical input. The brightest
// gradient value is 32 + 174 + 47 = 253, at the bottom right of picture 29, so the cast to eight
// bits never wraps.
madtool::Picture Content(int i) {
  madtool::Picture p(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) p.y[size_t(y * kW + x)] = uint8_t(32 + ((x + 2 * i) * 160 / kW) + (y * 48 / kH));
  for (int y = 0; y < kH / 2; ++y)
    for (int x = 0; x < kW / 2; ++x) {
      p.u[size_t(y * kW / 2 + x)] = uint8_t(96 + x * 64 / (kW / 2));
      p.v[size_t(y * kW / 2 + x)] = uint8_t(160 - y * 64 / (kH / 2));
    }
  for (int b = 0; b < 6; ++b) {
    // The remainders keep a 64 by 48 box inside the picture: bx is at most 575, so the last column
    // is 638, and by is at most 415, so the last row is 462. Box b moves b + 1 pixels across and 2
    // down per picture, until it wraps.
    const int bx = (60 + b * 90 + i * (b + 1)) % (kW - 64), by = (40 + b * 70 + i * 2) % (kH - 64);
    for (int y = by; y < by + 48; ++y)
      for (int x = bx; x < bx + 64; ++x) p.y[size_t(y * kW + x)] = uint8_t(200 - b * 25 + ((x ^ y) & 7));
  }
  return p;
}

struct MadStream {
  std::vector<std::vector<uint8_t>> chunks;  // bit streams
  std::vector<bool> predicted;
};

// Needs at least one value. For an even count it takes the upper of the middle two: index 2 of 4.
// The vector is a copy, so sorting leaves the caller's order alone.
double MedianMs(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int passes = 9;
  // A last argument of --passes with no value is ignored. Text that isn't a number reads as 0 and
  // is raised to 1, so the medians always have a value.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--passes") == 0) passes = std::max(1, std::atoi(argv[i + 1]));
  av_log_set_level(AV_LOG_QUIET);
  std::vector<madtool::Picture> pictures;
  for (int i = 0; i < kFrames; ++i) pictures.push_back(Content(i));

  // MAD, predicting from what the decoder will hold.
  MadStream mad;
  madtool::EncodeOptions options;
  options.quantiser = kQuant;
  madtool::Picture ref;
  size_t madBytes = 0;
  for (int i = 0; i < kFrames; ++i) {
    const bool key = i % kGop == 0;
    mad.chunks.push_back(key ? madtool::EncodeKey(pictures[size_t(i)], options)
                             : madtool::EncodePredicted(pictures[size_t(i)], ref, options));
    mad.predicted.push_back(!key);
    madtool::Picture out(kW, kH);
    // The reference for the next picture is this decoded result, not the source picture. Coding
    // loses detail, and predicting from the source would let the error grow from frame to frame
    // until the next key frame.
    madtool::Decode(mad.chunks.back(), !key, kQuant, key ? nullptr : &ref, &out);
    ref = out;
    madBytes += mad.chunks.back().size();
  }

  // MPEG-1 of the same pictures.
  const AVCodec* enc = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  const AVCodec* dec = avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO);
  if (enc == nullptr || dec == nullptr) {
    std::fprintf(stderr, "libavcodec has no MPEG-1 video codec\n");
    return 1;
  }
  AVCodecContext* ec = avcodec_alloc_context3(enc);
  ec->width = kW;
  ec->height = kH;
  ec->time_base = {1, 30};
  ec->framerate = {30, 1};
  ec->pix_fmt = AV_PIX_FMT_YUV420P;
  ec->gop_size = kGop;
  ec->max_b_frames = 0;
  ec->flags |= AV_CODEC_FLAG_QSCALE;
  // With the QSCALE flag the encoder holds a fixed quantiser, given in lambda units: FF_QP2LAMBDA
  // is 118, so 4 becomes 472.
  ec->global_quality = FF_QP2LAMBDA * kQuant;
  if (avcodec_open2(ec, enc, nullptr) < 0) {
    std::fprintf(stderr, "cannot open the MPEG-1 encoder\n");
    return 1;
  }
  std::vector<std::vector<uint8_t>> mpeg;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = kW;
  frame->height = kH;
  av_frame_get_buffer(frame, 32);
  // Takes out the packets that are ready and stops when the encoder wants more input or has ended.
  // The bytes are copied because the unref gives up the packet's buffer.
  auto drain = [&]() {
    while (avcodec_receive_packet(ec, packet) == 0) {
      mpeg.emplace_back(packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
  };
  for (int i = 0; i < kFrames; ++i) {
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame
    // its own buffer before it is overwritten.
    av_frame_make_writable(frame);
    const madtool::Picture& p = pictures[size_t(i)];
    // Copied row by row because linesize can be wider than the picture.
    for (int y = 0; y < kH; ++y) std::memcpy(frame->data[0] + y * frame->linesize[0], &p.y[size_t(y * kW)], kW);
    for (int y = 0; y < kH / 2; ++y) {
      std::memcpy(frame->data[1] + y * frame->linesize[1], &p.u[size_t(y * kW / 2)], kW / 2);
      std::memcpy(frame->data[2] + y * frame->linesize[2], &p.v[size_t(y * kW / 2)], kW / 2);
    }
    frame->pts = i;
    avcodec_send_frame(ec, frame);
    drain();
  }
  // A null frame marks the end of input, so the last drain also gets packets the encoder was
  // holding back.
  avcodec_send_frame(ec, nullptr);
  drain();
  avcodec_free_context(&ec);
  size_t mpegBytes = 0;
  for (const auto& m : mpeg) mpegBytes += m.size();

  tBigYUVSwizzler swizzler;
  tBigYUVSwizzler_Build(&swizzler);
  std::vector<uint8_t> planes[2];
  // One buffer holds the three planes in a row: Y from 0, U from 307200 and V from 384000, 460800
  // bytes in total.
  for (auto& p : planes) p.resize(size_t(kW * kH * 3 / 2));
  std::vector<uint8_t> texture(size_t(kW * kH * 4));
  std::vector<double> madMs, mpegMs, convertMs;
  int mpegDecoded = 0;
  for (int pass = 0; pass < passes; ++pass) {
    Clock::time_point a = Clock::now();
    int cur = 0;
    for (int i = 0; i < kFrames; ++i) {
      const uint8_t* r = planes[cur ^ 1].data();
      uint8_t* d = planes[cur].data();
      // The macroblock calls below get no bit stream of their own, so this must come first for
      // each picture. They then cover it row by row, 40 across and 30 down.
      MAD_initdecode(mad.chunks[size_t(i)].data(), int(mad.chunks[size_t(i)].size()), mad.predicted[size_t(i)], kQuant);
      for (int y = 0; y < kH; y += 16)
        for (int x = 0; x < kW; x += 16)
          MAD_decodemacroblock(r, r + kW * kH, r + kW * kH * 5 / 4, d, d + kW * kH, d + kW * kH * 5 / 4, kW, kH, x, y);
      tBigYUVSwizzler_Convert(&swizzler, d, kW, d + kW * kH, d + kW * kH * 5 / 4, kW / 2, kW, kH, texture.data());
      // Swaps the buffers, so the picture just decoded becomes the next one's reference. A new
      // pass can start over because picture 0 is a key frame.
      cur ^= 1;
    }
    madMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    // Times the conversion alone, 30 times on one decoded picture. It is already part of the MAD
    // time above and is only reported separately.
    a = Clock::now();
    for (int i = 0; i < kFrames; ++i)
      tBigYUVSwizzler_Convert(&swizzler, planes[0].data(), kW, planes[0].data() + kW * kH,
                              planes[0].data() + kW * kH * 5 / 4, kW / 2, kW, kH, texture.data());
    convertMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());

    // A drained decoder takes no more packets unless flushed, so each pass gets a new one. It is
    // opened before the clock starts, and one thread keeps the comparison with the single-threaded
    // MAD loop even.
    AVCodecContext* dc = avcodec_alloc_context3(dec);
    dc->thread_count = 1;
    avcodec_open2(dc, dec, nullptr);
    a = Clock::now();
    mpegDecoded = 0;
    for (const auto& m : mpeg) {
      // Allocates the zeroed padding libavcodec requires after the data, which the plain vectors
      // lack. This copy is inside the timed part.
      av_new_packet(packet, int(m.size()));
      std::memcpy(packet->data, m.data(), m.size());
      avcodec_send_packet(dc, packet);
      av_packet_unref(packet);
      while (avcodec_receive_frame(dc, frame) == 0) ++mpegDecoded;
    }
    // Drains the decoder: it can hold back a picture until it knows that no more input is coming.
    avcodec_send_packet(dc, nullptr);
    while (avcodec_receive_frame(dc, frame) == 0) ++mpegDecoded;
    mpegMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    avcodec_free_context(&dc);
  }
  const double madFps = kFrames * 1000.0 / MedianMs(madMs);
  // Uses the number of frames that came out in the last pass, so a lost frame lowers the rate. A
  // median of 60 ms for 30 frames gives 500 frames/s.
  const double mpegFps = mpegDecoded * 1000.0 / MedianMs(mpegMs);
  std::printf("%d pictures of %dx%d, %d passes (median)\n", kFrames, kW, kH, passes);
  std::printf("MAD decode + colour conversion: %.1f frames/s (%zu bytes)\n", madFps, madBytes);
  std::printf("  of which colour conversion:    %.2f ms a frame\n", MedianMs(convertMs) / kFrames);
  std::printf("libavcodec MPEG-1 decode:       %.1f frames/s (%zu bytes, %d frames)\n", mpegFps, mpegBytes,
              mpegDecoded);
  std::printf("ratio, ours over libavcodec's: %.2f (goal 0.50)\n", madFps / mpegFps);
  av_frame_free(&frame);
  av_packet_free(&packet);
  return 0;
}
