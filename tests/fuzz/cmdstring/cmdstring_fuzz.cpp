// Command strings on arbitrary bytes, through the handler broker as movies
// send them: the layer's verbs and a handler that reads every name the text
// holds with small and large buffers and answers each data request with the
// composer, whose reply goes through the UTF-8 converters both ways.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ui/frontend/broker.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/qipstate.h"
#include "ui/frontend/qiputil.h"

namespace {

// Candidate names: the texts between "?" or "&" and the next "=".
std::vector<std::string> Names(const char* text) {
  // Five fixed names are always tried, even when the text holds none.
  std::vector<std::string> names = {"x", "id", "button", "name", ""};
  const char* p = std::strchr(text, '?');
  // The limit of 16 counts the five fixed names, so at most eleven come from the text. For
  // "go?a=1&b=2" the loop adds a and b. The search for the next "&" starts at the "=", so an "&"
  // ahead of it stays in the name: "?a&b=1" gives "a&b".
  while (p != nullptr && names.size() < 16) {
    const char* start = p + 1;
    const char* eq = std::strchr(start, '=');
    if (eq == nullptr) break;
    names.emplace_back(start, static_cast<size_t>(eq - start));
    p = std::strchr(eq, '&');
  }
  return names;
}

void RoundTrip(const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  // UTF-8 never decodes to more 16-bit units than it has bytes, so length plus one leaves room for
  // a terminator.
  std::vector<char16_t> units(static_cast<size_t>(length) + 1);
  const int n = UTF8ToUCS2(text, length, units.data(), static_cast<int>(units.size()));
  char16_t small[4];
  UTF8ToUCS2(text, length, small, 4);
  // This converter is given the buffer size in bytes, 8 for small, where UTF8ToUCS2 above is given
  // 4 units.
  Qip::ConvertUTF8TOUCS2(small, text, static_cast<int>(sizeof small), -1);
  Qip::ConvertUTF8TOUCS2(units.data(), text, static_cast<int>(units.size() * 2), length);
  // One 16-bit unit needs at most three bytes of UTF-8, plus one for the terminator: five units
  // reserve 16 bytes.
  std::vector<char> back(static_cast<size_t>(n) * 3 + 1);
  UCS2ToUTF8(units.data(), n, back.data());
  char cut[5];
  Qip::ConvertUCS2TOUTF8(cut, units.data(), static_cast<int>(sizeof cut));
}

struct Reader : Qip::FSCommandHandler5, Qip::LoadVariablesHandler5 {
  void DoJobFS(int32_t, const Qip::CmdDecomposer& d) override { Read(d, nullptr); }
  void DoJobLV(int32_t, const Qip::CmdDecomposer& d, Qip::CmdComposer& reply) override { Read(d, &reply); }
  // Both handler kinds end here; reply is null for a plain command, which then only exercises the
  // lookups.
  void Read(const Qip::CmdDecomposer& d, Qip::CmdComposer* reply) {
    std::vector<char> value(1024);
    char tiny[2];
    for (const std::string& name : names) {
      d.GetStringByName(name.c_str(), tiny, static_cast<int>(sizeof tiny));
      int old = 0;
      d.GetStringByName(name.c_str(), value.data(), &old);
      const int got = d.GetStringByName(name.c_str(), value.data(), static_cast<int>(value.size()));
      int32_t i = 0;
      d.GetIntByName(name.c_str(), &i);
      int32_t a[4];
      d.GetIntArrayByName(name.c_str(), a, 4);
      d.GetIntArrayByName(name.c_str(), nullptr, 0);
      // A negative result means there is no length to convert, so the name gets no reply; got is
      // the text length for UTF8ToUCS2 below.
      if (reply == nullptr || got < 0) continue;
      reply->SetStringByName(name.c_str(), value.data());
      std::vector<char16_t> units(value.size());
      UTF8ToUCS2(value.data(), got, units.data(), static_cast<int>(units.size()));
      reply->SetStringByName(name.c_str(), units.data());
      reply->SetIntByName(name.c_str(), i);
      const unsigned slot = reply->CreateArray(name.c_str());
      reply->AddIntToArray(slot, a[0]);
      reply->AddFloatToArray(slot, static_cast<float>(i));
      reply->AddStringToArray(slot, value.data());
      reply->AddStringToArray(slot, units.data());
    }
  }
  std::vector<std::string> names;
};

// The two accented or special characters take two bytes each in UTF-8, so these six units become
// eight bytes.
const char16_t* Localized(const char*) { return u"Caf\u00e9 \u00bd"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  // An exactly sized string, so any read past its end is caught.
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  static Qip::Broker broker;
  static Reader reader;
  // Runs once per process. The broker and reader are static too, since the layer and the handler
  // table keep using them across inputs.
  static const bool ready = [] {
    Qip::gLayer.initialised = true;
    Qip::gLayer.broker = &broker;
    Qip::gLayer.localizedString = Localized;
    Qip::gLayer.loadWaitEndUpdates = 2;
    Qip::gLayer.loadWaitMaxUpdates = 1000;
    Qip::QIPHandler::RegisterHandlers();
    for (const char* verb : {"PanelPress", "Echo", ""}) {
      broker.RegisterFSHandler(verb, &reader, 0);
      broker.RegisterLVHandler(verb, &reader, 0);
    }
    return true;
  }();
  (void)ready;
  // Must come before the calls below, whose handlers loop over reader.names.
  reader.names = Names(text.data());
  Qip::FSCommandHookup(text.data(), "");
  // The second argument is an eighth of the first, so the composers get 0 and 0, 8 and 1, then
  // 4096 and 512.
  for (int size : {0, 8, 4096}) {
    Qip::CmdComposer reply(size, size / 8);
    const char* answer = broker.LoadVariables(text.data(), reply);
    if (answer != nullptr) RoundTrip(answer);
  }
  RoundTrip(text.data());
  // The layer is global, so its wait count and resume flag are cleared to keep one input from
  // affecting the next.
  Qip::gLayer.remainingLoadWaitUpdates = 0;
  Qip::gLayer.resumeRender = false;
  return 0;
}
