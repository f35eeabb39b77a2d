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

// The display copy worked out ahead, into a buffer of its own, on the raster
// workers while the processor's thread stands still (at a break point, with
// the copy the next command): once it moves on, the lines are written out
// instead of being worked out then, with the workers long asleep.
class DisplayCopyAhead {
 public:
  DisplayCopyAhead();
  ~DisplayCopyAhead();
  // Starts the lines of cs's display copy to dest on the workers and returns
  // at once; false, nothing started, without workers or for a destination
  // outside console memory. `pokes` is the count of the game's own writes to
  // the frame buffer's colour as the copy starts.
  bool Start(const CopyState& cs, uint32_t dest, uint32_t pokes);
  bool Running() const { return running_; }
  // Works out what the workers have not taken and waits for them; the lines
  // are kept for Finish.
  void Join();
  // The copy of cs to dest, with the clear after it: true once done from the
  // kept lines, false (nothing written) when none are kept for that copy or
  // the game wrote the frame buffer since. The lines are
  // forgotten either way.
  bool Finish(const CopyState& cs, const PixelState& ps, uint32_t dest, bool clear, uint32_t pokes);
  void Forget() {
    if (running_) Join();
    kept_ = false;
  }

 private:
  struct Work;
  std::unique_ptr<Work> work_;
  bool running_ = false, kept_ = false;
};

// One RGB colour to the video interface's Y, U and V (studio range).
void RgbToYuv(int32_t r, int32_t g, int32_t b, int32_t* y, int32_t* u, int32_t* v);
uint16_t NumXfbLines(uint16_t efbHeight, float yScale);

}  // namespace sdk::gx
