// The command-string protocol against the host's standard library on the same
// work, in the same run: reading a 16-pair command by name (anchor: splitting
// into a hash map of strings), composing a 16-pair reply with escapes and an
// array (anchor: appending to a string), and finding a verb among 64 handlers
// (anchor: a hash map lookup). Each reports "ratio" = layer time / anchor time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/frontend/broker.h"
#include "ui/frontend/composer.h"
#include "ui/frontend/decomposer.h"
#include "ui/frontend/qiputil.h"

namespace {

// Times pairs of workloads, the command-string layer and a standard-library anchor, and reports
// the cost of each per operation. Compare runs both callables back to back in each iteration, and
// each callable repeats its work kBatch times so that the clock reads weigh little. The inputs are
// built before timing starts. The UTF-8 round trip at the end stands apart: it has no anchor and
// reports only characters per second.
constexpr int kBatch = 64;
using Clock = std::chrono::steady_clock;

// Both callables must do exactly kBatch operations per call, because the division by ops assumes
// it. Alternating them exposes both to the same changes in machine load. The benchmark's own
// reported time covers the two together, so the counters are the figures to read.
template <typename Layer, typename Anchor> void Compare(benchmark::State& state, Layer layer, Anchor anchor) {
  Clock::duration layerTime{}, anchorTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    layer();
    const auto t1 = Clock::now();
    anchor();
    const auto t2 = Clock::now();
    layerTime += t1 - t0;
    anchorTime += t2 - t1;
  }
  const double l = std::chrono::duration<double, std::nano>(layerTime).count();
  const double a = std::chrono::duration<double, std::nano>(anchorTime).count();
  const double ops = double(state.iterations()) * kBatch;
  state.counters["layer_ns"] = l / ops;
  state.counters["anchor_ns"] = a / ops;
  state.counters["ratio"] = a > 0 ? l / a : 0.0;
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 0; i < 16; ++i) names.push_back("field" + std::to_string(i));
  return names;
}

std::string Command(const std::vector<std::string>& names) {
  std::string c = "ProfileSelect?";
  // Gives "ProfileSelect?field0=0&field1=37" and so on up to "field15=555". The separator is left
  // out before the first pair.
  for (size_t i = 0; i < names.size(); ++i) c += (i ? "&" : "") + names[i] + "=" + std::to_string(i * 37);
  return c;
}

