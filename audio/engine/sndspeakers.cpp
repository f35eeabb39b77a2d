/*
 * Holds the speaker layout and turns an azimuth into one gain per speaker. SNDI_spkrconfig fills
 * in the count and angles, SNDI_precalcaztospkrvol builds one table per speaker from them, and
 * SNDI_aztospkrvol only reads those tables. They share the single record from sndspeakers(), so a
 * change of layout needs the tables built again.
 */
#include "audio/engine/sndspeakers.h"

#include <cmath>

#include "audio/engine/sndmath.h"
#include "audio/engine/sndmem.h"

namespace Snd {

SndSpeakers& sndspeakers() {
  static SndSpeakers speakers;
  return speakers;
}

void SNDI_spkrconfig(int channels) {
  SndSpeakers& s = sndspeakers();
  struct Layout {
    int count;
    float angles[5];
    int target;
  };
  static const Layout kMono{1, {0}, 0}, kStereo{2, {90, 270}, 1},
      kQuad{4, {45, 135, 225, 315}, 2}, kSurround{5, {0, 45, 135, 225, 315}, 3};
  // Speakers are stored by rising angle, not left first: in stereo, index 0 is the one at 90
  // degrees, the right.
  const Layout& l = channels == 1 ? kMono : channels == 4 ? kQuad : channels == 6 ? kSurround : kStereo;
  s.count = l.count;
  for (int i = 0; i < 5; ++i) s.angles[i] = l.angles[i];
  s.foldDownTarget = l.target;
  // Left and right, then left and right behind, then the centre.
  const uint16_t pair[2] = {uint16_t(channels == 2 ? 0xc000 : 0xe000), uint16_t(channels == 2 ? 0x4000 : 0x2000)};
  const uint16_t quad[6] = {0xe000, 0x2000, 0xa000, 0x6000, 0, 0};
  for (int n = 1; n <= 6; ++n) {
    uint16_t* row = s.defaultAzimuths[n - 1];
    for (int c = 0; c < 6; ++c) row[c] = 0;
    if (n == 2 || n == 3) row[0] = pair[0], row[1] = pair[1];
    if (n >= 4)
      for (int c = 0; c < 6; ++c) row[c] = quad[c];
  }
}

uint16_t SNDI_defaultazimuth(int channels, int channel) {
  if (channels < 1 || channels > 6 || channel < 0 || channel >= 6) return 0;
  return sndspeakers().defaultAzimuths[channels - 1][channel];
}

// The squares of the two gains add up to 1, so loudness holds steady across the pair. From 45 to
// 135 degrees, 60 is a sixth of the way: 0.966 and 0.259. `from` and `to` must differ.
void SNDI_equalpower(SNDGAINPAIR* pair, float from, float to, float at) {
  const float angle = 1.57079632679f * (at - from) / (to - from);
  pair->from = std::cos(angle);
  pair->to = std::sin(angle);
}

bool SNDI_precalcaztospkrvol() {
  SndSpeakers& s = sndspeakers();
  // Lets the tables be rebuilt without leaking the earlier ones.
  SNDI_freespkrtable();
  for (int i = 0; i < s.count; ++i) {
    s.tables[i] = static_cast<uint8_t*>(SNDMEMI_allocz(256));
    if (!s.tables[i]) {
      SNDI_freespkrtable();
      return false;
    }
  }
  for (int d = 0; d < 256; ++d) {
    for (int i = 0; i < s.count; ++i) s.tables[i][d] = s.count == 1 ? 127 : 0;
    // A single speaker gets full gain from every direction and has no pair to pan between.
    if (s.count == 1) continue;
    float at = float(d) * 360.0f / 256.0f;
    // The bracketing pair; past the last speaker the pair wraps round to the first.
    int a = s.count - 1, b = 0;
    for (int i = 0; i + 1 < s.count; ++i)
      if (at >= s.angles[i] && at < s.angles[i + 1]) a = i, b = i + 1;
    float from = s.angles[a], to = s.angles[b];
    // Unwraps the pair across 0 degrees. With four speakers, entry 240 is 337.5 degrees, between
    // 315 and 45, which becomes 405; a quarter of the way gives 117 and 49. Entry 16, at 22.5, is
    // first raised to 382.5.
    if (a > b) {
      to += 360.0f;
      if (at < from) at += 360.0f;
    }
    SNDGAINPAIR pair;
    SNDI_equalpower(&pair, from, to, at);
    s.tables[a][d] = static_cast<uint8_t>(SNDI_ftoiround(127.0f * pair.from));
    s.tables[b][d] = static_cast<uint8_t>(SNDI_ftoiround(127.0f * pair.to));
  }
  return true;
}

void SNDI_freespkrtable() {
  SndSpeakers& s = sndspeakers();
  for (uint8_t*& t : s.tables) {
    SNDMEMI_free(t);
    t = nullptr;
  }
}

// `gains` needs room for one value per speaker. The azimuth wraps at a full turn, and a speaker
// without a table gets 0.
void SNDI_aztospkrvol(int azimuth, float* gains) {
  const SndSpeakers& s = sndspeakers();
  const int d = (azimuth & 0xffff) >> 8;
  for (int i = 0; i < s.count; ++i) gains[i] = s.tables[i] ? float(s.tables[i][d]) / 127.0f : 0.0f;
}

}  // namespace Snd
