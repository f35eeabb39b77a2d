// Choosing what a speech channel says: the waiting event, one of its sentences,
// one sample per phrase, and the sample requests when it plays.
#include <algorithm>
#include <cstring>

#include "audio/engine/speech/spch.h"
#include "audio/engine/speech/spchstate.h"

namespace Snd {
namespace Spch {
namespace {

// Shared by all phrases of one sentence; once the list is full, further samples are left out.
constexpr int kMaxPicks = 255;
// Ends the search when phrases wait for each other in a circle.
constexpr int kMaxPasses = 199;
// Combinations tried before a sentence with match slots is given up; the
// search is otherwise bounded only by the product of the pick counts.
constexpr int kMaxCombinations = 4096;

uint32_t NextRandom() {
  uint32_t* s = SpchState().seed;
  uint32_t t[5];
  // The words form a carry chain from the last to the first, so they must be added in this order:
  // each uses the new value of the one after it.
  t[4] = s[4] + s[5];
  uint32_t carry = t[4] < s[4];
  for (int i = 3; i >= 0; --i) {
    t[i] = s[i] + t[i + 1] + carry;
    carry = t[i] < s[i];
  }
  // The last word is a plain counter; when it wraps to 0 the carry runs on into the others.
  s[5] += 1;
  if (s[5] == 0)
    for (int i = 4; i >= 0 && ++t[i] == 0; --i) {
    }
  for (int i = 0; i < 5; ++i) s[i] = t[i];
  return s[0];
}

// 0 to range - 1 from the top 16 bits of the next value. Weight sums can pass
// 16 bits, so the product is taken in 64 bits.
uint64_t Draw(uint64_t range) { return (range * (NextRandom() >> 16)) >> 16; }

// A value outside 0 to 31 gives no bit, so every mask test with it fails, and the shift stays
// within the word.
uint32_t Bit(int v) { return v >= 0 && v < 32 ? 1u << v : 0; }

// A rule bit set of the sentence as a mask with rule i at bit 31 - i.
uint32_t RuleMask(const uint8_t* bits, int bytes) {
  uint32_t m = 0;
  for (int i = 0; i < 4; ++i) m |= uint32_t(i < bytes ? bits[i] : 0) << (24 - 8 * i);
  return m;
}

struct Pick {
  int32_t handle;
  int32_t variant;
  int bankIndex;
  // The phrase's candidates are list[first] to list[first + count - 1], and cursor picks one of
  // them. They lie together because a phrase is resolved in one go.
  int first;
  int count;
  int cursor;
  bool done;
};

// The working state of one sentence's choice.
struct Work {
  const EventData* data;
  Event ev;
  Sentence sn;
  uint8_t* globals;
  // Each slot is a set of values, one bit per value, and 0 means that nothing has been posted to
  // it yet. Waits relies on that, so the slots are cleared before each resolving round.
  uint32_t slots[256];
  Pick pick[kSpchMaxPhrases];
  uint8_t list[kMaxPicks];
  int listUsed;

  Phrase Ph(int i) const { return Phrase{sn.p + sn.PhraseAt(i)}; }
  Bank BankOf(int i) const { return Bank{SpchState().banks[pick[i].bankIndex].header}; }

  // True when the phrase waits for a match slot another phrase fills.
  bool Waits(int i) const {
    const Phrase ph = Ph(i);
    for (int k = 0; k < ph.Entries(); ++k)
      if (ph.Kind(k) == kKindMatch && (ph.Ref(k) & kRefSlot) && slots[ph.Ref(k) & 0x7F] == 0) return true;
    return false;
  }

  // Tests one sample against the phrase. Each parameter becomes a bit, so value 5 is 0x20, and
  // that bit must be in the phrase's allowed mask. A match entry then needs it in its slot, or the
  // plain value in the global; kinds other than 0, post and match name the event word that must
  // contain the bit.
  bool Fits(const Phrase& ph, const Bank& b, int variant, int s) const {
    if (ph.Entries() > b.Params()) return false;
    for (int k = 0; k < ph.Entries(); ++k) {
      const int v = b.Param(s, k);
      const uint32_t bit = Bit(v);
      if (!(bit & ph.Allowed(k))) return false;
      const uint8_t kind = ph.Kind(k), ref = ph.Ref(k);
      if (kind == kKindMatch) {
        if ((ref & kRefSlot) ? !(slots[ref & 0x7F] & bit) : v != globals[ref]) return false;
      } else if (kind != 0 && kind != kKindPost && !(bit & data->Word(kind))) {
        return false;
      }
    }
    if (variant >= 0 && (variant >= b.Variants() || !b.Available(s, variant))) return false;
    return !b.Cycled() || b.Enabled(s);
  }

