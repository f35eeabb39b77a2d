/*
 * Routes memory through the game's hooks, keeps decoded frames in intrusive lists and passes
 * chunks and frames between the streamer callbacks and one codec. ChooseCodec keeps the first
 * chunk, and the first GetChunk call hands it out before the stream is read again. Frames move
 * from free to inUse on Take and go back when Release drops the last reference.
 */
#include "movie/vidpbase.h"

#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"

namespace VIDP {

VIDP_SYSTEM vidp_sys;

void* Alloc(const char* label, int size, int alignment, int offset) {
  // Both hooks are required, so that no block is handed out that could not be freed.
  if (vidp_sys.alloc == nullptr || vidp_sys.free == nullptr || size <= 0) {
    PRINT_string("VIDP: cannot allocate %d bytes for %s\n", size, label);
    return nullptr;
  }
  void* p = vidp_sys.alloc(label, size, alignment, offset, vidp_sys.flags);
  if (p == nullptr) PRINT_string("VIDP: out of memory for %s (%d bytes)\n", label, size);
  return p;
}

void Free(void* block) {
  if (block != nullptr && vidp_sys.free != nullptr) vidp_sys.free(block);
}

int16_t FRAME::GetWidth() { return picture != nullptr ? int16_t(picture->width.get()) : 0; }
int16_t FRAME::GetHeight() { return picture != nullptr ? int16_t(picture->height.get()) : 0; }

void FRAME_LIST::PushTail(FRAME* f) {
  f->next = nullptr;
  f->prev = tail;
  if (tail != nullptr) tail->next = f;
  else head = f;
  tail = f;
}

// Membership is not checked: the caller must pass a frame of this list, or head and tail go wrong.
void FRAME_LIST::Remove(FRAME* f) {
  if (f->prev != nullptr) f->prev->next = f->next;
  else head = f->next;
  if (f->next != nullptr) f->next->prev = f->prev;
  else tail = f->prev;
  f->prev = f->next = nullptr;
}

FRAME* FRAME_LIST::PopHead() {
  FRAME* f = head;
  if (f != nullptr) Remove(f);
  return f;
}

FRAME* FRAME_POOL::Take(int refs) {
  FRAME* f = free.PopHead();
  if (f == nullptr) return nullptr;
  inUse.PushTail(f);
  f->refcount = refs;
  return f;
}

void FRAME_POOL::Release(FRAME* frame) {
  if (frame == nullptr) return;
  // A frame taken with two references stays in use after the first call and moves to the free tail
  // on the second.
  if (--frame->refcount <= 0) {
    inUse.Remove(frame);
    free.PushTail(frame);
  }
}

DECODER::DECODER(const CODEC_IDATA* data) : mData(*data) {}

DECODER::~DECODER() { FreeChosenCodec(); }

int DECODER::ChooseCodec(CODEC* codec, CHUNK* chunk) {
  // Set before Init, so that the codec can already fetch the chunk there. The decoder owns the
  // codec from here on, even if Init fails.
  mFirst = chunk;
  mCodec = codec;
  return codec->Init(this, chunk);
}

void DECODER::FreeChosenCodec() {
  Delete(mCodec);
  mCodec = nullptr;
}

FRAME* DECODER::GetFrame(unsigned n) {
  // The callback receives this decoder and may choose a codec, so mCodec is tested again below.
  if (mCodec == nullptr && mFirst == nullptr) mData.getChunk(this, mData.streamer, &mFirst);
  return mCodec != nullptr ? mCodec->GetFrame(n) : nullptr;
}

unsigned DECODER::GetCurrentFrameNumber() { return mCodec != nullptr ? mCodec->GetCurrentFrameNumber() : 0; }
float DECODER::GetFrameRate() { return mCodec != nullptr ? mCodec->GetFrameRate() : 0.0f; }

void DECODER::ReleaseFrame(FRAME* frame) {
  if (mCodec != nullptr && frame != nullptr) mCodec->ReleaseFrame(frame);
}

CHUNK* DECODER::GetChunk() {
  if (mFirst != nullptr) {
    CHUNK* c = mFirst;
    mFirst = nullptr;
    return c;
  }
  CHUNK* c = nullptr;
  mData.getChunk(this, mData.streamer, &c);
  return c;
}

void DECODER::ReleaseChunk(CHUNK* chunk) {
  if (chunk != nullptr) mData.releaseChunk(this, mData.streamer, chunk);
}

bool MAD_CODEC_is_chunk_for_codec(uint32_t tag) {
  return tag == Tag("MADm") || tag == Tag("MADe") || tag == Tag("MADk");
}
bool VP6_CODEC_is_chunk_for_codec(uint32_t tag) { return tag == Tag("MV0F") || tag == Tag("MV0K"); }
bool VP6_CODEC_is_head_chunk_for_codec(uint32_t tag, uint32_t codecWord) {
  return tag == Tag("MVhd") && codecWord != Tag("mpeg");
}

}  // namespace VIDP
