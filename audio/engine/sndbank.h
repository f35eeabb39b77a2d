// Sample banks: the play options every sound starts from, the bank image with its
// patch table, the tag lists patches are written in, the timbres parsed from them
// and the table of registered banks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Snd {

constexpr int kErrBadSlot = -8;
constexpr int kErrNoSlot = -9;
constexpr int kErrLoading = -18;

struct SNDPLAYOPTS {
  uint8_t volume;
  uint8_t controller;
  uint8_t note;
  uint8_t velocity;
  uint8_t dryLevel;
  uint8_t effectSend;
  uint8_t spare0, spare1;  // carried along by copies
  uint16_t azimuth;
  int16_t azimuthOffset;
  uint16_t pitchMultiplier;  // 4096 = 1.0
  uint16_t timeMultiplier;   // 4096 = 1.0
  uint16_t multiplier3;
  uint16_t spare2;
  uint16_t lowPass;   // 65535 = open
  uint16_t highPass;  // 0 = open
};
static_assert(sizeof(SNDPLAYOPTS) == 24);

int SNDplaysetdef(SNDPLAYOPTS* options);
// Keeps the time multiplier within half to double speed.
void SNDI_checkplayopts(SNDPLAYOPTS* options);

// Reads a 1- to 4-byte big-endian signed value; shorter values are sign-extended.
int32_t SNDI_getb(const uint8_t* bytes, int length);

// A cursor over a tag list that never leaves [pos, end).
struct SNDTAGINFO {
  const uint8_t* pos = nullptr;
  const uint8_t* end = nullptr;
  const uint8_t* value = nullptr;  // the value bytes of the last tag
  uint32_t length = 0;
  int32_t number = 0;  // the value read as a number when at most 4 bytes long
};
constexpr int kTagOverrun = -1;
// The next tag (padding skipped), with its value in the cursor; 0xFF, 0xFE and
// 0xFD come back without a value. kTagOverrun when the list runs off its end.
int SNDI_gettag(SNDTAGINFO* info);

// The bank image as it lies in memory (big-endian).
struct BANKVER5;
// True when every count, offset and size in the image lies inside `size` bytes;
// otherwise false with a line on the print channel.
bool SNDI_bankcheck(const BANKVER5* image, size_t size);
int SNDBANKI_patchcount(const BANKVER5* image);
// The header to keep: the sum of the two header sizes.
uint32_t SNDBANKI_headersize(const BANKVER5* image);
// The patch's address, or null for an empty entry or an index outside the bank.
const uint8_t* SNDBANKI_getppatch(const BANKVER5* image, int patch);

constexpr int kMaxChannels = 6;
constexpr int kMaxUserData = 4;

// One timbre of a patch.
struct SNDIPATCHHEADER {
  // Tags 0x00-0x2A and 0x80-0xAD by number.
  struct Kept {
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    int32_t value = 0;
    bool present = false;
  };
  static constexpr int kKeptSlots = 0x2B + 0x2E;
  Kept kept[kKeptSlots];
  Kept* Tag(int tag);  // null outside the kept ranges
  const Kept* Tag(int tag) const;

  uint8_t minVelocity = 0, maxVelocity = 127, minNote = 0, maxNote = 127;
  uint8_t priority = 0, rootNote = 60;
  int8_t voiceTag = -1;
  uint8_t envCount = 1;
  int8_t pitchModDepth = 0;
  uint8_t pan = 64, panRange = 0, volume = 127, volumeRange = 0;
  int16_t pitchCents = 0, detuneRange = 0;
  const uint8_t* volumeCurve = nullptr;    // 128 entries
  const uint8_t* pitchModTable = nullptr;  // 128 entries
  const uint8_t* envelope = nullptr;       // envCount big-endian pairs; null = the default
  uint8_t envStart = 127;
  const uint8_t* tremolo = nullptr;
  uint8_t tremoloLength = 0, tremoloStart = 0;
  const uint8_t* vibrato = nullptr;
  uint8_t vibratoLength = 0;
  int16_t vibratoDepth = 0;
  uint8_t vibratoRandom = 0;
  int16_t patchPitchRange = 0;
  struct Block {
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
  };
  Block userData[kMaxUserData];
  int userDataCount = 0;
  uint8_t version = 2, channels = 1;
  uint16_t sampleRate = 24000;
  int32_t sampleCount = 0, loopStart = -1, loopLength = -1;
  int32_t dataOffset[kMaxChannels] = {};
  uint16_t flags = 512;
  Block setup[kMaxChannels];
  uint16_t azimuth[kMaxChannels] = {};
  uint8_t codec = 7;
  const uint8_t* next = nullptr;  // where the next timbre begins

