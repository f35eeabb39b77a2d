// The sample-bank reader on arbitrary bytes: it must never read outside the image,
// and every timbre of a bank it accepts must parse again with its tables, envelope
// and in-bank sample data inside the image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/engine/sndbank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<uint8_t> bytes(data, data + size);  // exact-size copy for the sanitizers
  const auto* image = reinterpret_cast<const Snd::BANKVER5*>(bytes.data());
  if (!Snd::SNDI_bankcheck(image, bytes.size())) return 0;
  const uint8_t* start = bytes.data();
  const uint8_t* end = start + Snd::SNDBANKI_headersize(image);
  unsigned sum = 0;
  for (int p = 0; p < Snd::SNDBANKI_patchcount(image); ++p) {
    const uint8_t* patch = Snd::SNDBANKI_getppatch(image, p);
    if (patch == nullptr) continue;
    const uint8_t* timbre = Snd::SNDI_firsttimbre(patch, end);
    if (timbre == nullptr) __builtin_trap();
    Snd::SNDIPATCHHEADER h;
    for (int more = 1; more == 1; timbre = h.next) {
      more = Snd::SNDI_parsetimbre(timbre, start, end, &h);
      if (more < 0) __builtin_trap();
      for (int i = 0; i < h.envCount; ++i) {
        int32_t duration = 0, level = 0;
        h.Segment(i, &duration, &level);
        sum += unsigned(duration) + unsigned(level);
      }
      if (h.volumeCurve != nullptr) sum += h.volumeCurve[127];
      if (h.pitchModTable != nullptr) sum += h.pitchModTable[127];
      if (h.tremolo != nullptr && h.tremoloLength > 0) sum += h.tremolo[h.tremoloLength - 1];
      if (h.vibrato != nullptr && h.vibratoLength > 0) sum += h.vibrato[h.vibratoLength - 1];
      if ((h.flags == 0 || (h.flags & 0x4) != 0) && h.codec == 7 && h.sampleCount > 0)
        for (int c = 0; c < h.channels; ++c) sum += patch[h.dataOffset[c] + 2 * h.sampleCount - 1];
    }
  }
  return sum == 0xFFFFFFFFu ? -1 : 0;  // uses the reads so they stay
}
