// Golden pictures of the tests, found in the source tree (a compiler cache may
// hand the compiler relative paths, so __FILE__ is no guide).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/vi/png.h"

namespace testgolden {

// Compares a picture with <dir>/<name>.png under the source tree
// (BRISKO_UPDATE_GOLDEN=1 rewrites it; look at it before keeping it).
inline void CheckGolden(const std::string& dir, const std::string& name, const std::vector<uint8_t>& rgba, uint32_t w,
                        uint32_t h) {
  const std::string path = std::string(BRISKO_SOURCE_DIR) + "/" + dir + "/" + name + ".png";
  if (const char* update = std::getenv("BRISKO_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(VIHostWritePng(path, rgba.data(), w, h));
    return;
  }
  std::vector<uint8_t> golden;
  uint32_t gw = 0, gh = 0;
  ASSERT_TRUE(VIHostReadPng(path, &golden, &gw, &gh)) << path;
  ASSERT_EQ(gw, w);
  ASSERT_EQ(gh, h);
  if (golden != rgba) {
    VIHostWritePng(name + ".actual.png", rgba.data(), w, h);
    ADD_FAILURE() << "picture differs from " << path << "; see " << name << ".actual.png";
  }
}

}  // namespace testgolden
