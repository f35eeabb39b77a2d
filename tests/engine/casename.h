// Readable names for table-driven cases: the case's "why" text, letters and
// digits only.
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

struct CaseName {
  template <typename T>
  std::string operator()(const testing::TestParamInfo<T>& info) const {
    std::string name;
    bool upper = true;
    for (const char* p = info.param.why; *p != '\0'; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (std::isalnum(c)) {
        name += upper ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
        upper = false;
      } else {
        upper = true;
      }
    }
    return name + "_" + std::to_string(info.index);
  }
};
