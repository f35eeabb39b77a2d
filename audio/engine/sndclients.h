// A short fixed list of client functions, called in the order they came.
#pragma once

#include <algorithm>

namespace Snd {

struct SndClientList {
  static constexpr int kMax = 6;
  void (*fn[kMax])() = {};
  int count = 0;

  // The previous count, or -1 when every place is taken.
  int Add(void (*client)()) {
    if (count >= kMax) return -1;
    fn[count] = client;
    return count++;
  }
  // Removes the first equal entry and closes the gap.
  void Remove(void (*client)()) {
    auto* end = fn + count;
    auto* it = std::find(fn, end, client);
    if (it == end) return;
    std::copy(it + 1, end, it);
    fn[--count] = nullptr;
  }
  void CallAll() const {
    for (int i = 0; i < count; ++i) fn[i]();
  }
};

}  // namespace Snd
