/*
 * Validates sound bank images, keeps them in a table of slots and reads their patches into
 * SNDIPATCHHEADER. A bank enters through SNDbankadd, or through SNDBANKI_reserve followed by
 * SNDBANKI_fill when the slot is needed before the data; both run SNDI_bankcheck, which parses
 * each patch with the parser that playback headers come from. The table stores the caller's
 * pointer, so the image must stay in memory until SNDbankremove, which first stops the voices
 * using it. Numbers in a bank are big-endian, and parsed headers point into the image. The last
 * functions tie several voices into one group under a shared key.
 */
#include "audio/engine/sndbank.h"

#include <cstring>
#include <vector>

#include "audio/engine/sndcritical.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndspeakers.h"
#include "audio/engine/snduserdata.h"
#include "audio/engine/sndvoice.h"
#include "sdk/os/os.h"

namespace Snd {

// 20 bytes of header, then one 32-bit patch offset per patch.
struct BANKVER5 {};

namespace {

// Reading byte by byte gives the same value on any host and needs no alignment.
uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Get32(const uint8_t* p) { return Get16(p) << 16 | Get16(p + 2); }
const uint8_t* Bytes(const BANKVER5* image) { return reinterpret_cast<const uint8_t*>(image); }

// Samples of one channel in bytes for the codecs the mixer plays from memory.
uint64_t ChannelBytes(int codec, uint64_t samples) {
  // ADPCM rounds up to whole frames: 100 samples need 8 frames, so 64 bytes.
  switch (codec) {
    case 7: return samples * 2;                // PCM16
    case 18: return (samples + 13) / 14 * 8;  // ADPCM, 8-byte frames of 14 samples
    default: return 0;
  }
}

// Reports and returns false, so that checks can end in one return statement; Broken does the same
// for functions that return a negative code.
bool Fail(const char* what) {
  OSReport("sound banks: %s\n", what);
  return false;
}
int Broken(const char* what) {
  Fail(what);
  return -1;
}

}  // namespace

int SNDplaysetdef(SNDPLAYOPTS* o) {
  o->volume = 127;
  o->controller = 64;
  o->note = 60;
  o->velocity = 127;
  o->dryLevel = 127;
  o->effectSend = 0;
  o->azimuth = 0;
  o->azimuthOffset = 0;
  o->pitchMultiplier = 4096;
  o->timeMultiplier = 4096;
  o->multiplier3 = 4096;
  o->lowPass = 65535;
  o->highPass = 0;
  return 0;
}

void SNDI_checkplayopts(SNDPLAYOPTS* o) {
  // The limits are half and twice the default of 4096. The other options are left as given.
  if (o->timeMultiplier < 2048) o->timeMultiplier = 2048;
  if (o->timeMultiplier > 8192) o->timeMultiplier = 8192;
}

int32_t SNDI_getb(const uint8_t* bytes, int length) {
  uint32_t v = 0;
  for (int i = 0; i < length; ++i) v = v << 8 | bytes[i];
  // One to three bytes are sign-extended by shifting them to the top and back: the single byte FF
  // gives -1, and 80 00 gives -32768. Four bytes fill the word already, and a length of 0 gives 0.
  if (length > 0 && length < 4) {
    const int shift = 32 - 8 * length;
    return int32_t(v << shift) >> shift;
  }
  return int32_t(v);
}

int SNDI_gettag(SNDTAGINFO* t) {
  while (t->pos < t->end && *t->pos == 0xFC) ++t->pos;
  if (t->pos >= t->end) return kTagOverrun;
  const int tag = *t->pos++;
  t->value = nullptr;
  t->length = 0;
  t->number = 0;
  // Tags from 0xFD up stand alone, with no length or value behind them.
  if (tag >= 0xFD) return tag;
  if (t->pos >= t->end) return kTagOverrun;
  uint32_t length = *t->pos++;
  // A length byte of 0xFF announces a 32-bit length in the next four bytes, so the short form
  // reaches 254.
  if (length == 0xFF) {
    if (t->end - t->pos < 4) return kTagOverrun;
    length = Get32(t->pos);
    t->pos += 4;
  }
  // Compares the length with what is left instead of adding it to the pointer, which a huge length
  // could carry past the end of memory.
  if (size_t(t->end - t->pos) < length) return kTagOverrun;
  t->value = t->pos;
  t->length = length;
  // Only values of up to four bytes are also read as a number; for longer ones it stays 0 and the
  // caller uses the pointer.
  if (length <= 4) t->number = SNDI_getb(t->pos, int(length));
  t->pos += length;
  return tag;
}

int SNDBANKI_patchcount(const BANKVER5* image) { return int(Get16(Bytes(image) + 6)); }

uint32_t SNDBANKI_headersize(const BANKVER5* image) {
  return Get32(Bytes(image) + 8) + Get32(Bytes(image) + 12);
}

// The offset counts from the patch's own table word, not from the start of the bank. For patch 2
// the word lies at 28, so an offset of 100 leads to byte 128. A zero word marks an empty patch.
// The offset is not tested here, so the image must have passed SNDI_bankcheck.
const uint8_t* SNDBANKI_getppatch(const BANKVER5* image, int patch) {
  if (patch < 0 || patch >= SNDBANKI_patchcount(image)) return nullptr;
  const uint8_t* word = Bytes(image) + 20 + 4 * patch;
  const uint32_t offset = Get32(word);
  return offset == 0 ? nullptr : word + offset;
}

const uint8_t* SNDI_firsttimbre(const uint8_t* patch, const uint8_t* bankEnd) {
  if (bankEnd - patch < 4 || patch[0] != 'P' || patch[1] != 'T') return nullptr;
  return patch + 4;
}

// Packs the two tag ranges in use into one array: 0x00 to 0x2A take entries 0 to 42, and 0x80 to
// 0xAD take 43 to 88. Other tags have no entry and are skipped by the parser.
SNDIPATCHHEADER::Kept* SNDIPATCHHEADER::Tag(int tag) {
  if (tag >= 0 && tag <= 0x2A) return &kept[tag];
  if (tag >= 0x80 && tag <= 0xAD) return &kept[0x2B + tag - 0x80];
  return nullptr;
}
const SNDIPATCHHEADER::Kept* SNDIPATCHHEADER::Tag(int tag) const {
  return const_cast<SNDIPATCHHEADER*>(this)->Tag(tag);
}

void SNDIPATCHHEADER::Segment(int i, int32_t* duration, int32_t* level) const {
  // Without a table there is one segment that holds full level for the longest time an int32_t can
  // express. The index is not checked, so it must be below envCount.
  if (envelope == nullptr) {
    *duration = 0x7fffffff;
    *level = 127;
    return;
  }
  *duration = int32_t(Get32(envelope + 8 * i));
  *level = int32_t(Get32(envelope + 8 * i + 4));
}

// Works in two passes: the tag list is collected first, then fields are filled from it with
// defaults for absent tags, so the order of tags in the bank does not matter. Returns 1 when
// another timbre follows at `next`, 0 after the last one and -1 when the data is broken. The
// header's pointers lead into the bank and live no longer than it does.
int SNDI_parsetimbre(const uint8_t* at, const uint8_t* bankStart, const uint8_t* bankEnd,
                     SNDIPATCHHEADER* h) {
  *h = SNDIPATCHHEADER{};
  SNDTAGINFO cursor{at, bankEnd};
  int tag = 0;
  for (;;) {
    tag = SNDI_gettag(&cursor);
    if (tag == kTagOverrun) return Broken("a timbre's tag list runs past the end of its bank");
    if (tag == 0xFF || tag == 0xFE) break;
    // Tag 0x14 may occur several times and each is listed, up to kMaxUserData. In the kept entries
    // below, a repeated tag replaces the earlier one.
    if (tag == 0x14 && h->userDataCount < kMaxUserData)
      h->userData[h->userDataCount++] = {cursor.value, cursor.length};
    SNDIPATCHHEADER::Kept* k = h->Tag(tag);
    if (k != nullptr) *k = {cursor.value, cursor.length, cursor.number, true};
  }
  h->next = cursor.pos;

  auto num = [&](int t, int32_t fallback) {
    // Tag must have an entry for `t`, as the result is used unchecked.
    const SNDIPATCHHEADER::Kept* k = h->Tag(t);
    return k->present ? k->value : fallback;
  };
  // A table is an offset counted from its own value bytes; it must lie whole in the bank.
  bool tablesFit = true;
  auto table = [&](int t, uint64_t bytes) -> const uint8_t* {
    const SNDIPATCHHEADER::Kept* k = h->Tag(t);
    if (!k->present) return nullptr;
    // Signed 64-bit arithmetic lets a table lie before its tag and still catches one before the
    // bank. Value bytes at offset 200 holding -50 put the table at 150.
    const int64_t from = int64_t(k->bytes - bankStart) + k->value;
    if (from < 0 || uint64_t(from) + bytes > uint64_t(bankEnd - bankStart)) {
      tablesFit = false;
      return nullptr;
    }
    return bankStart + from;
  };
  // Values arrive sign-extended, and the casts restore the unsigned ones: a one-byte 200 is read
  // as -56 and becomes 200 again.
  h->minVelocity = uint8_t(num(0x01, 0));
  h->maxVelocity = uint8_t(num(0x02, 127));
  h->minNote = uint8_t(num(0x03, 0));
  h->maxNote = uint8_t(num(0x04, 127));
  h->priority = uint8_t(num(0x06, 0));
  h->rootNote = uint8_t(num(0x07, 60));
  h->voiceTag = int8_t(num(0x08, -1));
  // Has to be set before the envelope table is looked up, since the count gives that table's size.
  // The tremolo and vibrato lengths precede their tables for the same reason.
  h->envCount = uint8_t(num(0x09, 1));
  h->pitchModDepth = int8_t(num(0x0A, 0));
  h->pan = uint8_t(num(0x0C, 64));
  h->panRange = uint8_t(num(0x0D, 0));
  h->volume = uint8_t(num(0x0E, 127));
  h->volumeRange = uint8_t(num(0x0F, 0));
  h->pitchCents = int16_t(num(0x10, 0));
  h->detuneRange = int16_t(num(0x11, 0));
  h->volumeCurve = table(0x12, 128);
  h->pitchModTable = table(0x17, 128);
  h->envelope = table(0x19, uint64_t(h->envCount) * 8);
  if (h->envelope == nullptr) h->envCount = 1;  // the default envelope has one segment
  h->envStart = uint8_t(num(0x1C, 127));
  h->tremoloLength = uint8_t(num(0x1E, 0));
  h->tremolo = table(0x1D, h->tremoloLength);
  h->tremoloStart = uint8_t(num(0x1F, 0));
  h->vibratoLength = uint8_t(num(0x21, 0));
  h->vibrato = table(0x20, h->vibratoLength);
  h->vibratoDepth = int16_t(num(0x22, 0));
  h->vibratoRandom = uint8_t(num(0x23, 0));
  h->patchPitchRange = int16_t(num(0x24, 0));
  h->version = uint8_t(num(0x80, 2));
  h->channels = uint8_t(num(0x82, 1));
  h->sampleRate = uint16_t(num(0x84, 24000));
  h->sampleCount = num(0x85, 0);
  h->loopStart = num(0x86, -1);
  h->loopLength = num(0x87, -1);
  h->flags = uint16_t(num(0x8C, 512));
  h->codec = uint8_t(num(0xA0, 7));
  // The tags of the six channels are not consecutive, so they are looked up by channel number.
  static constexpr uint8_t kOffsetTags[kMaxChannels] = {0x88, 0x89, 0x94, 0x95, 0xA2, 0xA3};
  static constexpr uint8_t kAzimuthTags[kMaxChannels] = {0x9C, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7};
  static constexpr uint8_t kSetupTags[kMaxChannels] = {0x98, 0x99, 0x9A, 0x9B, 0xA4, 0xA5};
  for (int c = 0; c < kMaxChannels; ++c) {
    h->dataOffset[c] = num(kOffsetTags[c], 0);
    h->azimuth[c] = uint16_t(num(kAzimuthTags[c], 0));
    const SNDIPATCHHEADER::Kept* s = h->Tag(kSetupTags[c]);
    if (s->present) h->setup[c] = {s->bytes, s->length};
  }

  // Tested after the fields are filled, so one test covers all the table lookups.
  if (!tablesFit) return Broken("a timbre's table lies outside its bank");
  if (h->channels < 1 || h->channels > kMaxChannels)
    return Broken("a timbre has no channels or more than six");
  // The layout's direction for each channel, on top of the timbre's own; a stereo
  // timbre folded down to stereo takes the layout's pair alone.
  const bool stereoFold = h->channels == 2 && sndspeakers().foldDownTarget == 1;
  for (int c = 0; c < kMaxChannels; ++c) {
    if (stereoFold) h->azimuth[c] = 0;
    h->azimuth[c] = uint16_t(h->azimuth[c] + SNDI_defaultazimuth(h->channels, c));
  }
  // A count of 0 can remain only when there is an envelope table, as a timbre without one was
  // given a count of 1.
  if (h->envCount < 1) return Broken("a timbre's envelope has no segments");
  for (int i = 0; i < h->envCount; ++i) {
    int32_t duration = 0, level = 0;
    h->Segment(i, &duration, &level);
    if (level < 0 || level > 127) return Broken("a timbre's envelope level is outside 0 to 127");
  }
  if (h->sampleCount < 0) return Broken("a timbre's sample count is negative");
  // A loop end is the last sample the voice plays: it must be one of the sample's.
  if (h->loopLength >= h->sampleCount) return Broken("a timbre's loop ends past its sample");
  return tag == 0xFE ? 1 : 0;
}

void SND_attrsetdef(SNDIPATCHHEADER* h) { *h = SNDIPATCHHEADER{}; }

// Reads the other patch form, which starts with GSTR and keeps its tags from byte 8. It has its
// own defaults, and they are set before the signature is tested, so a rejected patch still leaves
// them in `h`. Tag values go straight into the fields, and the kept entries are not filled.
bool SNDI_patchtohdrgen(const uint8_t* patch, const uint8_t* end, SNDIPATCHHEADER* h) {
  SND_attrsetdef(h);
  h->sampleRate = 48000;
  h->codec = 10;
  h->flags = 4;
  h->version = 3;
  if (patch == nullptr || end - patch < 8 || std::memcmp(patch, "GSTR", 4) != 0) return false;
  SNDTAGINFO cursor{patch + 8, end};
  for (;;) {
    const int tag = SNDI_gettag(&cursor);
    if (tag == kTagOverrun) {
      Broken("a generic patch's tag list runs past its end");
      return false;
    }
    if (tag == 0xFF || tag == 0xFE) break;
    switch (tag) {
      case 0x82: h->channels = uint8_t(cursor.number); break;
      case 0x84: h->sampleRate = uint16_t(cursor.number); break;
      case 0x85: h->sampleCount = cursor.number; break;
      case 0xA0: h->codec = uint8_t(cursor.number); break;
      case 0x14:
        if (h->userDataCount < kMaxUserData) h->userData[h->userDataCount++] = {cursor.value, cursor.length};
        break;
      default: break;
    }
  }
  h->next = cursor.pos;
  if (h->channels < 1 || h->channels > kMaxChannels) {
    Broken("a generic patch has no channels or more than six");
    return false;
  }
  if (h->sampleCount < 0) {
    Broken("a generic patch's sample count is negative");
    return false;
  }
  // Directions come from the speaker layout alone, as azimuth tags are not read in this form.
  for (int c = 0; c < kMaxChannels; ++c) h->azimuth[c] = SNDI_defaultazimuth(h->channels, c);
  return true;
}

bool SNDI_bankcheck(const BANKVER5* image, size_t size) {
  // Comes before the first read, because the counts and sizes below lie in these 20 bytes.
  if (size < 20) return Fail("the bank is shorter than its header");
  const uint8_t* start = Bytes(image);
  const int count = SNDBANKI_patchcount(image);
  // Added in 64 bits, so two large words cannot wrap round to a small sum.
  const uint64_t keep = uint64_t(Get32(start + 8)) + Get32(start + 12);
  if (20 + 4 * uint64_t(count) > keep || keep > size)
    return Fail("the bank's patch table or header size overruns the bank");
  // Patches and their tables must lie in the header: that is all a bank keeps once
  // its header has been copied out of the loaded file.
  const uint8_t* end = start + keep;
  for (int p = 0; p < count; ++p) {
    const uint8_t* word = start + 20 + 4 * p;
    const uint32_t offset = Get32(word);
    if (offset == 0) continue;
    // Measured from the word, like the offset itself, and tested before a pointer is formed from
    // it.
    if (offset >= uint64_t(end - word)) return Fail("a patch offset lies outside the bank");
    const uint8_t* timbre = SNDI_firsttimbre(word + offset, end);
    if (timbre == nullptr) return Fail("a patch does not start with its tag");
    SNDIPATCHHEADER h;
    // A patch can hold several timbres in a row; the parser's 1 keeps the loop going.
    for (int more = 1; more == 1;) {
      more = SNDI_parsetimbre(timbre, start, end, &h);
      if (more < 0) return false;
      // Has to come before the `continue` below, or the same timbre would be parsed over and over.
      timbre = h.next;
      // Sample data held in the image itself (flags 0 or 0x4) is counted from the patch.
      if (h.flags != 0 && (h.flags & 0x4) == 0) continue;
      const uint64_t bytes = ChannelBytes(h.codec, uint64_t(h.sampleCount));
      for (int c = 0; c < h.channels; ++c) {
        const int64_t from = int64_t(word + offset - start) + h.dataOffset[c];
        // Samples may lie behind the header, so the limit is the whole image rather than `end`.
        // The negative offset is ruled out first, before the sum is cast to unsigned.
        if (h.dataOffset[c] < 0 || uint64_t(from) + bytes > size)
          return Fail("a timbre's sample data lies outside the bank");
      }
    }
  }
  return true;
}

namespace {

// A slot is free when it has no image and is not loading. Reserved slots are loading without an
// image, and a slot is loading with one while the user data handlers are told of it.
struct BankSlot {
  const BANKVER5* image = nullptr;
  size_t size = 0;
  bool loading = false;
};
std::vector<BankSlot>& banks() {
  static std::vector<BankSlot> table(8);
  return table;
}

}  // namespace

// Clears the whole table without stopping voices or telling user data handlers, so it belongs
// before the first bank is added. A negative count gives an empty table.
void SNDBANKI_settablesize(int count) { banks().assign(size_t(count > 0 ? count : 0), BankSlot{}); }

int SNDbankadd(int* slot, const BANKVER5* image, size_t size) {
  if (image == nullptr || !SNDI_bankcheck(image, size)) {
    *slot = kErrBadSlot;
    return kErrBadSlot;
  }
  std::vector<BankSlot>& table = banks();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].image != nullptr || table[i].loading) continue;
    // Marked as loading during the call below, so until the handlers have finished SNDBANKI_valid
    // answers kErrLoading and the bank cannot be played from this slot.
    table[i] = {image, size, true};
    SNDI_calluserdatabank(kUserDataAdded, image);
    table[i].loading = false;
    *slot = int(i);
    return int(i);
  }
  *slot = kErrNoSlot;
  return kErrNoSlot;
}

