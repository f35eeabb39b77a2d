// The speech manager over a small speech set on a test disc, with a stream
// double that records what is queued.
#include "tests/support/memreset.h"
#include "audio/game/AuSpeechManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../foundation/system/filesys_fixture.h"
#include "audio/engine/speech/spch.h"
#include "audio/engine/stream/sndstrmchunk.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/locatbig.h"
#include "tools/big/big.h"
#include "tools/spchdb/spchdb.h"

namespace {

// Stands in for the engine's streams with a single channel, number 3. Creation fails with -9
// unless it is given memory of more than 102400 bytes, and queued ranges are only written down,
// never opened.
struct StreamDouble : AuSpeechStreams {
  struct Queued {
    std::string file;
    int offset;
  };
  std::vector<Queued> queued;
  int requests = 0;
  int created = 0, destroyed = 0;
  // An arbitrary but predictable size: 2 requests and 10 packets come to 160 bytes.
  int Overhead(int requests_, int packets) override { return requests_ * 40 + packets * 8; }
  int Create(Snd::SNDPLAYOPTS*, int, int, void* memory, int size) override {
    ++created;
    return memory && size > 102400 ? 3 : -9;
  }
  // Only channel 3 counts, so a destroyed count of 1 also shows that the right handle was passed.
  void Destroy(int channel) override { destroyed += channel == 3; }
  int QueueFile(int channel, int hold, const char* file, int offset) override {
    EXPECT_EQ(channel, 3);
    EXPECT_EQ(hold, 0);
    queued.push_back({file, offset});
    return int(queued.size());
  }
  // The test sets this number itself: 0 means the channel is idle, anything above that means it is
  // still playing.
  int Requests(int) override { return requests; }
};

class SpeechManager : public filetest::FileSysTest {
 protected:
  void SetUp() override {
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));  // the audio pool
    FileSysTest::SetUp();
    bkIO::mInstance = new bkIO;
    using namespace Tools::SpchDb;
    WriteDisc("data/audio/Speech/Events.evt", WriteEventDb(DemoDb()));
    std::vector<brisko::tools::BigEntry> headers, data;
    const char* names[] = {"greetings", "names"};
    int i = 0;
    // Both archives get their entries in the same order, so a bank's index in the headers is also
    // the index of its data.
    for (const BankDesc& b : DemoBanks()) {
      headers.push_back({names[i], WriteBank(b)});
      data.push_back({names[i], DemoData(b, i)});
      ++i;
    }
    WriteDisc("data/audio/Speech/spchhdr.viv", brisko::tools::BigWrite(headers));
    archive_ = brisko::tools::BigWrite(data);
    const std::vector<uint8_t>& archive = archive_;
    // Only the archive's directory goes to the disc. The whole archive stays in memory, where the
    // tests look up what a queued offset points at.
    const int headerSize = BIG_sizeofheader(archive.data(), int(archive.size()));
    WriteDisc("data/audio/Speech/spchdat.bh", {archive.begin(), archive.begin() + headerSize});
    for (int e = 0; e < 2; ++e) {
      int size = 0;
      // With no name given, the entry is found by its index; its offset is what the bank's
      // dataOffset must equal.
      BIG_locateentry(archive.data(), int(archive.size()), nullptr, e, &dataAt_[e], &size);
    }
    AuSpeechManager::SetStreams(&streams_);
  }
  void TearDown() override {
    // A test may have destroyed the manager already. Otherwise it goes first, while the stream
    // double and the file layer it was started with still exist.
    if (AuSpeechManager::mInstance) AuSpeechManager::mInstance->Destroy();
    // The double is a member of the fixture, so the manager must not keep pointing at it once the
    // test is over.
    AuSpeechManager::SetStreams(nullptr);
    delete bkIO::mInstance;
    bkIO::mInstance = nullptr;
    FileSysTest::TearDown();
  }
  StreamDouble streams_;
  int dataAt_[2] = {};
  std::vector<uint8_t> archive_;
  // True when the speech data holds a stream request's header chunk there.
  bool StreamHeaderAt(int offset) const {
    Snd::SndStreamHeader h;
    Snd::SndStreamData d;
    // A chunk starts with 8 bytes, the last four being its size with the low byte first: 00 02 00
    // 00 is 512. Both the start and the whole chunk must lie inside the archive before it is read.
    if (offset < 0 || size_t(offset) + 8 > archive_.size()) return false;
    const uint8_t* p = archive_.data() + offset;
    const size_t size = size_t(p[4] | p[5] << 8 | p[6] << 16 | p[7] << 24);
    return size <= archive_.size() - size_t(offset) &&
           Snd::SNDSTRMI_readchunk(p, size, 0, &h, &d) == Snd::SndStreamChunk::Header && h.format.rate == 22050;
  }
  const std::string dataFile_ = "data/audio/Speech/spchdat.viv";
};

