/*
 * Decodes VP6 frames with libavcodec into a bordered YUV 4:2:0 buffer. A handle owns a codec
 * context, a packet and a frame that are reused, and the output buffer, which each decoded frame
 * overwrites. VP6_StartDecoder makes the handle, VP6_DecodeFrameToYUV fills the buffer,
 * VP6_GetYUVConfig describes it and VP6_StopDecoder releases it all. Library calls go through one
 * shared table of function pointers; without it no decoder can start.
 */
#include "sdk/vp6/vp6.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

// width and height are the picture's own size; the border is added wherever the output is laid
// out.
struct VP6_DECODER {
  AVCodecContext* context = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  uint8_t* output = nullptr;  // through duck_malloc
  int width = 0, height = 0;
};

namespace {
// Pixels of margin on each side of the luma plane, halved for chroma, so an odd value would put
// the chroma off centre.
constexpr int kBorder = 48;

// The codec library is opened when the first movie starts, not with the
// program: it brings some seventy libraries of its own, whose loading cost
// every program that links the game about 20 ms at start, movie or not. The
// names carry the major versions the headers are of, so that the structures
// read here are the library's.
#define BRISKO_AV_TEXT(x) #x
// Goes through a second macro so that the version macro is expanded first; a direct # would give
// its name instead of its number.
#define BRISKO_AV_SONAME(lib, major) "lib" lib ".so." BRISKO_AV_TEXT(major)

// decltype takes each signature from the headers without using the function, so the table itself
// needs no linking to the library.
struct Codec {
  decltype(&av_log_set_level) logSetLevel;
  decltype(&av_frame_alloc) frameAlloc;
  decltype(&av_frame_free) frameFree;
  decltype(&av_frame_unref) frameUnref;
  decltype(&avcodec_find_decoder) findDecoder;
  decltype(&avcodec_alloc_context3) allocContext;
  decltype(&avcodec_open2) open;
  decltype(&avcodec_free_context) freeContext;
  decltype(&avcodec_send_packet) sendPacket;
  decltype(&avcodec_receive_frame) receiveFrame;
  decltype(&av_packet_alloc) packetAlloc;
  decltype(&av_packet_free) packetFree;
  decltype(&av_packet_unref) packetUnref;
  decltype(&av_new_packet) newPacket;
};

// Returns false for a missing symbol, so the chain in OpenCodec stops there and dlerror still
// describes that symbol.
template <typename F>
bool Find(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(library, name));
  return *out != nullptr;
}

// The library's entry points, or null (said once) when it cannot be opened.
const Codec* OpenCodec() {
  void* util = dlopen(BRISKO_AV_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  // Tried only once avutil is open, so that dlerror below tells of the first failure.
  void* codec = util ? dlopen(BRISKO_AV_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL) : nullptr;
  static Codec c;
  const bool found = codec && Find(util, "av_log_set_level", &c.logSetLevel) &&
                     Find(util, "av_frame_alloc", &c.frameAlloc) && Find(util, "av_frame_free", &c.frameFree) &&
                     Find(util, "av_frame_unref", &c.frameUnref) &&
                     Find(codec, "avcodec_find_decoder", &c.findDecoder) &&
                     Find(codec, "avcodec_alloc_context3", &c.allocContext) && Find(codec, "avcodec_open2", &c.open) &&
                     Find(codec, "avcodec_free_context", &c.freeContext) &&
                     Find(codec, "avcodec_send_packet", &c.sendPacket) &&
                     Find(codec, "avcodec_receive_frame", &c.receiveFrame) &&
                     Find(codec, "av_packet_alloc", &c.packetAlloc) && Find(codec, "av_packet_free", &c.packetFree) &&
                     Find(codec, "av_packet_unref", &c.packetUnref) && Find(codec, "av_new_packet", &c.newPacket);
  if (!found) {
    const char* why = dlerror();
    std::fprintf(stderr, "brisko: movies play without video: %s\n",
                 why ? why : "the codec library lacks an entry point");
    return nullptr;
  }
  c.logSetLevel(AV_LOG_QUIET);
  return &c;
}

const Codec* TheCodec() {
  // Initialised once, even with several threads calling. A failure is kept as well, so the library
  // is not tried again.
  static const Codec* const codec = OpenCodec();
  return codec;
}
}  // namespace

int VP6_VPInitLibrary() { return TheCodec() ? 0 : -1; }
void VP6_VPDeInitLibrary() {}