  // Adds the value of every candidate, so during resolving a slot holds all that the phrase might
  // say. Consistent later narrows this to the samples really picked.
  void Post(const Phrase& ph, const Bank& b, int s) {
    for (int k = 0; k < ph.Entries(); ++k)
      if (ph.Kind(k) == kKindPost && (ph.Ref(k) & kRefSlot)) slots[ph.Ref(k) & 0x7F] |= Bit(b.Param(s, k));
  }

  bool Resolve(int i) {
    const Phrase ph = Ph(i);
    Pick& pk = pick[i];
    pk.variant = -1;
    const uint32_t param = data->Word(ph.LookupParam());
    // Lookup 0 finds the bank by id alone, 1 uses the event parameter as sub id, and 2 uses it as
    // the variant. A variant out of range is not an error: it stays -1, and no variant is asked
    // for.
    switch (ph.Lookup()) {
      case 0: pk.bankIndex = BankById(ph.BankId(), &pk.handle); break;
      case 1: pk.bankIndex = BankByIdSub(ph.BankId(), param, &pk.handle); break;
      case 2:
        pk.bankIndex = BankById(ph.BankId(), &pk.handle);
        if (pk.bankIndex >= 0 && param < uint32_t(BankOf(i).Variants())) pk.variant = int32_t(param);
        break;
      default: pk.bankIndex = -1; break;
    }
    if (pk.bankIndex < 0) return false;
    const Bank b = BankOf(i);
    // Gives up early when the bank's mask shares no bit with the event word, before any sample is
    // read.
    for (int k = 0; k < std::min(ph.Entries(), b.Params()); ++k) {
      const uint8_t kind = ph.Kind(k);
      if (kind != 0 && kind != kKindPost && kind != kKindMatch && !(b.Mask(k) & data->Word(kind))) return false;
    }
    pk.first = listUsed;
    pk.count = 0;
    int recent = -1, recentAge = 0;
    for (int s = 0; s < b.Samples(); ++s) {
      if (!Fits(ph, b, pk.variant, s)) continue;
      int age = 0;
      // Age 1 is the sample played last. In a ring of 4 with the next write at 2, entry 1 has age
      // 1 and entry 2 has age 4, the oldest. Age 0 means the sample is not in the ring.
      for (int j = 0; j < b.RingLength() && !age; ++j)
        if (b.Ring(j) == s) age = (b.RingPos() - 1 - j + 2 * b.RingLength()) % b.RingLength() + 1;
      if (age) {
        if (age > recentAge) recent = s, recentAge = age;
        continue;
      }
      if (listUsed >= kMaxPicks) continue;
      list[listUsed++] = uint8_t(s);
      ++pk.count;
      Post(ph, b, s);
    }
    // When each fitting sample was played recently, the one played longest ago is used rather than
    // losing the sentence.
    if (pk.count == 0 && recent >= 0 && listUsed < kMaxPicks) {
      list[listUsed++] = uint8_t(recent);
      pk.count = 1;
      Post(ph, b, recent);
    }
    return pk.count > 0;
  }

  bool ResolveAll() {
    const int n = sn.Phrases();
    std::fill(slots, slots + sn.MatchSlots(), 0u);
    listUsed = 0;
    for (int i = 0; i < n; ++i) pick[i].done = false;
    // Goes round until all phrases are resolved, because one that matches a slot must wait for the
    // phrase that posts to it, wherever that stands in the sentence. A single phrase without a
    // candidate fails the whole sentence.
    for (int pass = 0, left = n; left > 0; ++pass) {
      if (pass >= kMaxPasses) return false;
      for (int i = 0; i < n; ++i) {
        if (pick[i].done || Waits(i)) continue;
        if (!Resolve(i)) return false;
        pick[i].done = true;
        --left;
      }
    }
    return true;
  }

  int Current(int i) const { return list[pick[i].first + pick[i].cursor]; }