int SNDBANKI_valid(int slot) {
  const std::vector<BankSlot>& table = banks();
  if (slot < 0 || size_t(slot) >= table.size()) return kErrBadSlot;
  // Comes before the image test, since a loading slot may already hold its image.
  if (table[size_t(slot)].loading) return kErrLoading;
  return table[size_t(slot)].image != nullptr ? 0 : kErrBadSlot;
}

// Holds a slot for data that is still to come. It stays taken until SNDBANKI_fill succeeds or
// fails, or SNDBANKI_unreserve gives it back.
int SNDBANKI_reserve() {
  SndCriticalScope critical;
  std::vector<BankSlot>& table = banks();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].image != nullptr || table[i].loading) continue;
    table[i] = {nullptr, 0, true};
    return int(i);
  }
  return kErrNoSlot;
}

int SNDBANKI_fill(int slot, const BANKVER5* image, size_t size) {
  SndCriticalScope critical;
  std::vector<BankSlot>& table = banks();
  if (slot < 0 || size_t(slot) >= table.size() || !table[size_t(slot)].loading) return kErrBadSlot;
  if (image == nullptr || !SNDI_bankcheck(image, size)) {
    // A bad image also ends the reservation, so the caller must reserve again before another try.
    table[size_t(slot)] = BankSlot{};
    return kErrBadSlot;
  }
  table[size_t(slot)] = {image, size, true};
  SNDI_calluserdatabank(kUserDataAdded, image);
  table[size_t(slot)].loading = false;
  return 0;
}