int VP6_StartDecoder(VP6_HANDLE* handle, int width, int height) {
  *handle = nullptr;
  // Even sizes make the chroma planes exactly half the luma. The 4096 cap keeps the sizes below
  // within int: W * H is at most 4192 * 4192 = 17572864.
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || (width & 1) || (height & 1)) return -1;
  const Codec* av = TheCodec();
  if (av == nullptr) return -1;
  const AVCodec* codec = av->findDecoder(AV_CODEC_ID_VP6);
  if (codec == nullptr) return -1;
  auto* d = new VP6_DECODER;
  d->context = av->allocContext(codec);
  d->packet = av->packetAlloc();
  d->frame = av->frameAlloc();
  d->width = width;
  d->height = height;
  const int W = width + 2 * kBorder, H = height + 2 * kBorder;
  // One block holds Y, U and V in turn. A 640 by 480 picture gives W = 736 and H = 576: 423936
  // bytes of luma and 105984 for each chroma plane, 635904 in all.
  d->output = static_cast<uint8_t*>(duck_malloc(unsigned(W * H + 2 * (W / 2) * (H / 2))));
  if (d->context == nullptr || d->packet == nullptr || d->frame == nullptr || d->output == nullptr) {
    VP6_StopDecoder(&d);
    return -1;
  }
  // Luma 0 with chroma 128 is black. Decoding writes only inside the border, so the border keeps
  // these values for the decoder's life.
  std::memset(d->output, 0, size_t(W * H));
  std::memset(d->output + W * H, 128, size_t(2 * (W / 2) * (H / 2)));
  d->context->width = width;
  d->context->height = height;
  if (av->open(d->context, codec, nullptr) < 0) {
    VP6_StopDecoder(&d);
    return -1;
  }
  *handle = d;
  return 0;
}

void VP6_StopDecoder(VP6_HANDLE* handle) {
  VP6_DECODER* d = *handle;
  if (d == nullptr) return;
  // A decoder exists only once the library is open.
  const Codec* av = TheCodec();
  // These three calls accept a null member, which a start that failed halfway can leave.
  av->freeContext(&d->context);
  av->packetFree(&d->packet);
  av->frameFree(&d->frame);
  duck_free(d->output);
  delete d;
  *handle = nullptr;
}

void VP6_SetPbParam(VP6_HANDLE, int, int) {}

int VP6_DecodeFrameToYUV(VP6_HANDLE d, const void* data, int size, int, int) {
  if (d == nullptr || data == nullptr || size <= 0) return -1;
  const Codec* av = TheCodec();
  // The decoder reads ahead of the data by up to its padding, so it gets a copy.
  if (av->newPacket(d->packet, size) < 0) return -1;
  std::memcpy(d->packet->data, data, size_t(size));
  int status = av->sendPacket(d->context, d->packet);
  // The packet stays ours after sending, so it is released on success and failure alike and is
  // empty for the next frame.
  av->packetUnref(d->packet);
  if (status < 0) return -1;
  // When no frame comes out, the output still holds the previous picture.
  status = av->receiveFrame(d->context, d->frame);
  if (status < 0) return -1;
  const AVFrame* f = d->frame;
  // A larger frame is cropped to its top left; a smaller one would make the copies below read past
  // its rows.
  if (f->format != AV_PIX_FMT_YUV420P || f->width < d->width || f->height < d->height) {
    av->frameUnref(d->frame);
    return -1;
  }
  // Into the bordered layout, bottom row first.
  const int W = d->width + 2 * kBorder, H = d->height + 2 * kBorder;
  uint8_t* y = d->output;
  uint8_t* u = y + W * H;
  uint8_t* v = u + (W / 2) * (H / 2);
  // With a height of 480, source row 0 lands in buffer row 527 and row 479 in row 48. The source
  // is stepped by linesize, which may be wider than the picture.
  for (int r = 0; r < d->height; ++r)
    std::memcpy(y + (kBorder + d->height - 1 - r) * W + kBorder, f->data[0] + r * f->linesize[0], size_t(d->width));
  // The same flip at half size: of 240 chroma rows, row 0 lands in row 24 + 240 - 1 = 263.
  const int ch = d->height / 2, cw = d->width / 2, cW = W / 2, cb = kBorder / 2;
  for (int r = 0; r < ch; ++r) {
    std::memcpy(u + (cb + ch - 1 - r) * cW + cb, f->data[1] + r * f->linesize[1], size_t(cw));
    std::memcpy(v + (cb + ch - 1 - r) * cW + cb, f->data[2] + r * f->linesize[2], size_t(cw));
  }
  av->frameUnref(d->frame);
  return 0;
}

// The sizes given include the border. The buffer still belongs to the decoder: the next decoded
// frame overwrites it and VP6_StopDecoder frees it.
void VP6_GetYUVConfig(VP6_HANDLE d, VP6_YUV_CONFIG* config) {
  const int W = d->width + 2 * kBorder, H = d->height + 2 * kBorder;
  *config = {W, H, W, W / 2, H / 2, W / 2, d->output};
}
