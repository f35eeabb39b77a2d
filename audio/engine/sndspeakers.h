// Speaker layouts and the gain tables that place a sound's azimuth between the
// two speakers around it with equal power. Built once at start-up, so that
// positioning a voice costs one table read per speaker.
#pragma once

#include <cstdint>

namespace Snd {

struct SNDGAINPAIR {
  float from;  // the speaker the angle starts at
  float to;    // the speaker it runs to
};

struct SndSpeakers {
  int count = 0;         // speakers with a direction
  float angles[5] = {};  // degrees, ascending
  int foldDownTarget = 0;
  uint8_t* tables[5] = {};  // 256 gains of 0..127 each, by azimuth / 256
  // Per sound layout (a sound of 1 to 6 channels), each channel's direction.
  uint16_t defaultAzimuths[6][6] = {};
};
SndSpeakers& sndspeakers();

// Layout for 1, 2, 4 or 6 output channels (anything else is taken as 2).
void SNDI_spkrconfig(int totalOutputChannels);
// The direction the layout gives channel `channel` of a sound of `channels`
// channels: a stereo pair left and right (on a stereo output fully, else at 45
// degrees), four channels at the corners, a fifth in the centre; 0 outside.
uint16_t SNDI_defaultazimuth(int channels, int channel);
// False when the engine heap cannot hold the tables.
bool SNDI_precalcaztospkrvol();
void SNDI_freespkrtable();
// Each speaker's gain, 0 to 1, for an azimuth (0 to 65535 a full turn).
void SNDI_aztospkrvol(int azimuth, float* gains);
// Sine and cosine of 90 degrees times how far `at` lies from `from` to `to`.
void SNDI_equalpower(SNDGAINPAIR* pair, float from, float to, float at);

}  // namespace Snd
