// What the span-shading tests share: a triangle record with room for its
// planes, the counters two shadings of one span must agree on, and the one
// stage that copies the first lit colour.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "sdk/gx/shade_span.h"

namespace sdk::gx {

// A record followed by `planes` floats: 1 / w's three, then each colour's
// twelve, then each coordinate's nine.
struct SpanTriangle {
  explicit SpanTriangle(size_t planes) : storage(sizeof(TriangleRecord) / sizeof(float) + planes) {}
  std::vector<float> storage;
  TriangleRecord& t = *reinterpret_cast<TriangleRecord*>(storage.data());
};

inline ::testing::AssertionResult SameCounters(const PixelCounters& a, const PixelCounters& b) {
  if (a.topIn == b.topIn && a.topOut == b.topOut && a.bottomIn == b.bottomIn && a.bottomOut == b.bottomOut &&
      a.shaded == b.shaded)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "counters in/out top " << a.topIn << "/" << a.topOut << " vs " << b.topIn
                                       << "/" << b.topOut << ", bottom " << a.bottomIn << "/" << a.bottomOut << " vs "
                                       << b.bottomIn << "/" << b.bottomOut << ", shaded " << a.shaded << " vs "
                                       << b.shaded;
}

// One stage whose colour and alpha are the first lit colour's, untextured.
inline PixelState CopyingLitColour() {
  PixelState st;
  st.numTevStages = 1;
  TevStage& sg = st.stage[0];
  sg.colorIn[0] = sg.colorIn[1] = sg.colorIn[2] = GX_CC_ZERO;
  sg.alphaIn[0] = sg.alphaIn[1] = sg.alphaIn[2] = GX_CA_ZERO;
  sg.colorIn[3] = GX_CC_RASC;
  sg.alphaIn[3] = GX_CA_RASA;
  sg.chan = GX_COLOR0A0;
  sg.texMap = GX_TEXMAP_NULL;
  sg.texCoord = GX_TEXCOORD_NULL;
  sg.texEnabled = 0;
  return st;
}

}  // namespace sdk::gx
