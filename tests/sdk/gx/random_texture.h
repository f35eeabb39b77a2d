// A texture of random bytes in one format, decoded as the sampler reads it, for
// the tests that compare a fast sampling path against the general one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "sdk/gx/texfmt/texfmt.h"
#include "sdk/gx/texture_sampler.h"

namespace sdk::gx {

struct RandomTexture {
  std::vector<uint32_t> texels;
  DecodedTexture tex;
};

// One byte of rng a byte of the format's data; the masks are those of a
// power-of-two side, 0 otherwise.
inline void MakeRandomTexture(std::mt19937& rng, uint32_t format, uint32_t w, uint32_t h, RandomTexture& out) {
  std::vector<uint8_t> raw(GXHostTextureSize(format, w, h));
  for (uint8_t& b : raw) b = uint8_t(rng());
  out.texels.assign(size_t(w) * h, 0);
  ASSERT_TRUE(GXHostDecodeTexture(format, raw.data(), w, h, nullptr, 0, 0,
                                  reinterpret_cast<uint8_t*>(out.texels.data())));
  out.tex = DecodedTexture{};
  out.tex.numLevels = 1;
  out.tex.level[0] = {w, h, out.texels.data()};
  out.tex.widthMask = (w & (w - 1)) ? 0 : w - 1;
  out.tex.heightMask = (h & (h - 1)) ? 0 : h - 1;
  out.tex.grey = GreyFormat(format);
}

}  // namespace sdk::gx
