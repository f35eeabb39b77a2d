// The game's 8-bit string: one pointer to zero-terminated characters preceded by a
// block header (length, reference count, capacity).
//
// Copies share one buffer and count references; anything that changes the
// characters first makes the buffer private. Buffers come from the class's own
// block allocator, which carves variable-size blocks out of large string pools
// taken from memory pool 0, so the many short-lived strings of the game do not
// fragment the general pools. The empty string is one shared buffer. Strings are
// made and changed on the main thread only.
#pragma once

#include <cstdint>

class CString {
 public:
  // Directly before the characters. Links are offsets from the pool's first
  // block, so a header is five 32-bit words wherever the pool lies.
  struct BlockHeader {
    uint32_t prev;   // the block before it in its pool, by address
    uint32_t next;   // the block after it
    uint32_t word3;  // allocated: the length; free: next in the free chain
    uint32_t word4;  // allocated: the reference count; free: previous in the free chain
    uint32_t sizeflags;  // bits 8-31 the data capacity; 0x80 free; 0x40 may be shared
  };
  struct PoolHeader {
    PoolHeader* next;
    uint32_t firstfree;  // offset of the first free block, or kNone
    uint32_t capacity;   // the data area, headers included
    uint32_t freebytes;  // the sum of the free blocks' data capacities
  };
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  static constexpr uint32_t kHeader = sizeof(BlockHeader);
  static_assert(sizeof(BlockHeader) == 20);

  CString();
  CString(const char* s);
  CString(const CString& o);
  ~CString();
  CString& operator=(const CString& o);
  CString& operator=(const char* s);
  CString& operator+=(const CString& o);
  CString& operator+=(const char* s);

  // min(len, length - pos) characters from pos; an empty string when pos is past
  // the end.
  CString substr(int pos, int len) const;
  // Makes the buffer private and returns character i; no bounds check.
  char& operator[](int i);
  void erase(int pos, int len);
  int find(char c, int pos = 0) const;
  int find(const char* s, int pos = 0) const;
  int rfind(const char* s, int pos) const;
  int compare(const char* s) const;
  int compare(int pos, int n, const char* s) const;
  const char* c_str() const { return m_data; }
  int length() const;
  static int StrLen(const char* p);

  // Once, at start-up: the first pool of 0x20000 bytes.
  static void InitPool();
  static int Align(int n);

  static PoolHeader* mempool;
  static int numfreepools;
  static char* emptystring;

  // For tests: the buffer's reference count and capacity, and whether every pool's
  // chains and free-byte counts agree.
  static int RefCount(const CString& s);
  static int Capacity(const CString& s);
  static int PoolCount();
  static bool CheckPools();
  // For tests that restart the memory system in one process: forgets every pool
  // (their memory went with the banks) so the next string starts afresh.
  static void ForgetPools();

 private:
  static BlockHeader* Alloc(int n);
  static void DeAlloc(BlockHeader* b);
  static BlockHeader* UpsizeBlock(BlockHeader* b, int n, bool exact);
  static void DownsizeBlock(PoolHeader* pool, BlockHeader* b, uint32_t n);
  static PoolHeader* OwnerPool(const BlockHeader* b);
  static char* Empty();

  static BlockHeader* Header(char* data) { return reinterpret_cast<BlockHeader*>(data - kHeader); }
  static char* Data(BlockHeader* b) { return reinterpret_cast<char*>(b) + kHeader; }
  void Set(const char* s, int n);
  void Release();
  void MakePrivate(int capacity);

  char* m_data;
};
