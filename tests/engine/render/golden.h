// Golden pictures of the engine tests, in golden/ beside them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/golden.h"

namespace rentest {

// Compares a picture with golden/<name>.png beside these tests.
inline void CheckGolden(const std::string& name, const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h) {
  testgolden::CheckGolden("tests/engine/render/golden", name, rgba, w, h);
}

}  // namespace rentest