  // Segment i of the envelope as (duration in ticks, level).
  void Segment(int i, int32_t* duration, int32_t* level) const;
};

// Parses the timbre at `at` (a tag list inside [bankStart, bankEnd)) into `out`,
// with every table checked against the bank. 1 when another timbre follows, 0 for
// the last, -1 (with a line on the print channel) for a broken timbre.
int SNDI_parsetimbre(const uint8_t* at, const uint8_t* bankStart, const uint8_t* bankEnd,
                     SNDIPATCHHEADER* out);
// The first timbre of a "PT" patch, or null when the patch is not one.
const uint8_t* SNDI_firsttimbre(const uint8_t* patch, const uint8_t* bankEnd);

// The attribute defaults: version 2, volume 127, pan 64, flags 512, no
// azimuths, no blocks.
void SND_attrsetdef(SNDIPATCHHEADER* header);
// A generic patch ("GSTR", four bytes, then a tag list ended by 0xFF or 0xFE):
// only channels [1], rate [48000], sample count [0], codec [10] and up to four
// user-data blocks count; the rest take the defaults with flags 4 and version
// 3, and each channel the layout's direction. False (with a line on the print
// channel when the list is broken) for anything else.
bool SNDI_patchtohdrgen(const uint8_t* patch, const uint8_t* end, SNDIPATCHHEADER* header);

// The bank table.
void SNDBANKI_settablesize(int count);
// Registers a checked image of `size` bytes; the slot, or -9 in *slot when none is
// free; a bank that fails its check is refused with -8.
int SNDbankadd(int* slot, const BANKVER5* image, size_t size);
int SNDbankremove(int slot);
int SNDBANKI_valid(int slot);
const BANKVER5* SNDBANKI_image(int slot);
// The bytes the slot's bank was added with (0 for an empty slot).
size_t SNDBANKI_size(int slot);
int SNDbankheadersize(int slot);
// Moves the header of the slot's image to dst (SNDbankheadersize bytes) and makes
// the slot point there.
int SNDbankheadercopy(void* dst, int slot);


// For loaders: a free slot marked loading (-9 when none); the checked image
// put in it (-8, with the slot freed, when it fails its check); a reserved slot
// given back.
int SNDBANKI_reserve();
int SNDBANKI_fill(int slot, const BANKVER5* image, size_t size);
void SNDBANKI_unreserve(int slot);

// Plays patch `patch` of the bank in `slot`: the handle of the last sound started,
// -8 for a bad slot or patch, -9 when no timbre could be played.
int SNDBANK_play(int slot, int patch, SNDPLAYOPTS* options);
int SNDBANKI_playpatch(const BANKVER5* image, const uint8_t* patchAt, int slot, int patch,
                       const SNDPLAYOPTS& options);

// The next value of the group-key counter, skipping 0, that no playing voice holds.
uint8_t SNDBANKI_findfreekey();
// Joins the sounds one patch play started: the ended ones are dropped; one left
// loses its key and owner flag; several share `key` with the last as the owner.
// The last live handle, or `lastResult` when none is left.
int SNDBANKI_groupsounds(const int* handles, int count, uint8_t key, int lastResult);

}  // namespace Snd
