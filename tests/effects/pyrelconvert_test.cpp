#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "effects/pyrelfx/pyrelconvert.h"
#include "pyreltest.h"

namespace {

class Convert : public PyrelTest {
 protected:
  std::string Run(const std::string& text) {
    char* out = cPyrelConvert::TextConvert(text.c_str(), unsigned(text.size()));
    EXPECT_NE(out, nullptr);
    std::string s = out ? out : "";
    cPyrelConvert::Free(out);
    return s;
  }
};

std::string ReadText(const char* name) {
  std::ifstream in(std::string(BRISKO_EFFECTS_TEXT_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(Convert, TheFlatLayoutBecomesNested) {
  // Worked from the conversion rules: SHAPE moves to the descriptor, RGBA and
  // RGBA_VARIANCE become RGBA0 and RGBA1 (base plus variance), the waveform is
  // linked and switched on, the texture loses its extension and four frames
  // across make it multi-frame. Lines keep the letters they were written with.
  const std::string want =
      "<PYREL_EFFECT name=\"tool.lef\">\n"
      "{\n"
      "<PYREL_PARTICLES name=\"tool.lef\">\n"
      "{\n"
      "<DESCRIPTOR name=\"A\">\n"
      "{\n"
      "NAME = A\n"
      "\tEMITTER_LIFE_BASE = 2\n"
      "\tSHAPE = QUAD\n"
      "<BEHAVIOUR name=\"B\">\n"
      "{\n"
      "RGBA0 = 255, 0, 0, 255\n"
      "RGBA1 = 255, 100, 0, 255\n"
      "RGBA_VARIANCE_MODE = INDEPENDENT\n"
      "DO_WAVEALPHA = 1\n"
      "<WAVEFORM name=\"WAVEFORM_ALPHA\">\n"
      "{\n"
      "\tTYPE = SQUARE\n"
      "\tFREQ = 2\n"
      "}\n"
      "}\n"
      "<MATERIAL name=\"M\">\n"
      "{\n"
      "TEXTURE = SPARK\n"
      "\tXFRAMES = 4\n"
      "\tYFRAMES = 1\n"
      "FLAG_MULTIFRAME = 1\n"
      "}\n"
      "}\n"
      "}\n"
      "}\n";
  EXPECT_EQ(Run(ReadText("sparkle_old.lef")), want);
}

TEST_F(Convert, ParentsOrderAndColours) {
  // Two children of P, the later written first; the EFFECT list puts B before A.
  const std::string text =
      "<DESCRIPTOR name=\"A\">\n{\nX = 1\n}\n"
      "<DESCRIPTOR name=\"P\">\n{\nX = 2\n}\n"
      "<DESCRIPTOR name=\"C1\">\n{\nEMITTER_PARENT = P\n}\n"
      "<DESCRIPTOR name=\"C2\">\n{\nEMITTER_PARENT = p\n}\n"
      "<DESCRIPTOR name=\"B\">\n{\nX = 3\nBEHAVIOUR = BB\n}\n"
      "<EFFECT name=\"E\">\n{\ndescriptor = b\ndescriptor = A\n}\n"
      "<BEHAVIOUR name=\"BB\">\n{\nCOLOUR = 1 2 3 4\nCOLOUR = 5 6 7 8\nCOLOUR_TIME = 0.5\n"
      "RGBA_VARIANCE = 200 0 0 0\nRGBA_INTERPOLANT = 9 9 9 9\n}\n";
  const std::string out = Run(text);
  auto at = [&](const char* s) { return out.find(s); };
  EXPECT_LT(at("name=\"B\""), at("name=\"A\""));
  EXPECT_LT(at("name=\"A\""), at("name=\"P\""));
  EXPECT_LT(at("name=\"C2\""), at("name=\"C1\""));
  // The children sit inside P: P's own lines come first, then both children,
  // then P closes.
  const std::string p = out.substr(at("name=\"P\""));
  EXPECT_EQ(p.find("X = 2"), p.find("NAME = P") + 9);
  EXPECT_NE(out.find("EMITTER_PARENT = P"), std::string::npos) << "the parent line stays";
  EXPECT_NE(out.find("COLOUR0 = 1, 2, 3, 4\n"), std::string::npos);
  EXPECT_NE(out.find("COLOUR1 = 5, 6, 7, 8\n"), std::string::npos);
  EXPECT_NE(out.find("COLOUR_TIME0 = 0.500000\nDO_COLOURSTEP0 = 1\n"), std::string::npos);
  // 128 + 200 is held at 255; the interpolant line wins the mode.
  EXPECT_NE(out.find("RGBA1 = 255, 128, 128, 128\n"), std::string::npos);
  EXPECT_NE(out.find("RGBA1 = 9, 9, 9, 9\n"), std::string::npos);
  EXPECT_NE(out.find("RGBA_VARIANCE_MODE = LINEAR\n"), std::string::npos);
  EXPECT_EQ(out.find("INDEPENDENT"), std::string::npos);
  EXPECT_EQ(out.find("BEHAVIOUR = BB"), std::string::npos) << "the link line is removed";
}

TEST_F(Convert, NamesThatMatchNothingAndEmptyTexts) {
  const std::string empty =
      "<PYREL_EFFECT name=\"tool.lef\">\n{\n<PYREL_PARTICLES name=\"tool.lef\">\n{\n}\n}\n";
  EXPECT_EQ(Run(""), empty);
  EXPECT_EQ(Run("<BEHAVIOUR name=\"lonely\">\n{\nSCALE = 2\n}\n"), empty);
  const std::string out = Run("<DESCRIPTOR name=\"d\">\n{\nBEHAVIOUR = nobody\nMATERIAL = none\n}\n");
  EXPECT_EQ(out.find("<BEHAVIOUR"), std::string::npos);
  EXPECT_EQ(out.find("<MATERIAL"), std::string::npos);
  // Parents that form a loop leave both out rather than looping.
  const std::string loop = Run(
      "<DESCRIPTOR name=\"x\">\n{\nEMITTER_PARENT = y\n}\n<DESCRIPTOR name=\"y\">\n{\nEMITTER_PARENT = x\n}\n");
  EXPECT_EQ(loop, empty);
}
}  // namespace
