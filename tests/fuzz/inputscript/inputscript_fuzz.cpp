// Input scripts on arbitrary text: a script that parses is played step by step,
// and what it plays, recorded again, must parse and replay to the same frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/host/input/inputscript.h"

namespace {

constexpr int64_t kMaxSteps = 2000;

// Plays steps 0..steps-1, as the host does: nothing is plugged into a remote that
// is not there.
std::vector<HostInputFrame> Play(HostInputScript& script, int64_t steps) {
  std::vector<HostInputFrame> frames;
  HostInputFrame f;
  for (int64_t step = 0; step < steps; ++step) {
    f.step = step;
    script.Next(f);
    for (HostRemoteState& r : f.remote) {
      if (!r.connected) r.ext = kHostDevCore;
    }
    frames.push_back(f);
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  HostInputScript script;
  int line = 0;
  std::string error;
  if (!script.Parse(text, &line, &error)) {
    if (line < 1 || error.empty()) std::abort();
    return 0;
  }
  // Past the last step every field holds (traces end), so a little beyond is enough.
  int64_t last = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const long long step = std::strtoll(text.c_str() + pos, nullptr, 10);
    if (step > last) last = step;
    pos = text.find('\n', pos);
    if (pos == std::string::npos) break;
    ++pos;
  }
  const int64_t steps = last + 100 < kMaxSteps ? last + 100 : kMaxSteps;
  const std::vector<HostInputFrame> played = Play(script, steps);

  std::string recorded;
  HostInputFrame previous;
  for (const HostInputFrame& f : played) {
    recorded += HostInputRecorder::Format(previous, f);
    previous = f;
  }
  HostInputScript again;
  if (!again.Parse(recorded, &line, &error)) std::abort();
  const std::vector<HostInputFrame> replayed = Play(again, steps);
  for (size_t i = 0; i < played.size(); ++i) {
    for (int c = 0; c < kHostRemotes; ++c) {
      if (!(played[i].remote[c] == replayed[i].remote[c])) std::abort();
    }
    for (int p = 0; p < kHostGCPorts; ++p) {
      if (!(played[i].gc[p] == replayed[i].gc[p])) std::abort();
    }
  }
  return 0;
}