TEST_F(SpeechManager, StartsAndRegistersTheBanks) {
  AuSpeechManager* m = AuSpeechManager::Instance();
  ASSERT_TRUE(m->Initialize());
  EXPECT_TRUE(m->Initialize());  // a second call does nothing
  EXPECT_EQ(streams_.created, 1);
  EXPECT_EQ(AuSpeechManager::mStreamHandle, 3);
  ASSERT_EQ(AuSpeechManager::mNumBanks, 2);
  for (int b = 0; b < 2; ++b) {
    EXPECT_EQ(AuSpeechManager::mSpeechBankList[b].handle, b);
    EXPECT_EQ(AuSpeechManager::mSpeechBankList[b].dataOffset, dataAt_[b]);
  }
  m->Destroy();
  EXPECT_EQ(streams_.destroyed, 1);
  EXPECT_EQ(AuSpeechManager::mInstance, nullptr);
  // The bank list is static and outlives the instance, so it can still be read here; a handle of
  // -1 marks a record as empty.
  EXPECT_EQ(AuSpeechManager::mSpeechBankList[0].handle, -1);
}

TEST_F(SpeechManager, RequestsBecomeStreamedRangesOfTheSpeechData) {
  // Each sentence of the demo events starts with the greeting that fits the
  // gender and personality: male personality 2 is greeting 2 (8 KB in),
  // female personality 0 greeting 5 (20 KB in). Masks 0 fit no greeting.
  struct Case {
    AUDIOSPEECHGENDERTYPE gender;
    int personality, event;
    int greeting;  // byte offset in the greetings entry, -1 nothing
  } cases[] = {
      {AUDIOSPEECHGENDER_MALE, 2, 4, 8 * 1024},
      {AUDIOSPEECHGENDER_FEMALE, 0, 3, 20 * 1024},
      {AUDIOSPEECHGENDERTYPE(2), 5, 0, -1},
      {AUDIOSPEECHGENDER_MALE, 0, 8, -1},  // not an event
  };
  AuSpeechManager* m = AuSpeechManager::Instance();
  ASSERT_TRUE(m->Initialize());
  for (const Case& c : cases) {
    streams_.queued.clear();
    // Play only notes the request. Update is what chooses the sentence and queues it, and only
    // once the channel has nothing left to play.
    m->Play(c.gender, c.personality, c.event);
    streams_.requests = 1;  // still playing: the engine is not asked
    m->Update(16);
    EXPECT_TRUE(streams_.queued.empty());
    streams_.requests = 0;
    m->Update(16);
    if (c.greeting < 0) {
      EXPECT_TRUE(streams_.queued.empty());
      continue;
    }
    ASSERT_FALSE(streams_.queued.empty());
    EXPECT_EQ(streams_.queued[0].file, dataFile_);
    // Greetings lie 4 KB apart in the first bank's entry, so greeting 2 is at 8 KB and greeting 5
    // at 20 KB.
    EXPECT_EQ(streams_.queued[0].offset, dataAt_[0] + c.greeting);
    for (const auto& q : streams_.queued) EXPECT_TRUE(StreamHeaderAt(q.offset)) << q.offset;
    // The first range is the greeting; whatever follows must come from the second bank, with the
    // upper bound excluded.
    for (size_t q = 1; q < streams_.queued.size(); ++q) {
      EXPECT_GE(streams_.queued[q].offset, dataAt_[1] + 40 * 1024);  // a name: units 40 to 52
      EXPECT_LT(streams_.queued[q].offset, dataAt_[1] + 52 * 1024);
    }
    // The whole sentence was handed over in one update, so nothing is left to leak into the next
    // case.
    EXPECT_EQ(Snd::SPCH_QueuedCount(0), 0);
  }
}

