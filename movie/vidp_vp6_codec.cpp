/*
 * Reads a header chunk, starts the VP6 decoder and wraps each decoded picture in a pooled frame.
 * The first GetFrame call consumes the header and goes straight on to the first picture. Later
 * calls skip or decode ahead when the caller's frame number is larger. The pixels stay in the
 * decoder's buffer: a frame owns a 16-byte shape record and borrows a pointer to the planes, so it
 * must not be used after the decoder is stopped.
 */
#include "movie/vidp_vp6_codec.h"

#include <cstring>

#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"
#include "movie/allocator.h"
#include "sdk/vp6/vp6.h"

int VIDP_global_VP6_skipK = 0;
int VIDP_global_VP6_skipK_frameNo = -1;

namespace VIDP {

namespace {
constexpr int kShapeTypeVp6 = 0x1C;
constexpr int kMaxDrop = 16;
}  // namespace

CODEC* VP6_CODEC_create() { return New<VP6_CODEC_INTERNAL>("VP6_CODEC_INTERNAL"); }

VP6_FRAME::~VP6_FRAME() { Free(picture); }

VP6_CODEC_INTERNAL::VP6_CODEC_INTERNAL() {
  VIDP_global_VP6_skipK = 0;
  VIDP_global_VP6_skipK_frameNo = -1;
  // The allocator is set before the library starts, so that it is in place for any start-up
  // allocation.
  Vp6::SetAllocator(&myalloc);
  VP6_VPInitLibrary();
}

VP6_CODEC_INTERNAL::~VP6_CODEC_INTERNAL() {
  mPool.DestroyAll<VP6_FRAME>();
  VP6_StopDecoder(&mHandle);
  VP6_VPDeInitLibrary();
}

int VP6_CODEC_INTERNAL::Init(DECODER* decoder, CHUNK*) {
  mDecoder = decoder;
  mFrameNumber = 0;
  return 2;
}

void VP6_CODEC_INTERNAL::ReleaseFrame(FRAME* frame) { mPool.Release(frame); }

bool VP6_CODEC_INTERNAL::ReadHeader(const CHUNK* chunk) {
  // The last field read is the 16-bit scale at offset 28, hence 30 bytes.
  if (chunk->size < 30) return false;
  const uint8_t* c = chunk->data;
  mWidth = ReadLE16(c + 12);
  mHeight = ReadLE16(c + 14);
  const uint32_t rate = ReadLE32(c + 24);
  const uint16_t scale = ReadLE16(c + 28);
  if (scale == 0 || rate == 0 || mWidth == 0 || mHeight == 0 || mWidth > 1024 || mHeight > 1024 ||
      (mWidth & 1) || (mHeight & 1)) {
    PRINT_string("VP6: refused header %dx%d at %u/%u\n", mWidth, mHeight, rate, unsigned(scale));
    return false;
  }
  // A rate of 30000 over a scale of 1001 gives 29.97 frames a second.
  mFrameRate = float(rate) / float(scale);
  mLumaSize = mWidth * mHeight;
  mChromaSize = mLumaSize / 4;
  const unsigned frames = mDecoder->Data().spareFrames + 1;
  for (unsigned i = 0; i < frames; ++i) {
    VP6_FRAME* f = New<VP6_FRAME>("VP6_FRAME");
    if (f == nullptr) return false;
    void* block = Alloc("VP6_FRAME::shape", 16, 16, 0);
    if (block == nullptr) {
      Delete(f);
      return false;
    }
    std::memset(block, 0, 16);
    f->picture = static_cast<SHAPE*>(block);
    f->picture->typeNext = uint32_t(kShapeTypeVp6) << 24;
    f->picture->width = uint16_t(mWidth);
    f->picture->height = uint16_t(mHeight);
    mPool.free.PushTail(f);
  }
  return VP6_StartDecoder(&mHandle, mWidth, mHeight) == 0;
}

FRAME* VP6_CODEC_INTERNAL::GetFrame(unsigned n) {
  CHUNK* chunk = mDecoder->GetChunk();
  ++mFrameNumber;
  if (mHeaderPending) {
    mHeaderPending = false;
    const bool ok = chunk != nullptr && ReadHeader(chunk);
    // ReleaseChunk ignores null, so an empty stream can take this path too.
    mDecoder->ReleaseChunk(chunk);
    if (!ok) {
      mFrameRate = 0.0f;
      return nullptr;
    }
    chunk = mDecoder->GetChunk();
    // The header takes a frame number of its own, so the first picture is number 2.
    ++mFrameNumber;
  } else if (mHandle == nullptr) {
    // The header was refused and no decoder exists: chunks are handed back undecoded.
    mDecoder->ReleaseChunk(chunk);
    return nullptr;
  } else {
    // With n = 20 and mFrameNumber = 15, d is 5: one chunk is decoded unseen and the next one
    // returned, so each such call gains one chunk. Past 16, everything up to the next MV0K is
    // dropped undecoded.
    const int d = int(n - mFrameNumber);
    if (d > kMaxDrop) {
      ++VIDP_global_VP6_skipK;
      VIDP_global_VP6_skipK_frameNo = int(mFrameNumber);
      while (chunk != nullptr && chunk->tag() != Tag("MV0K")) {
        mDecoder->ReleaseChunk(chunk);
        chunk = mDecoder->GetChunk();
        ++mFrameNumber;
      }
    } else if (d >= 1 && chunk != nullptr && VP6_CODEC_is_chunk_for_codec(chunk->tag())) {
      // Decoded but not shown, so the decoder's references stay right.
      VP6_DecodeFrameToYUV(mHandle, chunk->data + 8, int(chunk->size) - 8, mWidth, mHeight);
      mDecoder->ReleaseChunk(chunk);
      chunk = mDecoder->GetChunk();
      ++mFrameNumber;
    }
  }
  if (chunk == nullptr) return nullptr;
  FRAME* frame = DecodeChunk(chunk);
  mDecoder->ReleaseChunk(chunk);
  return frame;
}

// More pictures held than the stream's pool has: the stream ends there, the
// program goes on.
FRAME* VP6_CODEC_INTERNAL::DecodeChunk(CHUNK* chunk) {
  if (mEnded) return nullptr;
  FRAME* f = mPool.Take(1);
  if (f == nullptr) {
    PRINT_string("VP6: out of frames at chunk %u, the stream ends there\n", mFrameNumber);
    mEnded = true;
    return nullptr;
  }
  auto* frame = static_cast<VP6_FRAME*>(f);
  // If decoding fails, the frame is still returned, with the planes pointer of its last use.
  if (VP6_DecodeFrameToYUV(mHandle, chunk->data + 8, int(chunk->size) - 8, mWidth, mHeight) == 0) {
    VP6_YUV_CONFIG config;
    VP6_GetYUVConfig(mHandle, &config);
    frame->mPlanes = config.bufferStart;
    frame->picture->flags = frame->picture->flags.get() | SHAPE_FLAG_DATAOFFSET;
    frame->picture->width = uint16_t(mWidth);
    frame->picture->height = uint16_t(mHeight);
  }
  return frame;
}

}  // namespace VIDP
