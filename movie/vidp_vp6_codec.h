// The VP6 decoder as a movie library codec: header, frame dropping, and frames
// that point at the decoder's output buffer.
#pragma once

#include <cstdint>

#include "movie/vidpbase.h"

struct VP6_DECODER;

namespace VIDP {

class VP6_FRAME : public FRAME {
 public:
  VP6_FRAME() { kind = 3; }
  ~VP6_FRAME() override;
  // The start of the bordered Y plane (the picture's data offset), null before
  // the first good decode.
  uint8_t* Planes() const { return mPlanes; }
  uint8_t* mPlanes = nullptr;
};

class VP6_CODEC_INTERNAL : public CODEC {
 public:
  VP6_CODEC_INTERNAL();
  ~VP6_CODEC_INTERNAL() override;
  int Init(DECODER* decoder, CHUNK* chunk) override;
  FRAME* GetFrame(unsigned n) override;
  unsigned GetCurrentFrameNumber() override { return mFrameNumber; }
  float GetFrameRate() override { return mFrameRate; }
  void ReleaseFrame(FRAME* frame) override;

 private:
  FRAME* DecodeChunk(CHUNK* chunk);
  bool ReadHeader(const CHUNK* chunk);

  VP6_DECODER* mHandle = nullptr;
  int mWidth = 0;
  int mHeight = 0;
  int mLumaSize = 0;
  int mChromaSize = 0;
  float mFrameRate = 0.0f;
  bool mHeaderPending = true;
  bool mEnded = false;  // ran out of pictures
  unsigned mFrameNumber = 0;
  FRAME_POOL mPool;
  DECODER* mDecoder = nullptr;
};

}  // namespace VIDP

extern int VIDP_global_VP6_skipK;
extern int VIDP_global_VP6_skipK_frameNo;
