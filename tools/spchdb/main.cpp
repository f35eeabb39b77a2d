// spchdb OUTDIR [SEEDDIR]: writes the small speech set (Events.evt, the bank
// header archive spchhdr.viv, the speech data archive spchdat.viv and its
// header spchdat.bh) into OUTDIR and the fuzz seeds (seed-*.bin) into SEEDDIR
// (OUTDIR when not given).
#include <fstream>
#include <string>

#include "tools/big/big.h"
#include "tools/spchdb/spchdb.h"

namespace {
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}
// A kind-2 header: the 4-byte tag, the archive size and the 32-bit header size.
long BigHeaderSize(const std::vector<uint8_t>& a) {
  return a.size() < 16 ? 0 : long(uint32_t(a[12]) << 24 | uint32_t(a[13]) << 16 | uint32_t(a[14]) << 8 | a[15]);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  using namespace Tools::SpchDb;
  const std::string out = argv[1], dir = argc == 3 ? argv[2] : argv[1];
  const auto db = WriteEventDb(DemoDb());
  const auto banks = DemoBanks();
  const auto greetings = WriteBank(banks[0]), names = WriteBank(banks[1]);
  std::vector<brisko::tools::BigEntry> headers = {{"greetings", greetings}, {"names", names}};
  std::vector<brisko::tools::BigEntry> data = {{"greetings", DemoData(banks[0], 0)}, {"names", DemoData(banks[1], 1)}};
  const auto archive = brisko::tools::BigWrite(data);
  const auto headerEnd = archive.begin() + BigHeaderSize(archive);
  bool ok = Write(out + "/Events.evt", db) && Write(out + "/spchhdr.viv", brisko::tools::BigWrite(headers)) &&
            Write(out + "/spchdat.viv", archive) && Write(out + "/spchdat.bh", {archive.begin(), headerEnd});
  ok = ok && Write(dir + "/seed-greetings.bin", FuzzInput(greetings, db)) &&
       Write(dir + "/seed-names.bin", FuzzInput(names, db));

  // Match slots, context masks, a follow list and variants.
  DbDesc rich;
  EventDesc e;
  e.id = 7;
  e.params = 3;
  e.flags = 0x08 | 0x10;
  e.contextKinds = 0x1;  // bit 0 set while parameter 1 is not 0
  e.contextSlots = {2};
  e.follow = {7, 8};
  e.rules = {{1, 1, 0}};
  SentenceDesc s;
  s.matchSlots = 1;
  s.contextMask = 1;
  s.contextWords = {0x3};
  s.phrases = {PhraseDesc{1, 3, 2, {{0x3, 0xFE, 0x80}}}, PhraseDesc{1, 0, 0, {{0x3, 0xFF, 0x80}, {0x1F, 1, 0}}}};
  e.sentences = {s};
  rich.events = {e};
  BankDesc v = banks[0];
  v.variants = 2;
  ok = ok && Write(dir + "/seed-rich.bin", FuzzInput(WriteBank(v), WriteEventDb(rich)));
  return ok ? 0 : 1;
}