  // Checks the samples under the cursors together. It follows the same waiting order as
  // ResolveAll, but a post now sets its slot to one value, so a match has to agree with the sample
  // actually picked.
  bool Consistent() {
    const int n = sn.Phrases();
    std::fill(slots, slots + sn.MatchSlots(), 0u);
    bool done[kSpchMaxPhrases] = {};
    for (int left = n; left > 0;) {
      int resolved = 0;
      for (int i = 0; i < n; ++i) {
        if (done[i] || Waits(i)) continue;
        const Phrase ph = Ph(i);
        const Bank b = BankOf(i);
        const int s = Current(i);
        for (int k = 0; k < ph.Entries(); ++k) {
          const int v = b.Param(s, k);
          if (v > 31) return false;
          if (!(ph.Ref(k) & kRefSlot)) continue;
          const int slot = ph.Ref(k) & 0x7F;
          if (ph.Kind(k) == kKindPost) slots[slot] = Bit(v);
          else if (ph.Kind(k) == kKindMatch && !(slots[slot] & Bit(v))) return false;
        }
        done[i] = true;
        ++resolved;
        --left;
      }
      // No phrase could move on in this round, so the rest wait for slots that will not be filled.
      if (resolved == 0) return false;
    }
    return true;
  }

  bool PickSamples() {
    const int n = sn.Phrases();
    if (sn.MatchSlots() == 0) {
      // Without match slots the phrases do not depend on each other. The bank index as key makes
      // SPCHI_Rand avoid values lately drawn for that bank.
      for (int i = 0; i < n; ++i) pick[i].cursor = SPCHI_Rand(pick[i].count, pick[i].bankIndex);
      return true;
    }
    for (int i = 0; i < n; ++i) {
      uint8_t* p = list + pick[i].first;
      // Shuffles each phrase's candidates, so that the fixed counting order below still gives a
      // random first hit.
      for (int j = pick[i].count - 1; j >= 1; --j) std::swap(p[j], p[SPCHI_Rand(j + 1, -1)]);
      pick[i].cursor = 0;
    }
    // Counts through the combinations with the last phrase fastest. Counts 2 and 3 run 0-0, 0-1,
    // 0-2, 1-0, 1-1, 1-2; when the first phrase wraps as well, all have been tried.
    for (int tries = 0; tries < kMaxCombinations; ++tries) {
      if (Consistent()) return true;
      int i = n - 1;
      while (i >= 0 && ++pick[i].cursor >= pick[i].count) pick[i--].cursor = 0;
      if (i < 0) return false;
    }
    return false;
  }
};

// Tries the event's sentences in weighted order; 1 when one is chosen, 0 when
// none fits, -1 for an event without sentences.
int ChooseSentence(const EventData* data) {
  State& st = SpchState();
  int slot = -1;
  const uint8_t* event = FindEvent(data->Word(0), &slot);
  if (!event) return 0;
  const Event ev{event};
  const int channel = st.eventDats[slot].channel;
  const InGame& last = st.inGame[channel];
  // With a limit of 2, the event is refused once it has played twice in a row on its channel.
  if (last.key == data->Word(0) && ev.InARow() != 0 && last.count >= ev.InARow()) return 0;

  // No rule-query hook is installed, so every rule is unknown.
  const uint32_t unknown = ev.Rules() >= 32 ? ~0u : ~(~0u >> ev.Rules());
  const uint32_t trueMask = 0;

  const int count = ev.Sentences();
  if (count == 0) return -1;
  static const uint32_t multiple[8] = {1, 4, 16, 64, 256, 1024, 4096, 16384};
  uint32_t weight[256];
  uint64_t sum = 0;
  for (int s = 0; s < count; ++s) {
    const uint8_t code = Sentence{event + ev.SentenceAt(s)}.WeightCode();
    // The low 5 bits are the value and the top 3 choose the multiplier: code 0x43 gives 3 * 16 =
    // 48.
    weight[s] = (code & 0x1Fu) * multiple[code >> 5];
    sum += weight[s];
  }
  int order[256];
  int ordered = 0;
  // Draws without putting back, each time over the weight that is left. With weights 3 and 1 the
  // first sentence leads three times out of four, and the other follows as the next choice.
  while (sum > 0) {
    const uint64_t at = Draw(sum);
    uint64_t run = 0;
    for (int s = 0; s < count; ++s) {
      run += weight[s];
      if (run > at) {
        order[ordered++] = s;
        sum -= weight[s];
        weight[s] = 0;
        break;
      }
    }
  }
  // Sentences of weight 0 cannot be drawn, so they go last, in index order, for when no weighted
  // one fits.
  for (int s = 0; s < count; ++s)
    if ((Sentence{event + ev.SentenceAt(s)}.WeightCode() & 0x1F) == 0) order[ordered++] = s;

  uint32_t context = 0;
  if (ev.Flags() & kEvContext)
    for (int k = 0; k < 16; ++k) {
      // Two bits per parameter: kind 1 marks a parameter that is not 0, kind 2 one that is not all
      // ones. The marks must equal the sentence's mask exactly, not just overlap it.
      const int kind = (ev.ContextKinds() >> (2 * k)) & 3;
      const uint32_t w = data->Word(k + 1);
      if ((kind == 1 && w != 0) || (kind == 2 && w != 0xFFFFFFFFu)) context |= 1u << k;
    }

  Work work;
  for (int o = 0; o < ordered; ++o) {
    const int index = order[o];
    const Sentence sn{event + ev.SentenceAt(index)};
    // The roll is 0 to 99, so a chance of 100 always passes and 0 never does.
    if (SPCHI_Rand(100, -1) >= sn.Chance()) continue;
    bool ok = true;
    for (int c = 0; c < ev.ContextSlots() && ok; ++c) {
      // A flag word of 0, or one the sentence does not have, accepts any parameter; otherwise one
      // common bit is enough.
      const uint32_t flags = c < sn.ContextWords() ? sn.ContextWord(c) : 0;
      if (flags != 0 && !(flags & data->Word(ev.SlotParam(c)))) ok = false;
    }
    if (!ok) continue;
    if (ev.Rules() <= 32) {
      const uint32_t req = RuleMask(ev.Required(index), ev.RuleBytes());
      const uint32_t cares = RuleMask(ev.Cares(index), ev.RuleBytes());
      // All of the event's rules are in `unknown`, 0xE0000000 for 3 rules, so none of them can
      // turn a sentence down here.
      if ((req ^ trueMask) & cares & ~unknown) continue;
    }
    if ((ev.Flags() & kEvContext) && ev.ContextMask(index) != context) continue;
    // More phrases than this would run past the pick array.
    if (sn.Phrases() > kSpchMaxPhrases || (sn.Mode() != 0 && sn.Mode() != 2)) continue;

    Work& w = work;
    w.data = data;
    w.ev = ev;
    w.sn = sn;
    w.globals = st.eventDats[slot].image + Db{st.eventDats[slot].image}.GlobalsAt();
    if (!w.ResolveAll() || !w.PickSamples()) continue;

    // Globals are written only once the whole sentence is settled, so a failed attempt leaves them
    // unchanged. They stay in the database image for later events to match.
    for (int i = 0; i < sn.Phrases(); ++i) {
      const Phrase ph = w.Ph(i);
      const Bank b = w.BankOf(i);
      for (int k = 0; k < ph.Entries(); ++k)
        if (ph.Kind(k) == kKindPost && !(ph.Ref(k) & kRefSlot)) w.globals[ph.Ref(k)] = uint8_t(b.Param(w.Current(i), k));
    }

    EventChoice& ch = st.choice[channel];
    ClearChoice(channel);
    // The choice needs its own copy because the queue row and its block are cleared before the
    // sentence is played.
    EventData* copy = NewEventData(data->Word(0), ev.Params(), nullptr);
    if (!copy) return 1;
    for (int i = 1; i <= ev.Params(); ++i) copy->Words()[i] = data->Word(i);
    ch.data = copy;
    ch.event = event;
    ch.sentence = sn.p;
    ch.sentenceIndex = uint8_t(index);
    ch.chosen = true;
    ch.channel = channel;
    ch.phrases = uint8_t(sn.Phrases());
    for (int i = 0; i < sn.Phrases(); ++i)
      ch.phrase[i] = PhraseChoice{w.pick[i].handle, w.pick[i].variant, int16_t(w.pick[i].bankIndex),
                                  int16_t(w.Current(i))};
    return 1;
  }
  return 0;
}

// The queue row the channel should voice next, -1 none.
int Search(unsigned channel, const Event* follow) {
  State& st = SpchState();
  // Looks ahead by the preload time, so an event that would expire within it is dropped now.
  const int now = Tick() + st.preLoadTicks;
  int best = -1;
  for (int i = 0; i < kSpchQueueRows; ++i) {
    QueueRow& r = st.rows[i];
    if (!r.used || r.channel != int(channel)) continue;
    const Event ev{r.event};
    if (ev.Timeout() != 0 && ev.Timeout() < now - r.tick) {
      ClearRow(i);
      continue;
    }
    if (follow) {
      bool listed = false;
      for (int f = 0; f < follow->FollowCount() && !listed; ++f) listed = follow->Follow(f) == ev.Id();
      if (!listed) continue;
    }
    if (best >= 0) {
      const QueueRow& b = st.rows[best];
      const int bp = Event{b.event}.Priority(), p = ev.Priority();
      if (p < bp) continue;
      // Among equal priorities the newest wins, by tick and then by sub-tick.
      if (p == bp && (r.tick < b.tick || (r.tick == b.tick && r.subTick <= b.subTick))) continue;
    }
    best = i;
  }
  return best;
}

}  // namespace

void SeedRand(uint32_t gameNumber) {
  State& st = SpchState();
  static const uint32_t add[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
  // The product repeats the low 16 bits in the upper half: game 3 gives 0x00030003.
  const uint32_t x = gameNumber * 65537u;
  for (int i = 0; i < 6; ++i) st.seed[i] = x + add[i];
  for (RandEntry& e : st.randArray) e = RandEntry{0xFFFF, 0xFFFF};
  st.randIndex = 0;
  // Between 1 and 63 values are thrown away, as the remainder of a negative number is negative
  // too. Game 3 discards 29.
  const int draws = 32 - int32_t(x) % 32;
  for (int i = 0; i < draws; ++i) SPCHI_Rand(10, -1);
}

bool ChooseSingleSentence(int row) {
  const QueueRow& r = SpchState().rows[row];
  if (!r.data) return false;
  // No retry hook is installed, so one attempt decides.
  return ChooseSentence(r.data) > 0;
}

int PlayChosen(unsigned channel) {
  State& st = SpchState();
  if (channel >= kSpchChannels || !st.choice[channel].chosen) return 0;
  EventChoice& ch = st.choice[channel];
  const Event ev{ch.event};
  int slot = -1;
  FindEvent(ch.data->Word(0), &slot);
  const int databaseId = slot >= 0 ? Db{st.eventDats[slot].image}.KeyA() : 0;
  bool gone = false;
  for (int i = 0; i < ch.phrases; ++i) {
    PhraseChoice& pc = ch.phrase[i];
    // Banks added or freed since the choice shift the table. The handle shows whether the index
    // still holds, and if not the bank is looked up again.
    if (pc.bankIndex < 0 || pc.bankIndex >= st.bankCount || st.banks[pc.bankIndex].handle != pc.handle) {
      pc.bankIndex = int16_t(BankByHandle(pc.handle));
      if (pc.bankIndex < 0) gone = true;
    }
  }
  // One missing bank holds back the requests of all phrases, so no partial sentence is sent.
  for (int i = 0; i < ch.phrases && !gone; ++i) {
    const PhraseChoice& pc = ch.phrase[i];
    const Bank b{st.banks[pc.bankIndex].header};
    // Takes a cycled sample out of play once it is used, until its bit is set again.
    if (b.Cycled()) b.SetEnabled(pc.sample, false);
    int32_t offset = 0, size = 0;
    if (b.Extent(pc.sample, pc.variant, &offset, &size)) {
      SPCHType_SampleRequestData req{pc.handle,
                                     offset,
                                     size,
                                     ch.data->Word(0),
                                     int32_t(channel),
                                     int32_t(b.SubId()),
                                     databaseId,
                                     i == 0 && (ev.Flags() & kEvAtOnce) ? 1 : 0};
      // The request lives on this stack frame, so the callback must copy what it wants to keep.
      if (st.request) st.request(&req);
    }
    if (b.RingLength() > 0) {
      b.Ring(b.RingPos()) = uint8_t(pc.sample);
      b.RingPos() = uint8_t((b.RingPos() + 1) % b.RingLength());
    }
  }
  InGame& last = st.inGame[channel];
  // Compares event ids only, while the limit in ChooseSentence is tested against the full key.
  if (last.key >> 16 == ch.data->Word(0) >> 16) {
    ++last.count;
  } else {
    last.key = ch.data->Word(0);
    last.count = 1;
  }
  // Read before ClearChoice resets the choice that `ch` refers to.
  const int phrases = ch.phrases;
  ClearChoice(int(channel));
  return phrases;
}

}  // namespace Spch

using namespace Spch;

// With key -1 this is a plain draw from 0 to range - 1. With any other key it tries to avoid
// values lately given for that key and records the one it returns. A range of 0 or less returns 0
// but still uses up a random value.
uint16_t SPCHI_Rand(int range, int key) {
  State& st = SpchState();
  const auto draw = [&] { return uint16_t(Draw(uint64_t(range > 0 ? range : 0))); };
  uint16_t r = draw();
  if (key == -1 || range <= 0) return range <= 0 ? 0 : r;
  // At most half the range is avoided, so enough values remain: range 6 avoids the last 3, and
  // range 1 avoids none.
  const int limit = std::min(range / 2, 10);
  uint16_t seen[10];
  int seenCount = 0;
  for (int back = 0; back < 32 && seenCount < limit; ++back) {
    const RandEntry& e = st.randArray[(st.randIndex - back + 32) % 32];
    if (e.key == uint16_t(key)) seen[seenCount++] = e.value;
  }
  int keptAge = -1;
  uint16_t kept = r;
  for (int candidate = 0;; ++candidate) {
    const int age = int(std::find(seen, seen + seenCount, r) - seen);
    if (age == seenCount) {
      kept = r;
      break;
    }
    // `seen` runs from newest to oldest, so if all 32 tries hit recent values, the one given
    // longest ago is returned.
    if (age > keptAge) kept = r, keptAge = age;
    if (candidate + 1 >= 32) break;
    r = draw();
  }
  st.randIndex = (st.randIndex + 1) % 32;
  st.randArray[st.randIndex] = RandEntry{kept, uint16_t(key)};
  return kept;
}

int SPCH_Choose(unsigned int channel) {
  State& st = SpchState();
  if (channel >= kSpchChannels || st.queued[channel] == 0) return 0;
  // Each failed attempt clears its row, so the loop ends at the latest when the channel's queue is
  // empty.
  for (;;) {
    int row = -1;
    int slot = -1;
    const InGame& last = st.inGame[channel];
    const uint8_t* lastEvent = last.key >> 16 != kNoEvent ? FindEvent(last.key, &slot) : nullptr;
    // After an event with the follow flag, the events on its list go first; if none is waiting,
    // the whole queue is searched.
    if (lastEvent && (Event{lastEvent}.Flags() & kEvFollow)) {
      const Event follow{lastEvent};
      row = Search(channel, &follow);
    }
    if (row < 0) row = Search(channel, nullptr);
    if (row < 0) return 0;
    // No event-acceptance hook is installed: every event is accepted.
    ClearChoice(int(channel));
    if (!ChooseSingleSentence(row)) {
      ClearRow(row);
      continue;
    }
    // A copy, so that the age tests below do not depend on the row itself.
    const QueueRow chosen = st.rows[row];
    for (int i = 0; i < kSpchQueueRows; ++i) {
      const QueueRow& r = st.rows[i];
      if (i == row || !r.used || r.channel != int(channel)) continue;
      const bool older = r.tick < chosen.tick || (r.tick == chosen.tick && r.subTick < chosen.subTick);
      // Events queued before the chosen one are out of date and go, unless they carry the keep
      // flag. Newer ones stay.
      if (older && !(Event{r.event}.Flags() & kEvKeep)) ClearRow(i);
    }
    ClearRow(row);
    return 1;
  }
}

int SPCH_Play(unsigned int channel) {
  State& st = SpchState();
  // A request callback that asks to play again gets 0, so the choice being played is not replaced
  // under PlayChosen.
  if (st.playing) return 0;
  st.playing = true;
  int played = 0;
  if (channel < kSpchChannels) {
    // Uses a sentence that an earlier SPCH_Choose prepared, and chooses one now only if there is
    // none.
    if (st.choice[channel].chosen || SPCH_Choose(channel)) played = PlayChosen(channel);
  }
  st.playing = false;
  return played;
}

void SPCH_PlayLastEvent(unsigned int channel) {
  State& st = SpchState();
  if (st.playing) return;
  st.playing = true;
  if (channel < kSpchChannels) {
    // Takes the row queued last, whatever its priority, and replaces a sentence already chosen for
    // the channel. The row is used up even when no sentence fits.
    const int row = st.lastRow[channel];
    if (row >= 0 && row < kSpchQueueRows && st.rows[row].used) {
      ClearChoice(int(channel));
      const bool chosen = ChooseSingleSentence(row);
      ClearRow(row);
      if (chosen) PlayChosen(channel);
    }
  }
  st.playing = false;
}

}  // namespace Snd