void SNDBANKI_unreserve(int slot) {
  SndCriticalScope critical;
  std::vector<BankSlot>& table = banks();
  // Acts on loading slots only, so a late call cannot drop a bank that has been filled.
  if (slot >= 0 && size_t(slot) < table.size() && table[size_t(slot)].loading) table[size_t(slot)] = BankSlot{};
}

const BANKVER5* SNDBANKI_image(int slot) {
  return SNDBANKI_valid(slot) == 0 ? banks()[size_t(slot)].image : nullptr;
}

size_t SNDBANKI_size(int slot) { return SNDBANKI_valid(slot) == 0 ? banks()[size_t(slot)].size : 0; }

int SNDbankremove(int slot) {
  std::vector<BankSlot>& table = banks();
  // Slot -1 removes the banks one by one through the normal path; reserved slots without an image
  // are passed over.
  if (slot == -1) {
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i].image != nullptr) SNDbankremove(int(i));
    return 0;
  }
  if (SNDBANKI_valid(slot) != 0) return kErrBadSlot;
  SNDSYS_entercritical();
  SndVoices& v = sndvoices();
  // Voices are stopped while the image is still in its slot, then the handlers are told, and the
  // slot is emptied last. The caller can release the image only after this function returns.
  for (int i = 0; i < v.count; ++i)
    if (v.voices[i].state != kVoiceFree && v.voices[i].bank == slot) SNDI_stopvoice(i);
  SNDI_calluserdatabank(kUserDataRemoved, table[size_t(slot)].image);
  table[size_t(slot)] = BankSlot{};
  SNDSYS_leavecritical();
  return 0;
}

