// Writers of speech event databases and speech bank headers, for tests, the
// test disc and seed corpora. Layout descriptions are plain records; the
// writers place every record 4-byte aligned right after the one that names it.
#pragma once

#include <cstdint>
#include <vector>

namespace Tools::SpchDb {

struct MatchEntry {
  uint32_t allowed = 0xFFFFFFFFu;  // bit set of allowed sample values
  uint8_t kind = 0;                // 0, 0xFE post, 0xFF match, else an event parameter word
  uint8_t ref = 0;                 // 0x80 | slot, or a global match parameter
};

struct PhraseDesc {
  uint16_t bank = 0;
  uint8_t param = 0;
  uint8_t lookup = 0;  // 0 by id, 1 sub-bank by parameter, 2 variant by parameter
  std::vector<MatchEntry> entries;
};

struct SentenceDesc {
  uint8_t weight = 1;  // weight code
  uint8_t chance = 100;
  uint8_t mode = 0;
  uint8_t matchSlots = 0;
  std::vector<uint32_t> contextWords;
  std::vector<PhraseDesc> phrases;
  uint32_t required = 0, cares = 0;  // rule i at bit 31 - i
  uint16_t contextMask = 0;
};

struct RuleDesc {
  uint8_t id = 0, param = 0, kind = 0;
};

struct EventDesc {
  uint16_t id = 0;
  uint16_t timeout = 0;
  uint16_t priority = 0;
  uint8_t inARow = 0;
  int8_t chance = 100;
  uint8_t flags = 0;
  int8_t params = 0;
  std::vector<RuleDesc> rules;
  std::vector<uint8_t> contextSlots;  // the parameter word each slot tests
  uint32_t contextKinds = 0;           // two bits per context bit k at bits 2k, 2k + 1
  std::vector<uint16_t> follow;        // written when flags has 0x10
  std::vector<SentenceDesc> sentences;
};

struct DbDesc {
  uint8_t keyB = 1, keyA = 0;
  uint16_t globals = 0;
  uint16_t filterLength = 0, filterThreshold = 0;
  std::vector<EventDesc> events;
};

std::vector<uint8_t> WriteEventDb(const DbDesc& db);

struct SampleDesc {
  uint16_t start = 0;  // in size units
  std::vector<uint8_t> params;
};

struct BankDesc {
  uint16_t id = 0;
  uint32_t subId = 0;
  bool cycled = false;
  uint8_t cycleCount = 0;
  uint8_t params = 0;
  uint8_t ring = 0;      // recent-sample ring length
  uint8_t unitCode = 0;  // units of (code + 1) * 256 bytes
  uint16_t length = 0;   // end of the last sample, in units
  int16_t variants = -1;
  std::vector<SampleDesc> samples;
  std::vector<uint32_t> masks;  // one per parameter; empty gives all bits
  std::vector<bool> available;  // bit sample + N * variant; empty gives all
};

std::vector<uint8_t> WriteBank(const BankDesc& bank);

}  // namespace Tools::SpchDb

namespace Tools::SpchDb {

// A small speech set: database keys B 1 and A 0 with the eight game events
// 0x2004 and 0x200A to 0x2010 (parameter 1 a personality mask, 2 a gender
// mask), two sentences each over a bank of greetings (id 1, gender in
// parameter byte 0, personality in byte 1) and a cycled bank of names (id 2).
DbDesc DemoDb();
std::vector<BankDesc> DemoBanks();

// The speech data of a demo bank: bank length x unit bytes, each sample a
// 22,050 Hz 16-bit PCM stream request (a tone of its own pitch, then the end
// chunk) at its start.
std::vector<uint8_t> DemoData(const BankDesc& bank, int index);

// A fuzz input: a 16-bit big-endian bank header length, the header, then the
// database.
std::vector<uint8_t> FuzzInput(const std::vector<uint8_t>& bank, const std::vector<uint8_t>& db);

}  // namespace Tools::SpchDb
