// Test support for the effects library: a host allocator that counts live
// blocks, and a fixture that starts the library over it and keeps what the
// print channel says.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/particlerender.h"
#include "effects/pyrelfx/pyrelfx.h"
#include "foundation/system/printstr.h"
#include "tests/support/heapallocator.h"

inline std::vector<std::string>& PrintedLines() {
  static std::vector<std::string> lines;
  return lines;
}

class PyrelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PRINT_init();
    PRINTdevicelist[3] = PRINTDEVICEINFO{"test", [](PRINTCHANNEL, const char* text) { PrintedLines().push_back(text); },
                                         0};
    PRINT_setdevicestate(3, 1);
    PrintedLines().clear();
    ASSERT_TRUE(cPyrelFX::Init(&alloc_, Renderer(), 256, 8192, 1024));
  }
  void TearDown() override {
    cPyrelFX::DeInit();
    EXPECT_EQ(alloc_.live, 0) << "the library left blocks behind";
    PRINT_setdevicestate(3, 0);
    PRINTdevicelist[3] = PRINTDEVICEINFO{nullptr, nullptr, 0};
  }
  virtual iParticleRender* Renderer() { return nullptr; }
  static bool Printed(const std::string& part) {
    for (const std::string& l : PrintedLines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  HeapAllocator alloc_;
};
