// Frame-buffer copies: the display copy into the external frame buffer (YUV
// 4:2:2 as the video interface scans it out) with the copy filter and gamma,
// texture copies at full and half size, and the clear that may follow either.
#pragma once

#include <cstdint>
#include <memory>

#include "sdk/gx/state.h"

namespace sdk::gx {

struct DecodedTexture;

// Each returns false (after reporting) when the destination is not console memory.
bool CopyDisplay(const CopyState& cs, const PixelState& ps, uint32_t dest, bool clear);
// On success *written is the byte range the copy wrote, for cache invalidation,
// and, when it wrote a texture and decoded is not null, *decoded its decoded
// form (in the format the bytes are stored in, *storage) for the texture cache
// to adopt.
bool CopyTexture(const CopyState& cs, const PixelState& ps, uint32_t dest, bool clear,
                 uint32_t* written, std::unique_ptr<DecodedTexture>* decoded, uint32_t* storage);
void ClearRect(const CopyState& cs, const PixelState& ps, int32_t left, int32_t top,
               int32_t width, int32_t height);

// The clear of a rectangle (clamped to the frame buffer), for a copy that
// clears each band of rows right after it has read them.
struct ClearJob {
  int32_t left, width, y0, y1;
  uint32_t color, keepMask, z;
  bool writeZ;
};
ClearJob ClearJobOf(const CopyState& cs, const PixelState& ps, int32_t left, int32_t top, int32_t width,
                    int32_t height);
// Rows [y0, y1) of the job's rectangle cleared.
void ClearRows(const ClearJob& job, int32_t y0, int32_t y1);

// One RGB colour to the video interface's Y, U and V (studio range).
void RgbToYuv(int32_t r, int32_t g, int32_t b, int32_t* y, int32_t* u, int32_t* v);
uint16_t NumXfbLines(uint16_t efbHeight, float yScale);

}  // namespace sdk::gx
