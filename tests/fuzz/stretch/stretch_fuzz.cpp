// Time stretch over arbitrary analysis data: slower and faster, whatever the
// periods, shifts and lengths say, it reads only the data it was given and the
// samples it asked its source for, and always hands out what was asked.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/engine/sndmem.h"
#include "audio/engine/timestretch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static std::vector<uint8_t> heap(1 << 16);
  Snd::SNDMEMI_init(heap.data(), int(heap.size()));
  const std::vector<uint8_t> analysis(data, data + size);  // exact-size copy for the sanitizers
  // The source: an exact-size array of what twelve requests may need at most.
  std::vector<float> source(12 * (2 * 96 + 4 * Snd::kStretchMaxPeriod), 1.0f);
  for (const int ratio : {3072, 5120, 8192, 2048}) {
    Snd::SRCSTATE src;
    Snd::SFILTER_initSOURCE(&src, source.data());
    src.node.order = Snd::kOrderSource;
    Snd::TIMESTRETCHSTATE stretch;
    Snd::SFILTER_timestretchinit(&stretch, analysis.data(), int(analysis.size()), -1);
    Snd::SFILTER_timestretchsetratio(&stretch, ratio);
    stretch.node.order = Snd::kOrderStretch;
    Snd::SFILTERNODE* head = nullptr;
    Snd::SFILTER_add(&head, &src.node);
    Snd::SFILTER_add(&head, &stretch.node);
    std::vector<float> a(414), b(414);
    for (int call = 0; call < 12; ++call) {
      if (stretch.remaining > 0) {
        const int need = Snd::stretchframesneeded(&stretch, 96);
        if (src.read + need > source.data() + source.size()) break;
      } else if (src.read + 200 > source.data() + source.size()) {
        break;
      }
      const bool stretching = stretch.remaining > 0 && stretch.period > 0;
      const int r = head->process(head, 96, a.data(), b.data(), 0);
      if (stretching && r != 96) __builtin_trap();
    }
    Snd::SFILTER_timestretchrestore(&stretch.node);
  }
  Snd::SNDMEMI_restore();
  return 0;
}