void BM_DecomposeAndRead(benchmark::State& state) {
  const std::vector<std::string> names = Names();
  const std::string command = Command(names);
  Compare(
      state,
      [&] {
        for (int k = 0; k < kBatch; ++k) {
          // Constructed anew for each operation, so whatever work the constructor does is part of
          // the measured cost.
          Qip::CmdDecomposer d(command.c_str());
          int32_t sum = 0;
          for (const std::string& n : names) {
            int32_t v = 0;
            d.GetIntByName(n.c_str(), &v);
            sum += v;
          }
          benchmark::DoNotOptimize(sum);
        }
      },
      [&] {
        for (int k = 0; k < kBatch; ++k) {
          std::unordered_map<std::string, std::string> pairs;
          std::string_view rest(command);
          rest.remove_prefix(rest.find('?') + 1);
          // Cuts one pair off the front per pass. The last pair has no '&', so substr takes
          // everything that remains, and the empty view assigned afterwards ends the loop.
          while (!rest.empty()) {
            const size_t amp = rest.find('&');
            const std::string_view pair = rest.substr(0, amp);
            const size_t eq = pair.find('=');
            pairs.emplace(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
            rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
          }
          int32_t sum = 0;
          for (const std::string& n : names) sum += std::atoi(pairs[n].c_str());
          benchmark::DoNotOptimize(sum);
        }
      });
}
BENCHMARK(BM_DecomposeAndRead);

void BM_ComposeReply(benchmark::State& state) {
  const std::vector<std::string> names = Names();
  Compare(
      state,
      [&] {
        for (int k = 0; k < kBatch; ++k) {
          Qip::CmdComposer c(1024, 256);
          // The value contains '&' and '=', the protocol's own separators, so it has to be
          // escaped. The anchor appends the escaped text as a ready literal and does no scanning
          // for such characters.
          for (const std::string& n : names) c.SetStringByName(n.c_str(), "a&b=c");
          const unsigned slot = c.CreateArray("kids");
          for (int i = 0; i < 8; ++i) c.AddIntToArray(slot, i);
          benchmark::DoNotOptimize(c.ReleaseBuffer());
        }
      },
      [&] {
        for (int k = 0; k < kBatch; ++k) {
          std::string s;
          // The finished reply is 298 characters, so this reservation spares the anchor any
          // regrowth.
          s.reserve(1024);
          for (const std::string& n : names) {
            if (!s.empty()) s += '&';
            s += n;
            s += "=a%26b%3Dc";
          }
          s += "&kids=";
          for (int i = 0; i < 8; ++i) {
            if (i) s += '\x7f';
            s += std::to_string(i);
          }
          benchmark::DoNotOptimize(s.data());
        }
      });
}
BENCHMARK(BM_ComposeReply);

// One sink serves all 64 verbs and tells them apart by the index given at registration. Adding it
// up gives the handler a small visible effect.
struct Sink : Qip::FSCommandHandler5 {
  void DoJobFS(int32_t index, const Qip::CmdDecomposer&) override { total += index; }
  int64_t total = 0;
};

void BM_FindVerb(benchmark::State& state) {
  Qip::Broker broker;
  Sink sink;
  std::vector<std::string> verbs;
  std::unordered_map<std::string, int32_t> map;
  // 7919 is odd and so shares no factor with 64, which makes the 64 numbers all different but out
  // of order: 0, 47, 30 and so on.
  for (int i = 0; i < 64; ++i) verbs.push_back("Verb" + std::to_string(i * 7919 % 64) + "Screen");
  for (size_t i = 0; i < verbs.size(); ++i) {
    broker.RegisterFSHandler(verbs[i].c_str(), &sink, static_cast<int32_t>(i));
    map.emplace(verbs[i], static_cast<int32_t>(i));
  }
  std::vector<std::string> commands;
  for (const std::string& v : verbs) commands.push_back(v + "?x=1");
  Compare(
      state,
      [&] {
        // Each command is sent once per batch. The index k runs to kBatch, so kBatch must not
        // exceed the 64 commands built above.
        for (int k = 0; k < kBatch; ++k) broker.FSCommand(commands[static_cast<size_t>(k)].c_str());
      },
      [&] {
        int64_t total = 0;
        for (int k = 0; k < kBatch; ++k) {
          const std::string& c = commands[static_cast<size_t>(k)];
          // The iterator is used without a check, which holds because each command's verb was put
          // into the map above. The temporary key string is part of the anchor's cost.
          total += map.find(c.substr(0, c.find('?')))->second;
        }
        benchmark::DoNotOptimize(total);
      });
}
BENCHMARK(BM_FindVerb);

void BM_Utf8RoundTrip(benchmark::State& state) {
  std::u16string text;
  // Mixes characters of one, two and three UTF-8 bytes: i = 0 gives 'a', i = 1 gives 0x4E1 with
  // two bytes, and i = 4 gives 0x10E4 with three. The largest value stays far below the
  // surrogates.
  for (int i = 0; i < 256; ++i) text += static_cast<char16_t>(i % 3 == 0 ? u'a' + i % 26 : 0x00e0 + i % 64 + (i % 5) * 0x400);
  // Three bytes per 16-bit unit is the most UTF-8 needs, plus one for a terminator.
  std::vector<char> utf8(text.size() * 3 + 1);
  std::vector<char16_t> back(text.size() + 1);
  for (auto _ : state) {
    const int n = UCS2ToUTF8(text.c_str(), static_cast<int>(text.size()), utf8.data());
    benchmark::DoNotOptimize(UTF8ToUCS2(utf8.data(), n, back.data(), static_cast<int>(back.size())));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8RoundTrip);

}  // namespace
