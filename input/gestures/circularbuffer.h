// A fixed ring of the last N values: age 0 is the newest. Clearing forgets the
// count but keeps the stored values, so age 0 of a cleared ring reads slot 0.
#pragma once

namespace Vorn::Zemba {

template <class T, int N>
class CircularBuffer {
 public:
  void Push(const T& value) {
    mNewest = (mNewest + 1) % N;
    mValues[mNewest] = value;
    if (mCount < N) ++mCount;
  }
  // No check against the count, as the filters rely on reading cleared slots.
  const T& operator[](int age) const { return mValues[((mNewest - age) % N + N) % N]; }
  T& operator[](int age) { return mValues[((mNewest - age) % N + N) % N]; }
  // Moves on by one slot without writing it and returns that slot.
  T& Advance() {
    mNewest = (mNewest + 1) % N;
    if (mCount < N) ++mCount;
    return mValues[mNewest];
  }
  void Clear() {
    mNewest = 0;
    mCount = 0;
  }
  int Count() const { return mCount; }
  bool Empty() const { return mCount == 0; }
  static constexpr int Capacity() { return N; }

 private:
  T mValues[N] = {};
  int mNewest = 0;
  int mCount = 0;
};

}  // namespace Vorn::Zemba
