// Layouts of the speech event database ("Events.evt", format 3, version 21) and
// of the speech bank header VOXBANKHDR, both big-endian and read in place. The
// Check functions walk every count and offset once; the accessors after them
// assume an image that passed its check.
//
// Sections marked "aligned to 4" start at the next multiple of 4 from the start
// of their record; an event's follow list starts at the next multiple of 4
// after its context section.
#pragma once

#include <cstddef>
#include <climits>
#include <cstdint>

namespace Snd::Spch {

inline uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
constexpr size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

constexpr uint8_t kDbFormat = 3;
constexpr uint8_t kDbVersion = 21;
constexpr int kSubscriptionRecord = 32;

// Event flags.
constexpr uint8_t kEvFiltered = 0x01;
constexpr uint8_t kEvThreshold = 0x02;
constexpr uint8_t kEvKeep = 0x04;
constexpr uint8_t kEvContext = 0x08;
constexpr uint8_t kEvFollow = 0x10;
constexpr uint8_t kEvAtOnce = 0x20;

// Match entry kinds.
constexpr uint8_t kKindPost = 0xFE;
constexpr uint8_t kKindMatch = 0xFF;
constexpr uint8_t kRefSlot = 0x80;

// ---- database ----
struct Db {
  const uint8_t* p;
  uint8_t KeyB() const { return p[8]; }
  uint8_t KeyA() const { return p[9]; }
  uint16_t EventCount() const { return Be16(p + 16); }
  uint16_t GlobalCount() const { return Be16(p + 18); }
  uint32_t SubscriptionOffset() const { return Be32(p + 4); }
  size_t GlobalsAt() const { return Align4(24 + 2 * size_t(EventCount())); }
  size_t EventAt(int e) const { return 4 * size_t(Be16(p + 24 + 2 * e)); }
};

// One event record, `at` bytes into the image.
struct Event {
  const uint8_t* p;
  uint16_t Id() const { return Be16(p); }
  uint16_t Timeout() const { return Be16(p + 2); }
  uint16_t Priority() const { return Be16(p + 4); }
  int Sentences() const { return p[6]; }
  int Rules() const { return p[7]; }
  int InARow() const { return p[8] & 0x0F; }
  int ContextSlots() const { return p[8] >> 4; }
  int Chance() const { return int8_t(p[9]); }
  uint8_t Flags() const { return p[10]; }
  int Params() const { return int8_t(p[11]); }
  size_t SentenceAt(int s) const { return 4 * size_t(Be16(p + 12 + 2 * s)); }
  int RuleBytes() const { return (Rules() + 7) / 8; }
  size_t RulesAt() const { return Align4(12 + 2 * size_t(Sentences())); }
  size_t BitsAt() const { return Align4(RulesAt() + 3 * size_t(Rules())); }
  size_t SlotsAt() const { return Align4(BitsAt() + 2 * size_t(Sentences()) * RuleBytes()); }
  size_t ContextAt() const { return Align4(SlotsAt() + 3 * size_t(ContextSlots())); }
  size_t FollowAt() const {
    return Align4(ContextAt() + ((Flags() & kEvContext) ? Align4(4 + 2 * size_t(Sentences())) : 0));
  }
  // Rule r: id, parameter index, kind.
  const uint8_t* Rule(int r) const { return p + RulesAt() + 3 * r; }
  const uint8_t* Required(int s) const { return p + BitsAt() + size_t(s) * RuleBytes(); }
  const uint8_t* Cares(int s) const { return p + BitsAt() + size_t(Sentences() + s) * RuleBytes(); }
  int SlotParam(int c) const { return p[SlotsAt() + 3 * c + 1]; }
  uint32_t ContextKinds() const { return Be32(p + ContextAt()); }
  uint16_t ContextMask(int s) const { return Be16(p + ContextAt() + 4 + 2 * s); }
  int FollowCount() const { return Be16(p + FollowAt()); }
  uint16_t Follow(int i) const { return Be16(p + FollowAt() + 2 + 2 * i); }
};

struct Sentence {
  const uint8_t* p;
  uint8_t WeightCode() const { return p[0]; }
  int Chance() const { return p[1]; }
  int Phrases() const { return p[2] >> 2; }
  int Mode() const { return p[2] & 3; }
  int MatchSlots() const { return p[3]; }
  int ContextWords() const { return p[4]; }
  size_t PhraseAt(int i) const { return 4 * size_t(p[8 + i]); }
  uint32_t ContextWord(int c) const { return Be32(p + Align4(8 + size_t(Phrases())) + 4 * c); }
};

struct Phrase {
  const uint8_t* p;
  uint16_t BankId() const { return Be16(p); }
  int LookupParam() const { return p[2]; }
  int Lookup() const { return p[3]; }
  int Entries() const { return int8_t(p[4]); }
  uint32_t Allowed(int k) const { return Be32(p + 8 + 8 * k); }
  uint8_t Kind(int k) const { return p[8 + 8 * k + 4]; }
  uint8_t Ref(int k) const { return p[8 + 8 * k + 6]; }
};

// True when every count and offset of the database fits its `size` bytes; else
// false with the reason in `why`.
bool CheckEventDb(const uint8_t* image, size_t size, const char** why);

// ---- bank header ----
struct Bank {
  uint8_t* p;
  uint16_t Id() const { return Be16(p); }
  bool Cycled() const { return (p[2] & 0x80) != 0; }
  int Params() const { return p[2] & 0x7F; }
  int Samples() const { return p[3]; }
  uint32_t SubId() const { return Be32(p + 4); }
  int RingLength() const { return p[8]; }
  int Unit() const { return (p[9] + 1) * 256; }
  int Length() const { return Be16(p + 10); }
  int Variants() const { return int16_t(Be16(p + 12)) > 0 ? int16_t(Be16(p + 12)) : 0; }
  size_t SampleAt(int i) const { return 16 + size_t(i) * (Params() + 2); }
  int Start(int i) const { return Be16(p + SampleAt(i)); }
  int Param(int i, int k) const { return p[SampleAt(i) + 2 + k]; }
  size_t MasksAt() const { return Align4(SampleAt(Samples())); }
  uint32_t Mask(int k) const { return Be32(p + MasksAt() + 4 * k); }
  size_t CycleAt() const { return MasksAt() + 4 * size_t(Params()); }
  size_t RingAt() const { return CycleAt() + (Cycled() ? 1 + (size_t(Samples()) + 7) / 8 : 0); }
  size_t VariantsAt() const { return RingAt() + (RingLength() > 0 ? 1 + size_t(RingLength()) : 0); }
  size_t End() const { return VariantsAt() + (size_t(Samples()) * Variants() + 7) / 8; }
  int CycleCount() const { return p[CycleAt()]; }
  bool Enabled(int i) const { return (p[CycleAt() + 1 + i / 8] >> (i % 8)) & 1; }
  void SetEnabled(int i, bool on) const {
    uint8_t& b = p[CycleAt() + 1 + i / 8];
    b = on ? uint8_t(b | 1 << (i % 8)) : uint8_t(b & ~(1 << (i % 8)));
  }
  uint8_t& RingPos() const { return p[RingAt()]; }
  uint8_t& Ring(int j) const { return p[RingAt() + 1 + j]; }
  bool Available(int i, int variant) const {
    const size_t bit = size_t(i) + size_t(Samples()) * variant;
    return (p[VariantsAt() + bit / 8] >> (bit % 8)) & 1;
  }
  // The sample's bytes in the speech data (of `variant`, -1 none); false for an
  // empty or reversed one, or one past 2 GB.
  bool Extent(int i, int variant, int32_t* offset, int32_t* size) const {
    const int64_t end = int64_t(i + 1 < Samples() ? Start(i + 1) : Length()) * Unit();
    const int64_t at = int64_t(Start(i)) * Unit() + (variant > 0 ? int64_t(variant) * Length() * Unit() : 0);
    const int64_t bytes = end - int64_t(Start(i)) * Unit();
    if (bytes <= 0 || at + bytes > INT32_MAX) return false;
    *offset = int32_t(at);
    *size = int32_t(bytes);
    return true;
  }
};

// True when the header's sections fit its `size` bytes. A ring position past
// the ring is set back to 0.
bool CheckBank(uint8_t* header, size_t size, const char** why);

}  // namespace Snd::Spch
