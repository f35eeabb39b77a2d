// The movie library's base: its memory hooks, the chunk record, decoded frames,
// the codec interface and the decoder front that picks a codec from the first
// video chunk and hands frames out.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

struct SHAPE;
struct TAPSTRUCTtag;

namespace VIDP {

using AllocFn = void* (*)(const char* label, int size, int alignment, int offset, int flags);
using FreeFn = int (*)(void* block);

// The library takes every byte through these; the game sets them before it
// builds a player.
struct VIDP_SYSTEM {
  virtual ~VIDP_SYSTEM() = default;
  AllocFn alloc = nullptr;
  FreeFn free = nullptr;
  int flags = 0;
};
extern VIDP_SYSTEM vidp_sys;

// Null (with a line on the print channel) when the hooks are missing or refuse.
void* Alloc(const char* label, int size, int alignment = 0, int offset = 0);
void Free(void* block);

template <typename T, typename... Args>
T* New(const char* label, Args&&... args) {
  void* p = Alloc(label, static_cast<int>(sizeof(T)), alignof(T) > 16 ? int(alignof(T)) : 16, 0);
  return p != nullptr ? ::new (p) T(std::forward<Args>(args)...) : nullptr;
}
template <typename T>
void Delete(T* object) {
  if (object == nullptr) return;
  object->~T();
  Free(object);
}

constexpr uint32_t Tag(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}
// Chunk headers are little-endian; tags compare as the big-endian value of their
// four bytes in file order.
inline uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t ReadLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t ReadTag(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct CHUNK {
  uint8_t* chunk = nullptr;  // in the stream buffer, header included
  uint8_t* data = nullptr;   // what the codec reads: the chunk start for video chunks
  uint32_t size = 0;         // the header's size field
  uint32_t tag() const { return ReadTag(chunk); }
};

class FRAME {
 public:
  virtual ~FRAME() = default;
  virtual void Release() {}
  virtual int16_t GetWidth();
  virtual int16_t GetHeight();

  int kind = 0;  // 1 MAD, 3 VP6
  SHAPE* picture = nullptr;
  FRAME* prev = nullptr;  // the codec's intrusive frame lists
  FRAME* next = nullptr;
  int refcount = 0;
};

// An intrusive doubly linked list of frames.
struct FRAME_LIST {
  FRAME* head = nullptr;
  FRAME* tail = nullptr;
  void PushTail(FRAME* f);
  void Remove(FRAME* f);
  FRAME* PopHead();
};

// A codec's fixed pool of frames: handed out from the free list, back to its
// tail once the last reference is released.
struct FRAME_POOL {
  FRAME_LIST inUse;
  FRAME_LIST free;
  // Moves the free list's head to the in-use list with refs references; null
  // when none is free.
  FRAME* Take(int refs);
  void Release(FRAME* frame);
  // Destroys every frame of both lists.
  template <typename T>
  void DestroyAll() {
    for (FRAME_LIST* list : {&inUse, &free})
      while (FRAME* f = list->PopHead()) Delete(static_cast<T*>(f));
  }
};

class DECODER;

class CODEC {
 public:
  virtual ~CODEC() = default;
  virtual int Init(DECODER* decoder, CHUNK* chunk) = 0;  // 2 on success
  virtual FRAME* GetFrame(unsigned frameNumber) = 0;     // null at the end
  virtual unsigned GetCurrentFrameNumber() = 0;
  virtual float GetFrameRate() = 0;
  virtual void ReleaseFrame(FRAME* frame) = 0;
};

struct STREAMER;  // the player's cookie, opaque to the codecs
using GetChunkFn = void (*)(DECODER*, STREAMER*, CHUNK**);
using ReleaseChunkFn = void (*)(DECODER*, STREAMER*, CHUNK*);

struct CODEC_IDATA {
  STREAMER* streamer = nullptr;
  GetChunkFn getChunk = nullptr;
  ReleaseChunkFn releaseChunk = nullptr;
  unsigned spareFrames = 2;
};

class DECODER {
 public:
  explicit DECODER(const CODEC_IDATA* data);
  virtual ~DECODER();
  // Keeps the chunk as the first chunk for the codec; the codec's Init result.
  int ChooseCodec(CODEC* codec, CHUNK* chunk);
  void FreeChosenCodec();
  FRAME* GetFrame(unsigned n);
  unsigned GetCurrentFrameNumber();
  float GetFrameRate();
  void ReleaseFrame(FRAME* frame);
  CHUNK* GetChunk();
  void ReleaseChunk(CHUNK* chunk);

  bool HasCodec() const { return mCodec != nullptr; }
  const CODEC_IDATA& Data() const { return mData; }

 private:
  CHUNK* mFirst = nullptr;
  CODEC_IDATA mData;
  CODEC* mCodec = nullptr;
};

// Codec factories and the tag tests that route video chunks.
CODEC* MAD_CODEC_create();
CODEC* VP6_CODEC_create();
bool MAD_CODEC_is_chunk_for_codec(uint32_t tag);
bool VP6_CODEC_is_chunk_for_codec(uint32_t tag);
bool VP6_CODEC_is_head_chunk_for_codec(uint32_t tag, uint32_t codecWord);

}  // namespace VIDP
