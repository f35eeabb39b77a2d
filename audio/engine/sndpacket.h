// Packet play: a sound fed block by block. Whoever produces the audio (a stream,
// a decoder) submits packets of frames with one data pointer per channel; the
// software mixer's source stages take them channel by channel as they play and
// report the frames played. A packet is released to its producer once every
// channel has taken it. Callbacks are collected while mixing and delivered by the
// audio thread after the mix, so the producer is never entered from the mixer.
#pragma once

#include <cstdint>

namespace Snd {

struct SNDPLAYOPTS;

constexpr int kErrRingFull = -13;

struct SNDSAMPLEFORMAT {
  uint16_t rate = 32000;
  uint8_t channels = 1;
  uint8_t codec = 7;
};

struct SNDSAMPLEATTR {
  uint16_t pitch = 4096;  // 4096 = 1.0
  uint8_t volume = 127;
  uint8_t mode = 0;       // the codec variant byte
  uint16_t azimuth[6] = {};
  const uint8_t* stretch[6] = {};  // time-stretch analysis per channel, or null
  int stretchSize[6] = {};
};

struct SNDPACKET {
  int32_t frames = 0;
  uint8_t first = 0;  // the first packet of a request
  const void* data[6] = {};
};

using SndPacketRelease = void (*)(const void* data, void* user);
using SndPacketFrames = void (*)(int player, int frames, void* user);

// The bytes a player with a ring of `packets` needs, the platform's packet
// state included.
int SNDPKTPLAY_overhead(int packets);
void SNDPKTPLAYI_settablesize(int count);
int SNDPKTPLAY_create(SndPacketRelease release, SndPacketFrames frames, void* user, void* memory, int size);
int SNDPKTPLAY_destroy(int player);
int SNDPKTPLAY_start(int player, const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attr, SNDPLAYOPTS* options);
int SNDPKTPLAY_submit(int player, const SNDPACKET* packet);
int SNDPKTPLAY_submitspace(int player);
int SNDPKTPLAY_framesoutstanding(int player);
int SNDPKTPLAY_stop(int player);

// For the mixer's source stages: the next packet's data of a channel (null when
// none is queued) with its frame count and first flag.
const void* SNDPKTPLAYI_get(int player, int channel, int* frames, int* first);
void SNDPKTPLAYI_freeframes(int player, int channel, int frames);
int SNDPKTPLAYI_voicetopackethandle(int voice);
// The channel (0 to channels - 1) whose voice has the highest number among the
// sound's first `channels` voices: the one that reports played frames, since
// the mixer reaches it last in a slice. 0 for a voice without members, -1 for
// a voice outside the table.
int SNDPKTPLAYI_gethighchannel(int voice, int channels);
void SNDPKTPLAYI_flushcallbackdata();

}  // namespace Snd
