// The MAD codec as a movie library codec: frame selection with dropping, the
// picture pool and chunk decoding.
#pragma once

#include <cstdint>

#include "movie/vidpbase.h"

namespace VIDP {

// Largest picture side a stream may declare; larger sides are refused.
constexpr int kMadMaxSide = 1024;

class MAD_FRAME : public FRAME {
 public:
  MAD_FRAME() { kind = 1; }
  ~MAD_FRAME() override;
  uint8_t* Y() const;
  uint8_t* U() const;
  uint8_t* V() const;
  // Null when the picture block could not be allocated.
  static MAD_FRAME* Create(int width, int height);
};

class MAD_CODEC_INTERNAL : public CODEC {
 public:
  MAD_CODEC_INTERNAL() = default;
  ~MAD_CODEC_INTERNAL() override;
  int Init(DECODER* decoder, CHUNK* chunk) override;
  FRAME* GetFrame(unsigned n) override;
  unsigned GetCurrentFrameNumber() override { return mFrameNumber; }
  float GetFrameRate() override { return mFrameRate; }
  void ReleaseFrame(FRAME* frame) override;

 private:
  FRAME* DecodeChunk(CHUNK* chunk);
  bool ReadHeader(const CHUNK* chunk);
  MAD_FRAME* CreateKorM();
  MAD_FRAME* CreateE();
  MAD_FRAME* Take(int refs);

  float mFrameRate = 0.0f;
  int32_t mDuration = 0;
  bool mHeaderPending = true;
  bool mRefused = false;  // the first chunk declared a picture we do not decode
  int mWidth = 0;
  int mHeight = 0;
  MAD_FRAME* mReference = nullptr;
  unsigned mFrameNumber = 0;
  FRAME_POOL mPool;
  DECODER* mDecoder = nullptr;
};

}  // namespace VIDP
