/*
 * Checks a speech event database and a bank header against the size of their buffer, so that the
 * in-place accessors can read them afterwards. CheckEventDb tests the header and the event table,
 * then hands events to Checker, which descends from event to sentence to phrase. The first failure
 * puts its reason in *why and ends the walk. CheckBank works out where the sections end from the
 * fixed first 16 bytes, and it may write the ring position, so it takes a mutable header.
 */
#include "audio/engine/speech/spchdata.h"

#include <algorithm>
#include <vector>

namespace Snd::Spch {
namespace {

// Subtracting after the first test keeps a large count from wrapping a sum: at 96 of 100 bytes, 8
// more fail because only 4 are left.
bool Fits(size_t at, size_t bytes, size_t size) { return at <= size && bytes <= size - at; }

// Records are 4-byte aligned and may be shared, so each is checked once: phrases
// remember how many match slots they need, sentences and events that they passed.
struct Checker {
  const uint8_t* image;
  size_t size;
  int globals;
  const char** why;
  std::vector<int16_t> phraseSlots;  // per 4-byte offset: -1 unchecked
  std::vector<bool> sentenceDone;

  Checker(const uint8_t* i, size_t s, int g, const char** w)
      : image(i), size(s), globals(g), why(w), phraseSlots(s / 4 + 1, -1), sentenceDone(s / 4 + 1) {}

  // The match slots the phrase refers to, or -1 when it does not fit.
  int Phrase(size_t at) {
    // This test also bounds at / 4, the index into phraseSlots, so it has to come before the
    // lookup.
    if (!Fits(at, 8, size)) return *why = "phrase outside the file", -1;
    if (phraseSlots[at / 4] >= 0) return phraseSlots[at / 4];
    const Spch::Phrase ph{image + at};
    if (ph.Entries() < 0) return *why = "negative match entry count", -1;
    if (!Fits(at, 8 + 8 * size_t(ph.Entries()), size)) return *why = "match entries outside the file", -1;
    int slots = 0;
    for (int k = 0; k < ph.Entries(); ++k) {
      if (ph.Kind(k) != kKindPost && ph.Kind(k) != kKindMatch) continue;
      if (ph.Ref(k) & kRefSlot) {
        // The low 7 bits are a slot index, so the need is one more: 0x82 names slot 2 and asks for
        // 3 slots.
        slots = std::max(slots, (ph.Ref(k) & 0x7F) + 1);
      } else if (ph.Ref(k) >= globals) {
        return *why = "match entry refers past the global parameters", -1;
      }
    }
    return phraseSlots[at / 4] = int16_t(slots);
  }

  bool Sentence(size_t at) {
    if (!Fits(at, 8, size)) return *why = "sentence outside the file", false;
    if (sentenceDone[at / 4]) return true;
    const Spch::Sentence s{image + at};
    const size_t words = Align4(8 + size_t(s.Phrases()));
    if (!Fits(at, words + 4 * (size_t(s.ContextWords()) + s.MatchSlots()), size))
      return *why = "sentence tables outside the file", false;
    for (int i = 0; i < s.Phrases(); ++i) {
      const int slots = Phrase(at + s.PhraseAt(i));
      if (slots < 0) return false;
      // A shared phrase is walked once, but its need is compared here for each sentence that uses
      // it, since their slot counts can differ.
      if (slots > s.MatchSlots()) return *why = "match entry refers past its sentence's slots", false;
    }
    sentenceDone[at / 4] = true;
    return true;
  }

  bool Event(size_t at) {
    if (!Fits(at, 12, size)) return *why = "event outside the file", false;
    const Spch::Event ev{image + at};
    if (ev.Params() < 0) return *why = "negative parameter count", false;
    if (!Fits(at, ev.FollowAt(), size)) return *why = "event tables outside the file", false;
    // The 2 bytes of the count must fit before FollowCount() may read them.
    if ((ev.Flags() & kEvFollow) &&
        (!Fits(at + ev.FollowAt(), 2, size) || !Fits(at + ev.FollowAt(), 2 + 2 * size_t(ev.FollowCount()), size)))
      return *why = "follow list outside the file", false;
    for (int s = 0; s < ev.Sentences(); ++s)
      if (!Sentence(at + ev.SentenceAt(s))) return false;
    return true;
  }
};

}  // namespace

bool CheckEventDb(const uint8_t* image, size_t size, const char** why) {
  if (size < 24) return *why = "database shorter than its header", false;
  if (image[0] != kDbFormat || image[1] != kDbVersion) return *why = "database format or version", false;
  const Db db{image};
  if (!Fits(0, db.GlobalsAt() + db.GlobalCount(), size)) return *why = "event table outside the file", false;
  if (db.SubscriptionOffset() != 0 &&
      !Fits(db.SubscriptionOffset(), size_t(kSubscriptionRecord) * db.EventCount(), size))
    return *why = "subscription block outside the file", false;
  Checker check(image, size, db.GlobalCount(), why);
  std::vector<bool> eventDone(size / 4 + 1);
  for (int e = 0; e < db.EventCount(); ++e) {
    const size_t at = db.EventAt(e);
    // The global match parameters are written while the database is in use,
    // so no record may lie over them (sentences and phrases follow their event).
    if (at < db.GlobalsAt() + db.GlobalCount()) return *why = "event over the header or parameters", false;
    // EventAt can give up to 262140, past the end of eventDone in a small file; the size test
    // skips the lookup there and Event then rejects the offset.
    if (at / 4 < eventDone.size() && eventDone[at / 4]) continue;
    if (!check.Event(at)) return false;
    eventDone[at / 4] = true;
  }
  return true;
}

bool CheckBank(uint8_t* header, size_t size, const char** why) {
  if (size < 16) return *why = "bank header too short", false;
  const Bank b{header};
  const int16_t variants = int16_t(Be16(header + 12));
  // Both -1 and 0 pass, and Variants() reads either as none.
  if (variants < -1) return *why = "negative variant count", false;
  if (!Fits(0, b.MasksAt(), size) || !Fits(0, b.End(), size)) return *why = "bank tables past the header", false;
  if (b.RingLength() > 0 && b.RingPos() >= b.RingLength()) b.RingPos() = 0;
  return true;
}

}  // namespace Snd::Spch
