// vizotool: assembles the text form of a UI movie into its two files.
//   vizotool SOURCE.txt OUTPUT     writes OUTPUT.vizo and OUTPUT.const
//   vizotool --format SOURCE.txt   prints the source as the assembler reads it
//   vizotool --fuzz SOURCE.txt OUT writes the pair as one fuzz input (constant
//                                  file length, constant file, image)
//   vizotool --disassemble MOVIE   prints MOVIE.vizo and MOVIE.const as text
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/vizo/actions.h"
#include "tools/vizo/movie.h"
#include "tools/vizo/movie_text.h"

namespace {

// Reads the whole file in binary mode, since the same helper loads source text and the binary
// files, whose bytes must not be translated. False means the file could not be opened; an empty
// file gives an empty string and true.
bool ReadText(const char* path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Writes a and then b into one file. The default empty b serves the plain single-block output,
// while the fuzz modes pass the length and constants as a and the image as b. If the file can't be
// opened the stream is already in a failed state, the writes do nothing and the result is false.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b = {}) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

// Returns 2, so a caller can tell a wrong command line from a failure to read, parse or write,
// which gives 1.
int Usage() {
  std::fprintf(stderr,
               "usage: vizotool SOURCE OUTPUT | --format SOURCE | --fuzz SOURCE OUTPUT | --disassemble MOVIE"
               " | --fuzz-script SCRIPT OUTPUT | --disassemble-script FUZZINPUT\n");
  return 2;
}

// The argument is the path without an extension, and both files must be readable because the image
// can't be interpreted without its constant file.
int Disassemble(const std::string& movie) {
  using namespace brisko::tools;
  std::string image, constants;
  if (!ReadText((movie + ".vizo").c_str(), &image) || !ReadText((movie + ".const").c_str(), &constants)) {
    std::fprintf(stderr, "vizotool: cannot read %s.vizo and %s.const\n", movie.c_str(), movie.c_str());
    return 1;
  }
  VizoFiles files{{image.begin(), image.end()}, {constants.begin(), constants.end()}};
  VizoMovieSource m;
  if (!VizoRead(files, &m)) {
    std::fprintf(stderr, "vizotool: %s is not a movie this tool can read\n", movie.c_str());
    return 1;
  }
  std::fputs(VizoFormatText(m).c_str(), stdout);
  return 0;
}

// A byte-code fuzz input: the constant file's length, the constant file, the image
// (its code at offset 16).
int FuzzScript(const char* source, const char* output) {
  using namespace brisko::tools;
  std::string text, error;
  VizoScriptFiles files;
  if (!ReadText(source, &text) || !VizoAssembleScript(text, &files, &error)) {
    // When ReadText fails the assembler has not run, so error is still empty and the message falls
    // back to "cannot read".
    std::fprintf(stderr, "vizotool: %s: %s\n", source, error.empty() ? "cannot read" : error.c_str());
    return 1;
  }
  const auto n = static_cast<uint32_t>(files.constants.size());
  // The length is stored high byte first; 300 bytes of constants give 00 00 01 2C.
  // DisassembleScript and the --fuzz branch of main depend on the same order.
  std::vector<uint8_t> head = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  head.insert(head.end(), files.constants.begin(), files.constants.end());
  return WriteFile(output, head, files.image) ? 0 : 1;
}

// A byte-code fuzz input back as text.
int DisassembleScript(const char* input) {
  using namespace brisko::tools;
  std::string bytes, text, error;
  // At least four bytes are needed for the length read below, and the check also keeps
  // bytes.size() - 4 from wrapping.
  if (!ReadText(input, &bytes) || bytes.size() < 4) {
    std::fprintf(stderr, "vizotool: cannot read %s\n", input);
    return 1;
  }
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint32_t n = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  // Subtracting from the size instead of adding 4 to n avoids overflow when n is close to the
  // 32-bit limit. Equality passes and leaves an empty image.
  if (n > bytes.size() - 4) {
    std::fprintf(stderr, "vizotool: %s is not a script\n", input);
    return 1;
  }
  const std::vector<uint8_t> constants(b + 4, b + 4 + n), image(b + 4 + n, b + bytes.size());
  // The code offset is not stored in the input, so the 16 given here has to match the place where
  // the script assembler puts the code.
  if (!VizoDisassembleActions(image, 16, constants, &text, &error)) {
    std::fprintf(stderr, "vizotool: %s: %s\n", input, error.c_str());
    return 1;
  }
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brisko::tools;
  // These three modes don't take movie text, so they return before the shared path that parses a
  // source.
  if (argc == 3 && std::strcmp(argv[1], "--disassemble") == 0) return Disassemble(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "--fuzz-script") == 0) return FuzzScript(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "--disassemble-script") == 0) return DisassembleScript(argv[2]);
  const bool format = argc == 3 && std::strcmp(argv[1], "--format") == 0;
  const bool fuzz = argc == 4 && std::strcmp(argv[1], "--fuzz") == 0;
  // Three arguments without a known flag mean SOURCE OUTPUT, so only other counts, or four
  // arguments without --fuzz, end in the usage text.
  if (!format && !fuzz && argc != 3) return Usage();
  const char* source = format || fuzz ? argv[2] : argv[1];
  std::string text, error;
  if (!ReadText(source, &text)) {
    std::fprintf(stderr, "vizotool: cannot read %s\n", source);
    return 1;
  }
  VizoMovieSource movie;
  if (!VizoParseText(text, &movie, &error)) {
    std::fprintf(stderr, "%s: %s\n", source, error.c_str());
    return 1;
  }
  if (format) {
    std::fputs(VizoFormatText(movie).c_str(), stdout);
    return 0;
  }
  const VizoFiles files = VizoWrite(movie);
  bool ok;
  if (fuzz) {
    const auto n = static_cast<uint32_t>(files.constants.size());
    std::vector<uint8_t> head = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    head.insert(head.end(), files.constants.begin(), files.constants.end());
    ok = WriteFile(argv[3], head, files.image);
  } else {
    const std::string out = argv[2];
    // The image goes first, and if it fails the constant file is not written.
    ok = WriteFile(out + ".vizo", files.image) && WriteFile(out + ".const", files.constants);
  }
  if (!ok) std::fprintf(stderr, "vizotool: cannot write the output\n");
  return ok ? 0 : 1;
}