int SNDbankheadersize(int slot) {
  const BANKVER5* image = SNDBANKI_image(slot);
  return image == nullptr ? kErrBadSlot : int(SNDBANKI_headersize(image));
}

int SNDbankheadercopy(void* dst, int slot) {
  const BANKVER5* image = SNDBANKI_image(slot);
  if (image == nullptr) return kErrBadSlot;
  const uint32_t keep = SNDBANKI_headersize(image);
  // `dst` needs SNDbankheadersize bytes and must then live as long as the slot, which points to it
  // from here on. Sample data behind the header is not copied, and the slot's size shrinks to the
  // header. memmove allows `dst` to overlap the old image.
  std::memmove(dst, image, keep);
  banks()[size_t(slot)] = {static_cast<const BANKVER5*>(dst), keep, false};
  return 0;
}


uint8_t SNDBANKI_findfreekey() {
  static uint8_t counter = 0;
  const SndVoices& s = sndvoices();
  // 255 keys and at most 255 voices holding them: a free one is found in one round
  // unless every key is held, when the last one tried is reused.
  for (int tries = 0; tries < 255; ++tries) {
    // Zero is skipped when the counter wraps from 255, because 0 marks a voice that is in no
    // group. Counting on from the last key puts off the reuse of one just released.
    if (++counter == 0) counter = 1;
    bool held = false;
    for (int v = 0; v < s.count && !held; ++v)
      held = s.voices[v].state != kVoiceFree && s.voices[v].groupKey == counter;
    if (!held) break;
  }
  return counter;
}

// Ties the voices that are still live into one group and returns the last live handle, which
// stands for the whole group. With three live handles and key 5, each gets groupKey 5, and the
// third is owner and is returned.
int SNDBANKI_groupsounds(const int* handles, int count, uint8_t key, int lastResult) {
  int live[kMaxChannels * 8];
  int n = 0;
  for (int i = 0; i < count && n < int(sizeof live / sizeof live[0]); ++i)
    if (SNDVOICEI_get(handles[i]) >= 0) live[n++] = handles[i];
  // With no live voice the caller's own result goes back, so an earlier error code is kept.
  if (n == 0) return lastResult;
  CHANPUB* voices = sndvoices().voices;
  for (int i = 0; i < n; ++i) {
    CHANPUB& c = voices[SNDVOICEI_get(live[i])];
    // A single voice needs no group: it gets key 0 and is not marked as owner.
    c.groupKey = n == 1 ? 0 : key;
    c.owner = n > 1 && i == n - 1 ? 1 : 0;
  }
  return live[n - 1];
}

}  // namespace Snd
