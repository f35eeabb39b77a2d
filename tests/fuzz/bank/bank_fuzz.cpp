// The sample-bank reader on arbitrary bytes: it must never read outside the image,
// and every timbre of a bank it accepts must parse again with its tables, envelope
// and in-bank sample data inside the image. An accepted bank is then played as
// the game plays it: its first patches at a few notes and pitches, for 300 ms of
// output, from an exactly sized copy in console memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndcontrol.h"
#include "tests/support/fuzz_sound.h"

namespace {

void Play(const uint8_t* data, size_t size) {
  uint8_t* copy = FuzzBankCopy(data, size, MemMgr::DEF_POOL, 32, "fuzz bank");
  if (copy == nullptr) return;
  int slot = -1;
  if (Snd::SNDbankadd(&slot, reinterpret_cast<const Snd::BANKVER5*>(copy), size) >= 0) {
    std::vector<int> handles;
    const int patches = Snd::SNDBANKI_patchcount(reinterpret_cast<const Snd::BANKVER5*>(copy));
    for (int p = 0; p < patches && p < 6; ++p) {
      Snd::SNDPLAYOPTS o;
      Snd::SNDplaysetdef(&o);
      o.note = uint8_t(36 + 24 * (p % 3));
      o.pitchMultiplier = uint16_t(p % 2 == 0 ? 4096 : 65535);
      o.timeMultiplier = uint16_t(p % 2 == 0 ? 4096 : 8192);
      const int h = Snd::SNDBANK_play(slot, p, &o);
      if (h >= 0) handles.push_back(h);
    }
    FuzzSoundRun(300);
    for (int h : handles) Snd::SNDstop(h);
    FuzzSoundRun(10);
    Snd::SNDbankremove(slot);
  }
  MemMgr::Free(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = FuzzSoundUp();
  if (!ready) __builtin_trap();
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
  if (sum == 0xFFFFFFFFu) return -1;  // uses the reads so they stay
  Play(data, size);
  return 0;
}
