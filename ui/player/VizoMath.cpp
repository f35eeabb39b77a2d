/*
 * Keeps the state stack in one pool block reached through static members, so all callers share a
 * single stack. ClipStackInit must succeed first; until then a push or pop returns false and the
 * top is null. Push and pop only move the index of the top entry, while the matrix helpers work on
 * the caller's matrices and never touch the stack.
 */
#include "ui/player/VizoMath.h"

#include <cstring>

#include "ui/player/VeskaPoolManager.h"

VizoMath::StackEntry* VizoMath::m_pStackBase = nullptr;
void* VizoMath::m_pAllocatedBase = nullptr;
uint16_t VizoMath::m_nStackCapacity = 0;
uint16_t VizoMath::m_nStackCount = 0;

namespace {
uint32_t BlockBytes(int capacity) { return static_cast<uint32_t>(capacity) * sizeof(VizoMath::StackEntry) + 16; }
}  // namespace

bool VizoMath::ClipStackInit(int capacity) {
  ClipStackShutdown();
  if (capacity < 1 || capacity > 0xFFFF || gpNonGCPoolManager == nullptr) return false;
  m_pAllocatedBase = gpNonGCPoolManager->Allocate(BlockBytes(capacity));
  if (m_pAllocatedBase == nullptr) return false;
  const uintptr_t p = reinterpret_cast<uintptr_t>(m_pAllocatedBase);
  // Rounds up to a multiple of 16, using the 16 spare bytes of BlockBytes: an address ending in
  // 0x8 moves on by 8, one ending in 0x0 stays.
  m_pStackBase = reinterpret_cast<StackEntry*>((p + 15) & ~static_cast<uintptr_t>(15));
  m_nStackCapacity = static_cast<uint16_t>(capacity);
  m_nStackCount = 0;
  ClipStackMakeUnit();
  return true;
}

void VizoMath::ClipStackShutdown() {
  // The block's size comes from the capacity, so the capacity is cleared only afterwards.
  if (m_pAllocatedBase != nullptr) gpNonGCPoolManager->Deallocate(m_pAllocatedBase, BlockBytes(m_nStackCapacity));
  m_pAllocatedBase = nullptr;
  m_pStackBase = nullptr;
  m_nStackCapacity = 0;
  m_nStackCount = 0;
}

VizoMath::StackEntry* VizoMath::ClipStackTop() { return m_pStackBase != nullptr ? &m_pStackBase[m_nStackCount] : nullptr; }

void VizoMath::ClipStackMakeUnit() {
  StackEntry* top = ClipStackTop();
  if (top == nullptr) return;
  std::memset(&top->matrix, 0, sizeof(top->matrix));
  for (int i = 0; i < 4; ++i) top->matrix.m[i][i] = 1.0f;
  top->cxform = VizoCXForm::Unit();
}

// Drawing that nests deeper than the stack stays at its top entry.
bool VizoMath::ClipStackPushUnit() {
  // A capacity of 4 allows three pushes, to indices 1, 2 and 3.
  if (m_pStackBase == nullptr || m_nStackCount + 1 >= m_nStackCapacity) return false;
  ++m_nStackCount;
  ClipStackMakeUnit();
  return true;
}

bool VizoMath::ClipStackPush() {
  if (m_pStackBase == nullptr || m_nStackCount + 1 >= m_nStackCapacity) return false;
  m_pStackBase[m_nStackCount + 1] = m_pStackBase[m_nStackCount];
  ++m_nStackCount;
  return true;
}

bool VizoMath::ClipStackPop() {
  if (m_pStackBase == nullptr || m_nStackCount == 0) return false;
  --m_nStackCount;
  return true;
}

void VizoMath::MatConvert(Mat44_t& out, const VizoMatrix& m) {
  const Mat44_t r = {{{m.a, m.b, 0.0f, 0.0f}, {m.c, m.d, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {m.tx, m.ty, 0.0f, 1.0f}}};
  out = r;
}

void VizoMath::MatMul2d(Mat44_t& out, const Mat44_t& A, const Mat44_t& B) {
  // Copied first because out may be an input. A applies before B: a move by 10 in x, then a scale
  // by 2, gives m[3][0] = 10 * 2 + 0 * 0 + 0 = 20.
  const Mat44_t a = A;
  const Mat44_t b = B;
  out.m[0][0] = a.m[0][0] * b.m[0][0] + a.m[0][1] * b.m[1][0];
  out.m[0][1] = a.m[0][0] * b.m[0][1] + a.m[0][1] * b.m[1][1];
  out.m[1][0] = a.m[1][0] * b.m[0][0] + a.m[1][1] * b.m[1][0];
  out.m[1][1] = a.m[1][0] * b.m[0][1] + a.m[1][1] * b.m[1][1];
  out.m[3][0] = a.m[3][0] * b.m[0][0] + a.m[3][1] * b.m[1][0] + b.m[3][0];
  out.m[3][1] = a.m[3][0] * b.m[0][1] + a.m[3][1] * b.m[1][1] + b.m[3][1];
}