TEST_F(SpeechManager, SampleRequestFindsTheBankRecord) {
  AuSpeechManager* m = AuSpeechManager::Instance();
  ASSERT_TRUE(m->Initialize());
  // Record 1 holds handle 1 (found at its index); a handle held only at
  // another index is found by the search; an unknown one queues nothing.
  AuSpeechManager::mSpeechBankList[0].handle = 7;
  struct Case {
    int handle, expect;
  } cases[] = {{1, dataAt_[1] + 100}, {7, dataAt_[0] + 100}, {0, -1}, {-1, -1}};
  for (const Case& c : cases) {
    streams_.queued.clear();
    Snd::SPCHType_SampleRequestData r{};
    r.bankHandle = c.handle;
    r.byteOffset = 100;
    // The result is 0 whether or not a bank was found, so only the queue tells the two apart. A
    // hit queues the bank's data offset plus the 100 bytes asked for.
    EXPECT_EQ(AuSpeechManager::SampleRequest(&r), 0);
    if (c.expect < 0) {
      EXPECT_TRUE(streams_.queued.empty()) << c.handle;
    } else {
      ASSERT_EQ(streams_.queued.size(), 1u);
      EXPECT_EQ(streams_.queued[0].offset, c.expect);
    }
  }
  // The handle is put back so that the teardown finds the list as Initialize left it.
  AuSpeechManager::mSpeechBankList[0].handle = 0;
}

TEST_F(SpeechManager, AHeaderArchiveOfElevenBanksUsesTen) {
  std::vector<brisko::tools::BigEntry> headers;
  for (int b = 0; b < 11; ++b) {
    Tools::SpchDb::BankDesc d = Tools::SpchDb::DemoBanks()[0];
    // The banks are copies of one demo bank, so each needs an id of its own, 0 to 10.
    d.id = uint16_t(b);
    headers.push_back({"bank" + std::to_string(b), Tools::SpchDb::WriteBank(d)});
  }
  // This replaces the two-bank archive from SetUp and has to happen before Initialize reads it.
  // The data directory still has two entries, so only the handles are checked below.
  WriteDisc("data/audio/Speech/spchhdr.viv", brisko::tools::BigWrite(headers));
  ASSERT_TRUE(AuSpeechManager::Instance()->Initialize());
  // One bank too many is not an error: start-up succeeds and the eleventh is left out.
  ASSERT_EQ(AuSpeechManager::mNumBanks, 10);
  for (int b = 0; b < 10; ++b) EXPECT_EQ(AuSpeechManager::mSpeechBankList[b].handle, b);
}

TEST_F(SpeechManager, NothingHappensWhileNotStarted) {
  // Instance alone does not start the manager. Without Initialize, Play and Update must neither
  // queue anything nor create a channel.
  AuSpeechManager* m = AuSpeechManager::Instance();
  m->Play(AUDIOSPEECHGENDER_MALE, 2, 4);
  m->Update(16);
  EXPECT_TRUE(streams_.queued.empty());
  EXPECT_EQ(streams_.created, 0);
}

}  // namespace
