// The VP6 video decoder of the platform. Decoded pictures are left in one
// output buffer: a Y plane of stride w + 96 with 48 border rows and columns on
// every side, then the U and V planes of stride (w + 96) / 2 with 24-pixel
// borders, rows stored bottom-up. The decoder takes its memory through
// duck_malloc and duck_free, which the user of the library provides.
#pragma once

#include <cstdint>

struct VP6_DECODER;
using VP6_HANDLE = VP6_DECODER*;

struct VP6_YUV_CONFIG {
  int yWidth, yHeight, yStride;
  int uvWidth, uvHeight, uvStride;
  uint8_t* bufferStart;  // the output frame with its border
};

extern "C" void* duck_malloc(unsigned size);
extern "C" void duck_free(void* block);

int VP6_VPInitLibrary();
void VP6_VPDeInitLibrary();
// 0 on success; the handle is written through the first argument.
int VP6_StartDecoder(VP6_HANDLE* handle, int width, int height);
void VP6_StopDecoder(VP6_HANDLE* handle);
void VP6_SetPbParam(VP6_HANDLE handle, int a, int b);
// 0 when the frame decoded; the picture is then in the output buffer.
int VP6_DecodeFrameToYUV(VP6_HANDLE handle, const void* data, int size, int width, int height);
void VP6_GetYUVConfig(VP6_HANDLE handle, VP6_YUV_CONFIG* config);
