/*
 * Serialises speech event databases and sample banks into big-endian bytes, and builds a small
 * demo set with sine tones as its audio. The database is written from the inside out: phrases go
 * into sentences, sentences into events, events into the file. Each parent reserves a table of
 * offsets, pads to 4 bytes before each child and then fills in the child's position, counted in
 * 4-byte words from the parent's own start. DemoBanks and DemoData work together through sample
 * starts and lengths given in the bank's unit.
 */
#include "tools/spchdb/spchdb.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "tools/sndstream/sndstream.h"

namespace Tools::SpchDb {
namespace {

using Bytes = std::vector<uint8_t>;

// Pads relative to the start of this buffer, which keeps fields aligned in the file only because
// every block is inserted at a multiple of 4 in its parent.
void Pad4(Bytes* b) {
  while (b->size() % 4) b->push_back(0);
}
void Put16(Bytes* b, unsigned v) {
  b->push_back(uint8_t(v >> 8));
  b->push_back(uint8_t(v));
}
void Put32(Bytes* b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}
void Set16(Bytes* b, size_t at, unsigned v) {
  (*b)[at] = uint8_t(v >> 8);
  (*b)[at + 1] = uint8_t(v);
}
// Rule bits as ceil(rules / 8) bytes, rule i at bit 7 - i % 8 of byte i / 8.
void PutRuleBits(Bytes* b, uint32_t mask, int rules) {
  // Rule 0 is the top bit of the mask. Ten rules take the mask's two highest bytes; rules past the
  // 32nd have no mask bit and get zero bytes.
  for (int i = 0; i < (rules + 7) / 8; ++i) b->push_back(i < 4 ? uint8_t(mask >> (24 - 8 * i)) : 0);
}

// Takes 8 bytes plus 8 per entry, so two entries make 24. The entry count is stored in one byte.
Bytes Phrase(const PhraseDesc& p) {
  Bytes b;
  Put16(&b, p.bank);
  b.push_back(p.param);
  b.push_back(p.lookup);
  b.push_back(uint8_t(p.entries.size()));
  b.insert(b.end(), 3, 0);
  for (const MatchEntry& e : p.entries) {
    Put32(&b, e.allowed);
    b.push_back(e.kind);
    b.push_back(0);
    b.push_back(e.ref);
    b.push_back(0);
  }
  return b;
}

Bytes Sentence(const SentenceDesc& s) {
  // The phrase count sits above the two mode bits: 2 phrases in mode 1 give 9. That leaves six
  // bits, so at most 63 phrases.
  Bytes b{s.weight, s.chance, uint8_t(s.phrases.size() << 2 | (s.mode & 3)), s.matchSlots,
          uint8_t(s.contextWords.size()), 0, 0, 0};
  const size_t offsets = b.size();
  b.insert(b.end(), s.phrases.size(), 0);
  Pad4(&b);
  for (uint32_t w : s.contextWords) Put32(&b, w);
  b.insert(b.end(), 4 * size_t(s.matchSlots), 0);
  for (size_t i = 0; i < s.phrases.size(); ++i) {
    Pad4(&b);
    // A phrase's position is one byte counting words, so each phrase must begin below byte 1024.
    // With two phrases, no context words and no match slots, the first begins at byte 12 and is
    // stored as 3.
    assert(b.size() / 4 < 256);
    b[offsets + i] = uint8_t(b.size() / 4);
    const Bytes ph = Phrase(s.phrases[i]);
    b.insert(b.end(), ph.begin(), ph.end());
  }
  Pad4(&b);
  return b;
}

Bytes Event(const EventDesc& e) {
  const int sentences = int(e.sentences.size()), rules = int(e.rules.size());
  Bytes b;
  Put16(&b, e.id);
  Put16(&b, e.timeout);
  Put16(&b, e.priority);
  b.push_back(uint8_t(sentences));
  b.push_back(uint8_t(rules));
  // The number of context slots goes in the high four bits and inARow in the low four: 2 slots and
  // 1 in a row give 0x21.
  b.push_back(uint8_t(e.contextSlots.size() << 4 | (e.inARow & 0x0F)));
  b.push_back(uint8_t(e.chance));
  b.push_back(e.flags);
  b.push_back(uint8_t(e.params));
  const size_t offsets = b.size();
  b.insert(b.end(), 2 * size_t(sentences), 0);
  Pad4(&b);
  for (const RuleDesc& r : e.rules) b.insert(b.end(), {r.id, r.param, r.kind});
  Pad4(&b);
  // The bits are grouped by kind, not by sentence: first `required` for all sentences, then
  // `cares` for all of them, with padding only after both.
  for (const SentenceDesc& s : e.sentences) PutRuleBits(&b, s.required, rules);
  for (const SentenceDesc& s : e.sentences) PutRuleBits(&b, s.cares, rules);
  Pad4(&b);
  for (uint8_t p : e.contextSlots) b.insert(b.end(), {0, p, 0});
  Pad4(&b);
  // The flags decide which optional parts are present. Context kinds and masks, or a follow list,
  // that are filled in without their flag bit are not written.
  if (e.flags & 0x08) {
    Put32(&b, e.contextKinds);
    for (const SentenceDesc& s : e.sentences) Put16(&b, s.contextMask);
    Pad4(&b);
  }
  if (e.flags & 0x10) {
    Put16(&b, unsigned(e.follow.size()));
    for (uint16_t id : e.follow) Put16(&b, id);
  }
  for (int i = 0; i < sentences; ++i) {
    Pad4(&b);
    // The position is taken after padding, so dividing by 4 loses nothing.
    Set16(&b, offsets + 2 * size_t(i), unsigned(b.size() / 4));
    const Bytes s = Sentence(e.sentences[size_t(i)]);
    b.insert(b.end(), s.begin(), s.end());
  }
  Pad4(&b);
  return b;
}

}  // namespace

std::vector<uint8_t> WriteEventDb(const DbDesc& db) {
  // These 16 bytes and the four 16-bit values after them make 24, the place of the event table
  // that the loop below fills in.
  Bytes b{3, 21, 0, 0, 0, 0, 0, 0, db.keyB, db.keyA, 0, 0, 0, 0, 0, 0};
  Put16(&b, unsigned(db.events.size()));
  Put16(&b, db.globals);
  Put16(&b, db.filterLength);
  Put16(&b, db.filterThreshold);
  b.insert(b.end(), 2 * db.events.size(), 0);
  Pad4(&b);
  b.insert(b.end(), db.globals, 255);
  for (size_t i = 0; i < db.events.size(); ++i) {
    Pad4(&b);
    // With eight events and one global the table ends at 40 and the global's byte at 41; padding
    // moves the first event to 44, stored as 11.
    Set16(&b, 24 + 2 * i, unsigned(b.size() / 4));
    const Bytes e = Event(db.events[i]);
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

// Samples are fixed records of 2 + params bytes. The count is stored in one byte, so a bank can
// hold at most 255 samples.
std::vector<uint8_t> WriteBank(const BankDesc& k) {
  const size_t n = k.samples.size();
  Bytes b;
  Put16(&b, k.id);
  b.push_back(uint8_t((k.cycled ? 0x80 : 0) | (k.params & 0x7F)));
  b.push_back(uint8_t(n));
  Put32(&b, k.subId);
  b.push_back(k.ring);
  b.push_back(k.unitCode);
  Put16(&b, k.length);
  Put16(&b, uint16_t(k.variants));
  Put16(&b, 0);
  for (const SampleDesc& s : k.samples) {
    Put16(&b, s.start);
    // Every record must have the same length, so missing parameters become 0 and surplus ones are
    // left out.
    for (int p = 0; p < k.params; ++p) b.push_back(p < int(s.params.size()) ? s.params[size_t(p)] : 0);
  }
  Pad4(&b);
  // A parameter without a mask gets all bits set.
  for (int p = 0; p < k.params; ++p) Put32(&b, p < int(k.masks.size()) ? k.masks[size_t(p)] : 0xFFFFFFFFu);
  if (k.cycled) {
    b.push_back(k.cycleCount);
    b.insert(b.end(), (n + 7) / 8, 0);  // enable bits are set when the bank is registered
  }
  if (k.ring > 0) {
    // A zero byte comes before the ring's slots, so a ring of 2 adds 3 bytes.
    b.push_back(0);
    b.insert(b.end(), k.ring, 0xFF);  // no sample played yet
  }
  const size_t variants = k.variants > 0 ? size_t(k.variants) : 0;
  const size_t at = b.size();
  // One bit for each sample and variant, lowest bit first, unlike the rule bits. Ten samples with
  // two variants need 20 bits, so 3 bytes. An empty `available` sets them all; a shorter list
  // leaves the rest clear.
  b.insert(b.end(), (n * variants + 7) / 8, 0);
  for (size_t bit = 0; bit < n * variants; ++bit)
    if (k.available.empty() || (bit < k.available.size() && k.available[bit])) b[at + bit / 8] |= uint8_t(1 << (bit % 8));
  return b;
}

}  // namespace Tools::SpchDb

namespace Tools::SpchDb {

// All eight events carry the same two sentences and differ only in id and in priority, 10 to 17.
// The phrases name banks 1 and 2, the ids DemoBanks gives out.
DbDesc DemoDb() {
  DbDesc db;
  db.globals = 1;
  const uint16_t ids[8] = {0x2004, 0x2010, 0x200F, 0x200E, 0x200D, 0x200C, 0x200B, 0x200A};
  for (int i = 0; i < 8; ++i) {
    EventDesc e;
    e.id = ids[i];
    e.priority = uint16_t(10 + i);
    e.params = 2;
    // Greeting: gender and personality picked by the event's masks.
    SentenceDesc greet;
    greet.weight = 0x01;
    PhraseDesc hello{1, 0, 0, {{0xFFFFFFFFu, 2, 0}, {0xFFFFFFFFu, 1, 0}}};
    greet.phrases = {hello};
    // Greeting and a name, the name's first parameter posted to global 0.
    SentenceDesc named = greet;
    named.weight = 0x21;
    named.phrases.push_back(PhraseDesc{2, 0, 0, {{0xFFFFFFFFu, 0xFE, 0}}});
    e.sentences = {greet, named};
    db.events.push_back(e);
  }
  return db;
}

std::vector<BankDesc> DemoBanks() {
  BankDesc greetings;
  greetings.id = 1;
  greetings.params = 2;
  greetings.ring = 2;
  greetings.unitCode = 3;  // 1 KB units
  // Ten greetings: gender 1 (male) and 0 (female) by personality 0 to 4.
  for (int s = 0; s < 10; ++s)
    greetings.samples.push_back({uint16_t(s * 4), {uint8_t(s < 5 ? 1 : 0), uint8_t(s % 5)}});
  // Ten samples of 4 units each fill units 0 to 39.
  greetings.length = 40;
  greetings.masks = {0x3, 0x1F};
  BankDesc names;
  names.id = 2;
  names.params = 1;
  names.cycled = true;
  names.cycleCount = 2;
  names.unitCode = 3;
  // Starts carry on at 40, where the greetings end; six samples of 2 units reach 52. The length
  // therefore counts from unit 0, not from the first sample.
  for (int s = 0; s < 6; ++s) names.samples.push_back({uint16_t(40 + s * 2), {uint8_t(s)}});
  names.length = 52;
  return {greetings, names};
}

std::vector<uint8_t> DemoData(const BankDesc& bank, int index) {
  // Unit code 3 gives (3 + 1) * 256 = 1024 bytes.
  const size_t unit = (size_t(bank.unitCode) + 1) * 256;
  std::vector<uint8_t> out(size_t(bank.length) * unit, 0);
  for (size_t s = 0; s < bank.samples.size(); ++s) {
    const size_t at = bank.samples[s].start * unit;
    // A sample runs to the start of the next one, the last to the bank's length, so starts must
    // ascend: the sizes are unsigned and would wrap otherwise.
    const size_t end = (s + 1 < bank.samples.size() ? bank.samples[s + 1].start : bank.length) * unit;
    // Each sample gets its own pitch, 55 Hz apart, from 220 Hz for index 0 and 440 Hz for index 1.
    const double hz = 220.0 * (1 + index) + 55.0 * double(s);
    std::vector<int16_t> tone;
    // Room for the header, one data chunk and the end chunk.
    for (size_t i = 0; 2 * i + 160 < end - at; ++i)
      tone.push_back(int16_t(8000.0 * std::sin(2 * 3.14159265358979 * hz * double(i) / 22050.0)));
    std::vector<uint8_t> request;
    // Passing the full length as the chunk size puts the whole tone into one data chunk, which the
    // reserved room counts on. A greeting has 4096 bytes, so its tone is 1968 samples, or 3936
    // bytes.
    Tools::SndStream::AppendPcmRequest(&request, 22050, {tone}, int(tone.size()));
    Tools::SndStream::AppendEnd(&request);
    // A request too large for its place is left out and the place stays zero, so it cannot run
    // into the next sample.
    if (request.size() <= end - at) std::copy(request.begin(), request.end(), out.begin() + long(at));
  }
  return out;
}

// The bank's length comes first as two bytes, so the bank must stay below 65536 bytes. The
// database has no length of its own: it is whatever follows the bank.
std::vector<uint8_t> FuzzInput(const std::vector<uint8_t>& bank, const std::vector<uint8_t>& db) {
  std::vector<uint8_t> out;
  out.reserve(2 + bank.size() + db.size());
  out.push_back(uint8_t(bank.size() >> 8));
  out.push_back(uint8_t(bank.size()));
  out.insert(out.end(), bank.begin(), bank.end());
  out.insert(out.end(), db.begin(), db.end());
  return out;
}

}  // namespace Tools::SpchDb
