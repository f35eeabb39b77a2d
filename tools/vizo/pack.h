// The movie archive packer: a movie in the assembler's text form, with readable
// descriptions of its shapes, bitmaps and sounds, written as the archive the UI
// player's platform side reads ("<base>.vizo", ".const", ".o", ".gsh", ".asf"
// and ".asf_lut" in one BIG archive, optionally RefPack-compressed whole).
//
// Shapes become graphics models named by their shape id: a filled polygon is
// triangulated, an outlined one becomes one quad an edge (square ends, so the
// corners close); a textured fill draws its bitmap one texel a unit from the
// bitmap's origin, through the texture matrix variable "Matrix::ID::TextureMatrix"
// that binding the bitmap scales into the texture's 0-1 range. Bitmaps are RGBA8
// images named by their four-digit id; sounds one patch each of a sample bank,
// listed in the "ASFT" table under their id (streams under the negated id).
//
// The description text, one statement a line ('#' starts a comment):
//   shape ID fill RRGGBBAA points X Y X Y ...
//   shape ID outline RRGGBBAA width W points X Y ...
//   shape ID bitmap BID [at X Y] points X Y ...      X Y: where texel (0, 0) lies
//   bitmap ID W H texels RRGGBBAA ...                W x H texels, rows from the top
//   bitmap ID W H fill RRGGBBAA                      one colour
//   sound ID [stream] rate R samples V ...
//   sound ID [stream] rate R tone PERIOD COUNT AMPLITUDE   a square wave
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brisko::tools {

struct VizoPackPoint {
  float x, y;
};

struct VizoPackShape {
  enum Kind { kFill, kOutline, kBitmap };
  int id = 0;
  Kind kind = kFill;
  uint32_t colour = 0xFFFFFFFFu;  // RGBA
  float width = 1;                // outline
  int bitmap = -1;                // bitmap fill
  float bitmapX = 0, bitmapY = 0;
  std::vector<VizoPackPoint> points;
};

struct VizoPackBitmap {
  int id = 0;
  int width = 0, height = 0;
  std::vector<uint32_t> texels;  // RGBA, rows from the top
};

struct VizoPackSound {
  int id = 0;
  bool stream = false;
  int rate = 32000;
  std::vector<int16_t> samples;
};

struct VizoPackSource {
  std::string movieText;
  std::vector<VizoPackShape> shapes;
  std::vector<VizoPackBitmap> bitmaps;
  std::vector<VizoPackSound> sounds;
};

struct VizoPackOptions {
  bool compress = false;
  // Entries left out, for archives without models, bitmaps or sounds.
  bool models = true;
  bool bitmaps = true;
  bool sounds = true;
};

// False with "line N: reason" for text that is not in the form.
bool VizoParsePackText(const std::string& text, VizoPackSource* out, std::string* error);

// The pieces of an archive.
std::vector<uint8_t> VizoPackModels(const std::vector<VizoPackShape>& shapes, std::string* error);
std::vector<uint8_t> VizoPackBitmaps(const std::vector<VizoPackBitmap>& bitmaps, std::string* error);
std::vector<uint8_t> VizoPackBank(const std::vector<VizoPackSound>& sounds);
std::vector<uint8_t> VizoPackSoundTable(const std::vector<VizoPackSound>& sounds);

// The archive of the movie under baseName; empty with the reason in *error.
std::vector<uint8_t> VizoPackArchive(const VizoPackSource& source, const std::string& baseName,
                                     const VizoPackOptions& options, std::string* error);

// Triangles (three points each) covering a simple polygon of either winding;
// empty for fewer than three points or a polygon that crosses itself.
std::vector<VizoPackPoint> VizoTriangulate(const std::vector<VizoPackPoint>& polygon);

}  // namespace brisko::tools
