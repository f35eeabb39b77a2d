#include "sdk/host/input/motion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265358979f;

// The design frame the game lays its screen out on, and the screen conversion its
// controllers apply to the tracked pointer (offsets 0.15, y scale 1.15).
constexpr float kDesignWidth = 854.0f;
constexpr float kDesignHeight = 480.0f;
constexpr float kDesign4x3Left = (854.0f - 640.0f) / 2.0f;
constexpr float kScreenOffset = 0.15f;
constexpr float kScreenScaleY = 1.15f;

// Points 1 apart at distance d are seen 1024 * 0.15 / (tan 21 degrees * d) apart.
float PairSpacing(float distance) {
  return 1024.0f * 0.15f / (std::tan(21.0f * kPi / 180.0f) * distance);
}

int16_t ClampAcc(float v) {
  const long r = std::lround(v);
  return int16_t(std::clamp<long>(r, kHostAccMin, kHostAccMax));
}

}  // namespace

void HostPointerObjects(float sx, float sy, float distance, float roll, bool wide,
                        HostPointerObject out[kHostPointerObjects]) {
  for (int i = 0; i < kHostPointerObjects; ++i) out[i] = HostPointerObject{};
  distance = std::clamp(distance, kHostPointerMinDistance, kHostPointerMaxDistance);

  const float designX = wide ? sx * kDesignWidth : kDesign4x3Left + sx * 640.0f;
  const float designY = sy * kDesignHeight;
  // Invert the screen conversion: the pointer the tracking must report.
  const float px = (designX - kScreenOffset) / kDesignWidth - 0.5f;
  const float py = (0.5f - (designY - kScreenOffset) / kDesignHeight) / kScreenScaleY;
  // Normalised pointer -> offset of the pair centre from the sensor centre, with
  // the roll put back in (the tracking rotates it out again).
  const float ox = -1024.0f * px;
  const float oy = 768.0f * py;
  const float c = std::cos(roll), s = std::sin(roll);
  const float cx = 512.0f + c * ox - s * oy;
  const float cy = 384.0f + s * ox + c * oy;
  const float half = PairSpacing(distance) / 2.0f;
  const uint16_t size = uint16_t(std::clamp<long>(std::lround(8.0f / distance), 1, 15));

  int n = 0;
  for (float side : {-1.0f, 1.0f}) {
    const long x = std::lround(cx + side * half * c);
    const long y = std::lround(cy + side * half * s);
    if (x < 0 || x >= kHostSensorWidth || y < 0 || y >= kHostSensorHeight) continue;
    out[n].x = int16_t(x);
    out[n].y = int16_t(y);
    out[n].size = size;
    ++n;
  }
}

void HostRollToAcc(float roll, int16_t acc[3]) {
  acc[0] = ClampAcc(-kHostAccOneG * std::sin(roll));
  acc[1] = 0;
  acc[2] = ClampAcc(kHostAccOneG * std::cos(roll));
}

HostTrace HostTraceFromName(const char* name, int length) {
  static const struct { const char* name; HostTrace trace; } kNames[] = {
      {"swing", HostTrace::Swing}, {"shake", HostTrace::Shake},
      {"tilt", HostTrace::Tilt},   {"thrust", HostTrace::Thrust}};
  for (const auto& n : kNames) {
    if (int(std::strlen(n.name)) == length && std::strncmp(n.name, name, length) == 0) {
      return n.trace;
    }
  }
  return HostTrace::None;
}

const char* HostTraceName(HostTrace trace) {
  switch (trace) {
    case HostTrace::Swing: return "swing";
    case HostTrace::Shake: return "shake";
    case HostTrace::Tilt: return "tilt";
    case HostTrace::Thrust: return "thrust";
    case HostTrace::None: break;
  }
  return "none";
}

int HostTraceLength(HostTrace trace) {
  switch (trace) {
    case HostTrace::Swing: return 24;   // 0.4 s sideways swing
    case HostTrace::Shake: return 32;   // four quick shakes along the remote
    case HostTrace::Tilt: return 60;    // roll 60 degrees left, hold, come back
    case HostTrace::Thrust: return 20;  // one jab forward
    case HostTrace::None: break;
  }
  return 0;
}

bool HostTraceSample(HostTrace trace, int frame, int16_t acc[3]) {
  const int length = HostTraceLength(trace);
  if (frame < 0 || frame >= length) return false;
  const float t = float(frame) / float(length);  // 0..1 over the trace
  float x = 0.0f, y = 0.0f, z = float(kHostAccOneG);
  switch (trace) {
    case HostTrace::Swing:
      // Sideways: speed up, then brake, with the pull along the arm at the peak.
      x = -480.0f * std::sin(2.0f * kPi * t);
      y = 160.0f * std::sin(kPi * t);
      break;
    case HostTrace::Shake:
      y = 320.0f * std::sin(2.0f * kPi * 4.0f * t);
      break;
    case HostTrace::Tilt: {
      // Ease into a 60-degree roll over the first third, hold, ease back out.
      float a;
      if (t < 1.0f / 3.0f) a = 0.5f - 0.5f * std::cos(3.0f * kPi * t);
      else if (t < 2.0f / 3.0f) a = 1.0f;
      else a = 0.5f + 0.5f * std::cos(3.0f * kPi * (t - 2.0f / 3.0f));
      const float roll = -a * kPi / 3.0f;
      x = -kHostAccOneG * std::sin(roll);
      z = kHostAccOneG * std::cos(roll);
      break;
    }
    case HostTrace::Thrust:
      y = 420.0f * std::sin(2.0f * kPi * t);
      break;
    case HostTrace::None:
      return false;
  }
  acc[0] = ClampAcc(x);
  acc[1] = ClampAcc(y);
  acc[2] = ClampAcc(z);
  return true;
}
