/*
 * Turns the stream's MAD chunks into pictures from a fixed pool. Init only stores the decoder; the
 * first GetFrame call reads the header fields from the first chunk, checks them and fills the
 * pool. Later calls drop chunks when the caller's frame number runs ahead, then decode one chunk
 * against mReference. MADk and MADm pictures become the next reference, MADe pictures do not. Once
 * mRefused is set, no further chunk is decoded.
 */
#include "movie/vidp_mad_codec.h"

#include <cstring>

#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"
#include "movie/maddec.h"

namespace VIDP {

namespace {
constexpr int kShapeHeader = 16;
constexpr int kShapeTypeYuv = 0x6C;
constexpr int kPayload = 24;
}  // namespace

CODEC* MAD_CODEC_create() { return New<MAD_CODEC_INTERNAL>("MAD_CODEC_INTERNAL"); }

MAD_FRAME* MAD_FRAME::Create(int width, int height) {
  MAD_FRAME* f = New<MAD_FRAME>("MAD_FRAME");
  if (f == nullptr) return nullptr;
  // 640x480 needs 16 + 460800 bytes: a full-size Y plane, then U and V at a quarter of its size
  // each.
  const int bytes = kShapeHeader + width * height * 3 / 2;
  // The offset puts the planes, after the 16-byte header, on the block's alignment.
  void* block = Alloc("MAD_FRAME::m_Shape", bytes, 64, kShapeHeader);
  if (block == nullptr) {
    Delete(f);
    return nullptr;
  }
  std::memset(block, 0, size_t(bytes));
  auto* shape = static_cast<SHAPE*>(block);
  shape->typeNext = uint32_t(kShapeTypeYuv) << 24;
  shape->width = uint16_t(width);
  shape->height = uint16_t(height);
  f->picture = shape;
  return f;
}

MAD_FRAME::~MAD_FRAME() { Free(picture); }

uint8_t* MAD_FRAME::Y() const { return reinterpret_cast<uint8_t*>(picture) + kShapeHeader; }
uint8_t* MAD_FRAME::U() const {
  return Y() + int(picture->width.get()) * int(picture->height.get());
}
uint8_t* MAD_FRAME::V() const {
  return U() + int(picture->width.get()) * int(picture->height.get()) / 4;
}

// Frees the pictures whatever their reference count, so callers must be done with them before the
// codec goes.
MAD_CODEC_INTERNAL::~MAD_CODEC_INTERNAL() {
  mPool.DestroyAll<MAD_FRAME>();
}

int MAD_CODEC_INTERNAL::Init(DECODER* decoder, CHUNK*) {
  mDecoder = decoder;
  mFrameNumber = 0;
  mReference = nullptr;
  return 2;
}

void MAD_CODEC_INTERNAL::ReleaseFrame(FRAME* frame) { mPool.Release(frame); }

FRAME* MAD_CODEC_INTERNAL::GetFrame(unsigned n) {
  CHUNK* chunk = mDecoder->GetChunk();
  ++mFrameNumber;
  if (!mHeaderPending) {
    // The unsigned difference is read as signed, so a request for an earlier frame gives a
    // negative d and drops nothing. With n = 10 and mFrameNumber = 8, d is 2 and up to two chunks
    // go.
    const int d = int(n - mFrameNumber);
    if (d > 2) {
      // Far behind: skip to the next key frame without decoding.
      while (chunk != nullptr && chunk->tag() != Tag("MADk")) {
        mDecoder->ReleaseChunk(chunk);
        chunk = mDecoder->GetChunk();
        ++mFrameNumber;
      }
    } else if (d >= 1) {
      // MADe pictures never become the reference, so dropping them undecoded leaves later pictures
      // intact; the loop stops at the first other chunk.
      for (int i = 0; i < d && chunk != nullptr && chunk->tag() == Tag("MADe"); ++i) {
        mDecoder->ReleaseChunk(chunk);
        chunk = mDecoder->GetChunk();
        ++mFrameNumber;
      }
    }
  }
  if (chunk == nullptr) {
    if (mReference != nullptr) ReleaseFrame(mReference);
    mReference = nullptr;
    return nullptr;
  }
  FRAME* frame = DecodeChunk(chunk);
  mDecoder->ReleaseChunk(chunk);
  if (frame == nullptr && mRefused) {
    if (mReference != nullptr) ReleaseFrame(mReference);
    mReference = nullptr;
  }
  return frame;
}

bool MAD_CODEC_INTERNAL::ReadHeader(const CHUNK* chunk) {
  const uint8_t* c = chunk->data;
  if (chunk->size < kPayload) return false;
  mDuration = int32_t(ReadLE32(c + 12));
  if (mDuration <= 0) {
    PRINT_string("MAD: refused frame duration %d\n", int(mDuration));
    return false;
  }
  // A duration of 2621400 comes to 40 ms, which gives 25 frames a second.
  mFrameRate = 1000.0f / (float(mDuration) / 65535.0f);
  mWidth = ReadLE16(c + 16);
  mHeight = ReadLE16(c + 18);
  // The decode loop walks whole 16x16 blocks, so each side must be a multiple of 16.
  if (mWidth == 0 || mHeight == 0 || mWidth % 16 != 0 || mHeight % 16 != 0 || mWidth > kMadMaxSide ||
      mHeight > kMadMaxSide) {
    PRINT_string("MAD: refused picture size %dx%d\n", mWidth, mHeight);
    return false;
  }
  // Two spares give three pictures. If one cannot be created, those already in the pool are freed
  // by the destructor.
  const unsigned frames = mDecoder->Data().spareFrames + 1;
  for (unsigned i = 0; i < frames; ++i) {
    MAD_FRAME* f = MAD_FRAME::Create(mWidth, mHeight);
    if (f == nullptr) return false;
    mPool.free.PushTail(f);
  }
  return true;
}

// A stream whose frames hold more pictures than the pool has cannot be
// decoded: it ends there, the program goes on.
MAD_FRAME* MAD_CODEC_INTERNAL::Take(int refs) {
  FRAME* f = mPool.Take(refs);
  if (f == nullptr) PRINT_string("MAD: out of frames at chunk %u, the stream ends there\n", mFrameNumber);
  return static_cast<MAD_FRAME*>(f);
}

// One reference is the caller's and one belongs to mReference, so the picture returns to the pool
// after both are released.
MAD_FRAME* MAD_CODEC_INTERNAL::CreateKorM() { return Take(2); }
MAD_FRAME* MAD_CODEC_INTERNAL::CreateE() { return Take(1); }

FRAME* MAD_CODEC_INTERNAL::DecodeChunk(CHUNK* chunk) {
  if (mRefused) return nullptr;
  if (mHeaderPending) {
    mHeaderPending = false;
    if (!ReadHeader(chunk)) {
      mRefused = true;
      return nullptr;
    }
  }
  if (chunk->size < kPayload) {
    PRINT_string("MAD: chunk of %u bytes has no picture\n", chunk->size);
    mRefused = true;
    return nullptr;
  }
  const uint32_t tag = chunk->tag();
  MAD_FRAME* frame;
  bool predicted = true;
  if (tag == Tag("MADk")) {
    // A key picture needs no reference, so the old one is released first and its slot may serve
    // this picture.
    if (mReference != nullptr) ReleaseFrame(mReference);
    mReference = nullptr;
    frame = CreateKorM();
    predicted = false;
  } else if (tag == Tag("MADm")) {
    frame = CreateKorM();
  } else {
    frame = CreateE();
  }
  if (frame == nullptr) {
    mRefused = true;
    return nullptr;
  }
  const MAD_FRAME* ref = mReference;
  MAD_initdecode(chunk->data + kPayload, int(chunk->size) - kPayload, predicted, int8_t(chunk->data[21]));
  bool ok = true;
  for (int y = 0; ok && y < mHeight; y += 16)
    for (int x = 0; ok && x < mWidth; x += 16)
      ok = MAD_decodemacroblock(ref ? ref->Y() : nullptr, ref ? ref->U() : nullptr, ref ? ref->V() : nullptr,
                                frame->Y(), frame->U(), frame->V(), mWidth, mHeight, x, y);
  // A corrupt picture is still returned and can still become the reference; the stream goes on.
  if (!ok) PRINT_string("MAD: corrupt picture in chunk %u\n", mFrameNumber);
  if (tag == Tag("MADm")) {
    // The old reference was read during decoding, so it can be released only now.
    if (mReference != nullptr) ReleaseFrame(mReference);
    mReference = frame;
  } else if (tag == Tag("MADk")) {
    mReference = frame;
  }
  return frame;
}

}  // namespace VIDP
