#include "sdk/vp6/vp6.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

struct VP6_DECODER {
  AVCodecContext* context = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  uint8_t* output = nullptr;  // through duck_malloc
  int width = 0, height = 0;
};

namespace {
constexpr int kBorder = 48;
}

int VP6_VPInitLibrary() {
  av_log_set_level(AV_LOG_QUIET);
  return 0;
}
void VP6_VPDeInitLibrary() {}

int VP6_StartDecoder(VP6_HANDLE* handle, int width, int height) {
  *handle = nullptr;
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || (width & 1) || (height & 1)) return -1;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_VP6);
  if (codec == nullptr) return -1;
  auto* d = new VP6_DECODER;
  d->context = avcodec_alloc_context3(codec);
  d->packet = av_packet_alloc();
  d->frame = av_frame_alloc();
  d->width = width;
  d->height = height;
  const int W = width + 2 * kBorder, H = height + 2 * kBorder;
  d->output = static_cast<uint8_t*>(duck_malloc(unsigned(W * H + 2 * (W / 2) * (H / 2))));
  if (d->context == nullptr || d->packet == nullptr || d->frame == nullptr || d->output == nullptr) {
    VP6_StopDecoder(&d);
    return -1;
  }
  std::memset(d->output, 0, size_t(W * H));
  std::memset(d->output + W * H, 128, size_t(2 * (W / 2) * (H / 2)));
  d->context->width = width;
  d->context->height = height;
  if (avcodec_open2(d->context, codec, nullptr) < 0) {
    VP6_StopDecoder(&d);
    return -1;
  }
  *handle = d;
  return 0;
}

void VP6_StopDecoder(VP6_HANDLE* handle) {
  VP6_DECODER* d = *handle;
  if (d == nullptr) return;
  avcodec_free_context(&d->context);
  av_packet_free(&d->packet);
  av_frame_free(&d->frame);
  duck_free(d->output);
  delete d;
  *handle = nullptr;
}

void VP6_SetPbParam(VP6_HANDLE, int, int) {}

int VP6_DecodeFrameToYUV(VP6_HANDLE d, const void* data, int size, int, int) {
  if (d == nullptr || data == nullptr || size <= 0) return -1;
  // The decoder reads ahead of the data by up to its padding, so it gets a copy.
  if (av_new_packet(d->packet, size) < 0) return -1;
  std::memcpy(d->packet->data, data, size_t(size));
  int status = avcodec_send_packet(d->context, d->packet);
  av_packet_unref(d->packet);
  if (status < 0) return -1;
  status = avcodec_receive_frame(d->context, d->frame);
  if (status < 0) return -1;
  const AVFrame* f = d->frame;
  if (f->format != AV_PIX_FMT_YUV420P || f->width < d->width || f->height < d->height) {
    av_frame_unref(d->frame);
    return -1;
  }
  // Into the bordered layout, bottom row first.
  const int W = d->width + 2 * kBorder, H = d->height + 2 * kBorder;
  uint8_t* y = d->output;
  uint8_t* u = y + W * H;
  uint8_t* v = u + (W / 2) * (H / 2);
  for (int r = 0; r < d->height; ++r)
    std::memcpy(y + (kBorder + d->height - 1 - r) * W + kBorder, f->data[0] + r * f->linesize[0], size_t(d->width));
  const int ch = d->height / 2, cw = d->width / 2, cW = W / 2, cb = kBorder / 2;
  for (int r = 0; r < ch; ++r) {
    std::memcpy(u + (cb + ch - 1 - r) * cW + cb, f->data[1] + r * f->linesize[1], size_t(cw));
    std::memcpy(v + (cb + ch - 1 - r) * cW + cb, f->data[2] + r * f->linesize[2], size_t(cw));
  }
  av_frame_unref(d->frame);
  return 0;
}

void VP6_GetYUVConfig(VP6_HANDLE d, VP6_YUV_CONFIG* config) {
  const int W = d->width + 2 * kBorder, H = d->height + 2 * kBorder;
  *config = {W, H, W, W / 2, H / 2, W / 2, d->output};
}
