// The movie assembler's text form: what it accepts, what it refuses, and that
// its images are taken by the player.
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/ui/player/player_fixture.h"
#include "tools/vizo/movie.h"
#include "tools/vizo/movie_text.h"
#include "ui/player/VizoCharacterAnimation.h"

using namespace brisko::tools;

namespace {

// A file that cannot be opened gives an empty string, so the caller has to check for that.
std::string SourceFile(const char* name) {
  std::ifstream in(std::string(BRISKO_SOURCE_DIR) + "/tests/fuzz/vizo/sources/" + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using VizoAssemblerTest = PlayerTest;

TEST_F(VizoAssemblerTest, TheFuzzSeedsAssembleFormatDisassembleAndResolve) {
  for (const char* name : {"full.txt", "tiny.txt", "linked.txt"}) {
    const std::string text = SourceFile(name);
    ASSERT_FALSE(text.empty()) << name;
    VizoMovieSource m, again;
    std::string error;
    ASSERT_TRUE(VizoParseText(text, &m, &error)) << name << ": " << error;
    // The source file itself is never compared, since its layout and remarks need not survive
    // parsing. The formatted text is the reference instead: parsing and formatting it again, or
    // reading it back from the written image, must give exactly the same text.
    const std::string formatted = VizoFormatText(m);
    ASSERT_TRUE(VizoParseText(formatted, &again, &error)) << name << ": " << error << "\n" << formatted;
    EXPECT_EQ(VizoFormatText(again), formatted) << name;
    const VizoFiles f = VizoWrite(m);
    EXPECT_EQ(VizoWrite(again).image, f.image) << name;
    VizoMovieSource read;
    ASSERT_TRUE(VizoRead(f, &read)) << name;
    EXPECT_EQ(VizoFormatText(read), formatted) << name << ": the disassembler gives the source back";
    // Half an image must be refused by the reader, not taken as a shorter movie.
    VizoFiles cut = f;
    cut.image.resize(cut.image.size() / 2);
    EXPECT_FALSE(VizoRead(cut, &read)) << name;
    // The player gets its own writable copies, allocated and freed through gVizoFuncs, while f
    // keeps the untouched bytes for the comparison below.
    auto* image = static_cast<uint8_t*>(gVizoFuncs.pAlloc(uint32_t(f.image.size())));
    auto* constants = static_cast<uint8_t*>(gVizoFuncs.pAlloc(uint32_t(f.constants.size())));
    std::memcpy(image, f.image.data(), f.image.size());
    std::memcpy(constants, f.constants.data(), f.constants.size());
    auto* root = VizoCharacterAnimation::Resolve(image, uint32_t(f.image.size()), constants,
                                                 uint32_t(f.constants.size()), nullptr);
    ASSERT_NE(root, nullptr) << name;
    VizoCharacterAnimation::Unresolve(root, image, false);
    // Resolve may change the image in place; after Unresolve every byte must be back as it was
    // written.
    EXPECT_EQ(std::memcmp(image, f.image.data(), f.image.size()), 0) << name;
    gVizoFuncs.pFree(image);
    gVizoFuncs.pFree(constants);
  }
  EndFrame();
}

TEST_F(VizoAssemblerTest, TextsAndNumbersAreReadAsWritten) {
  VizoMovieSource m;
  std::string error;
  // Two layers of escapes are at work: the C++ literal leaves \" and \n in the movie text, and the
  // parser turns those into a quote and a line break. The number 0x10 is read as hexadecimal,
  // hence 16 ms, and the words after # are skipped.
  ASSERT_TRUE(VizoParseText("movie version 5 size 320 -240 ms 0x10\n"
                            "frame  # the first\n"
                            "  label \"say \\\"hi\\\"\\n\"\n"
                            "constant float 1.5\n"
                            "constant integer -2\n",
                            &m, &error))
      << error;
  EXPECT_EQ(m.version, 5);
  EXPECT_EQ(m.height, -240);
  EXPECT_EQ(m.msPerFrame, 16u);
  // The text declares no character, so the frame belongs to the movie itself, which is character
  // 0. That is also why the refusals below include a declared id of 0.
  ASSERT_EQ(m.characters[0].frames.size(), 1u);
  EXPECT_EQ(m.characters[0].frames[0].controls[0].text, "say \"hi\"\n");
  // Constants are held as raw 32-bit patterns: 1.5 as a single-precision float is 0x3FC00000, and
  // -2 in two's complement is 0xFFFFFFFE.
  EXPECT_EQ(m.constants[0].value, 0x3FC00000u);
  EXPECT_EQ(m.constants[1].value, 0xFFFFFFFEu);
}

TEST_F(VizoAssemblerTest, TextOutsideTheFormIsRefusedWithItsLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"frame\nlabel a\n", "line 2: a quoted text is missing"},
      {"label \"a\"\n", "line 1: a control before the first frame"},
      {"character 0 shape\n", "line 1: character ids run from 1 to 65535"},
      {"character 1 shape\ncharacter 1 font\n", "line 2: character id used twice"},
      {"character 1 blob\n", "line 1: unknown character kind: blob"},
      {"frame\naction code 1G\n", "line 2: not a byte: 1G"},
      {"frame\nlabel \"open\n", "line 2: a text has no closing quote"},
      {"movie ms x\n", "line 1: not a number: x"},
      {"frame extra\n", "line 1: more than the statement takes"},
  };
  for (const auto& c : cases) {
    VizoMovieSource m;
    std::string error;
    EXPECT_FALSE(VizoParseText(c.text, &m, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
