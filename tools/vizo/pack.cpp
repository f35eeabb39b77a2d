/*
 * Builds the movie archive from source text and asset descriptions. VizoParsePackText turns the
 * description into shapes, bitmaps and sounds, and VizoPackArchive assembles the movie text, asks
 * one function for each kind of asset for its bytes and joins the results under one base name.
 * Shapes are cut into triangles, by VizoTriangulate for fills and OutlineTriangles for outlines,
 * before they become models. Functions with an error argument report failure by an empty result or
 * false, with the reason in *error.
 */
#include "tools/vizo/pack.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <sstream>

#include "sdk/gx/texfmt/texfmt.h"
#include "tools/assetobj/modelwriter.h"
#include "tools/bank/bank.h"
#include "tools/big/big.h"
#include "tools/refpack/refpack.h"
#include "tools/shape/shapewriter.h"
#include "tools/vizo/movie.h"
#include "tools/vizo/movie_text.h"

namespace brisko::tools {

namespace {

// Positions are 16-bit with 15 fraction bits, eight a unit; the scale matrix
// brings them back to units.
constexpr float kUnitsPerCoordinate = 8.0f;
// Works out to 4096. A coordinate of 10.5 is stored as 84, read as 84 / 32768, and multiplied by
// 4096 is 10.5 again.
constexpr float kScale = 32768.0f / kUnitsPerCoordinate;
constexpr const char* kState = "48=0x90;50=0;53=3";
constexpr uint8_t kRGBA8 = 0x16;

// Twice the signed area of the triangle o, a, b, positive when it turns counter-clockwise: (0,0),
// (1,0), (0,1) gives 1. Doubles keep the products of float coordinates from rounding early.
double Cross(const VizoPackPoint& o, const VizoPackPoint& a, const VizoPackPoint& b) {
  return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// Expects a, b, c counter-clockwise. A point on an edge counts as inside.
bool Inside(const VizoPackPoint& p, const VizoPackPoint& a, const VizoPackPoint& b, const VizoPackPoint& c) {
  return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

std::vector<float> ScaleMatrix() { return {kScale, 0, 0, 0, 0, kScale, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Appends three halves a point, with z always 0, and stops at the first point that does not fit 16
// bits.
bool Coordinates(const std::vector<VizoPackPoint>& points, std::vector<int16_t>* out, std::string* error, int id) {
  for (const VizoPackPoint& p : points) {
    const float vx = std::round(p.x * kUnitsPerCoordinate), vy = std::round(p.y * kUnitsPerCoordinate);
    // Written as a negated comparison so that NaN fails too. 4095.875 units give 32767, the
    // largest value accepted.
    if (!(std::fabs(vx) <= 32767) || !(std::fabs(vy) <= 32767)) {
      *error = "shape " + std::to_string(id) + " reaches beyond 4095 units";
      return false;
    }
    out->insert(out->end(), {int16_t(vx), int16_t(vy), 0});
  }
  return true;
}

// Draws each edge, the closing one included, as a quad of two triangles, lengthened by half the
// width at both ends so that neighbours overlap at the corners. An edge from (0,0) to (10,0) with
// width 2 covers (-1,-1) to (11,1).
std::vector<VizoPackPoint> OutlineTriangles(const std::vector<VizoPackPoint>& poly, float width) {
  std::vector<VizoPackPoint> t;
  const float h = width / 2;
  for (size_t i = 0; i < poly.size(); ++i) {
    const VizoPackPoint a = poly[i], b = poly[(i + 1) % poly.size()];
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Repeated points have no direction, and dividing by their length would give NaN. If all
    // points coincide the result is empty.
    if (len == 0) continue;
    const float ux = dx / len * h, uy = dy / len * h;  // along the edge
    const float nx = -uy, ny = ux;                    // across it
    const VizoPackPoint p0{a.x - ux + nx, a.y - uy + ny}, p1{a.x - ux - nx, a.y - uy - ny};
    const VizoPackPoint p2{b.x + ux - nx, b.y + uy - ny}, p3{b.x + ux + nx, b.y + uy + ny};
    t.insert(t.end(), {p0, p1, p2, p0, p2, p3});
  }
  return t;
}

std::string IdText(int id) { return std::to_string(id); }

}  // namespace

// Clips ears: finds a convex corner whose triangle holds no other vertex, emits it, removes its
// tip and starts again until three points are left. N points give N - 2 triangles. The square
// (0,0), (4,0), (4,4), (0,4) first loses the corner at (0,0), and (4,0), (4,4), (0,4) remain.
std::vector<VizoPackPoint> VizoTriangulate(const std::vector<VizoPackPoint>& polygon) {
  std::vector<VizoPackPoint> out;
  if (polygon.size() < 3) return out;
  // Twice the signed area by the shoelace sum; only its sign and whether it is zero matter.
  double area = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const VizoPackPoint &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
    area += double(a.x) * b.y - double(b.x) * a.y;
  }
  if (area == 0) return out;
  // Counter-clockwise in the Cartesian sense, so ears have a positive cross product.
  std::vector<VizoPackPoint> v = polygon;
  if (area < 0) std::reverse(v.begin(), v.end());
  while (v.size() > 3) {
    bool clipped = false;
    for (size_t i = 0; i < v.size() && !clipped; ++i) {
      const size_t ip = (i + v.size() - 1) % v.size(), in = (i + 1) % v.size();
      // Reflex corners and points on a straight line cannot be ears.
      if (Cross(v[ip], v[i], v[in]) <= 0) continue;
      bool ear = true;
      for (size_t k = 0; k < v.size() && ear; ++k)
        if (k != ip && k != i && k != in && Inside(v[k], v[ip], v[i], v[in])) ear = false;
      if (!ear) continue;
      out.insert(out.end(), {v[ip], v[i], v[in]});
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
    }
    // No ear in a full round means the outline cannot be cut, so the triangles found so far are
    // dropped as well.
    if (!clipped) return {};
  }
  out.insert(out.end(), {v[0], v[1], v[2]});
  return out;
}

// Writes one model a shape, named by the shape's id, with one group and one primitive. The first
// shape that has no triangles or reaches too far ends the whole job with an empty result.
std::vector<uint8_t> VizoPackModels(const std::vector<VizoPackShape>& shapes, std::string* error) {
  ModelWriter w;
  const ModelField state = [] {
    ModelField f = ModelField::State(kState);
    f.shared = true;
    return f;
  }();
  for (const VizoPackShape& s : shapes) {
    std::vector<VizoPackPoint> tris =
        s.kind == VizoPackShape::kOutline ? OutlineTriangles(s.points, s.width) : VizoTriangulate(s.points);
    if (tris.empty()) {
      *error = "shape " + IdText(s.id) + " has no area";
      return {};
    }
    std::vector<int16_t> coords;
    if (!Coordinates(tris, &coords, error, s.id)) return {};
    // Counts points and not triangles, three for each triangle.
    const uint32_t count = static_cast<uint32_t>(tris.size());
    const bool textured = s.kind == VizoPackShape::kBitmap;
    ModelPrimitive p;
    p.method = textured ? "TextureVizo" : "GouraudVizo";
    ModelDesc d;
    d.name = IdText(s.id);
    d.variables.push_back({"GeoPrimState::State", 1, state});
    // Makes the value for a field name. A name it does not know becomes a null field, so a new
    // entry in the lists below needs a case here.
    auto field = [&](const std::string& name) -> ModelField {
      if (name == "Parameters") return ModelField::Words({count, 0, 0, 0});
      if (name == "MVMatrix") return ModelField::Link("VornGL::ViewPort::gpModelViewMatrix");
      if (name == "ScaleMatrix") return ModelField::Floats(ScaleMatrix(), 1);
      if (name == "State") return state;
      if (name == "Coordinates") return ModelField::Halves(coords, count);
      if (name == "ColourModulator") return ModelField::Link("ColourModulator");
      if (name == "ColourTranslate") return ModelField::Link("ColourTranslate");
      if (name == "MatDiffuseColour") return ModelField::Words({textured ? 0xFFFFFFFFu : s.colour});
      if (name == "Texture") return ModelField::Tar(IdText(s.bitmap));
      if (name == "GeomName_TextureMatrix") {
        // Units to texels: texel (0, 0) at the bitmap's origin.
        ModelField m = ModelField::Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -s.bitmapX, -s.bitmapY, 0, 1}, 1);
        // The matrix is made twice for a textured shape, for the primitive and for the model
        // variable, and both carry this key. Its last row subtracts the origin: with the bitmap at
        // (10, 20), the point (12, 25) falls on texel (2, 5).
        m.shareKey = "texmatrix" + IdText(s.id);
        return m;
      }
      return ModelField::Null();
    };
    // The two lists differ in the texture and its matrix, which only a bitmap fill has.
    const std::vector<std::string> names =
        textured ? std::vector<std::string>{"Parameters", "MVMatrix", "ScaleMatrix", "State", "Texture",
                                            "GeomName_TextureMatrix", "Coordinates", "ColourModulator",
                                            "ColourTranslate", "MatDiffuseColour"}
                 : std::vector<std::string>{"Parameters", "MVMatrix", "ScaleMatrix", "State", "Coordinates",
                                            "ColourModulator", "ColourTranslate", "MatDiffuseColour"};
    for (const std::string& n : names) p.fields.push_back(field(n));
    if (textured) {
      d.variables.push_back({"Matrix::" + IdText(s.bitmap) + "::TextureMatrix", 1, field("GeomName_TextureMatrix")});
      d.slots.push_back({IdText(s.bitmap), {ModelField::Tar(IdText(s.bitmap)).symbol}});
    }
    // Bounds come from the triangles and not from the source points, so an outline's width is
    // included.
    float lo[2] = {tris[0].x, tris[0].y}, hi[2] = {tris[0].x, tris[0].y};
    for (const VizoPackPoint& q : tris) {
      lo[0] = std::min(lo[0], q.x), lo[1] = std::min(lo[1], q.y);
      hi[0] = std::max(hi[0], q.x), hi[1] = std::max(hi[1], q.y);
    }
    ModelGroup g;
    g.name = "shape";
    g.min[0] = lo[0], g.min[1] = lo[1], g.max[0] = hi[0], g.max[1] = hi[1];
    g.primitives = {p};
    d.groups.push_back(g);
    w.AddModel(d);
  }
  return w.Emit();
}

// Encodes each bitmap as a GX texture. The id limit keeps the name at four digits, so id 12
// becomes "0012", and the size check makes sure the encoder has a texel for each pixel.
std::vector<uint8_t> VizoPackBitmaps(const std::vector<VizoPackBitmap>& bitmaps, std::string* error) {
  std::vector<ShapeImage> images;
  for (const VizoPackBitmap& b : bitmaps) {
    if (b.id < 0 || b.id > 9999 || b.width < 1 || b.height < 1 || b.width > 1024 || b.height > 1024 ||
        b.texels.size() != size_t(b.width) * size_t(b.height)) {
      *error = "bitmap " + IdText(b.id) + " is not a 1-1024 square of texels under id 10000";
      return {};
    }
    ShapeImage s;
    char name[8];
    std::snprintf(name, sizeof name, "%04d", b.id);
    s.name = name;
    s.type = kRGBA8;
    s.width = static_cast<uint16_t>(b.width);
    s.height = static_cast<uint16_t>(b.height);
    std::vector<uint8_t> rgba;
    for (uint32_t t : b.texels) rgba.insert(rgba.end(), {uint8_t(t >> 24), uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)});
    // Asked for rather than computed, since GX stores RGBA8 in whole 4x4 tiles and small or uneven
    // sizes take more than four bytes a pixel.
    s.pixels.resize(GXHostTextureSize(GX_TF_RGBA8, s.width, s.height));
    GXHostEncodeTexture(GX_TF_RGBA8, rgba.data(), s.width, s.height, s.pixels.data());
    images.push_back(s);
  }
  return WriteShapeFile(images);
}

// Patch i belongs to sounds[i]. VizoPackSoundTable writes the same i, so both must be given the
// sounds in the same order.
std::vector<uint8_t> VizoPackBank(const std::vector<VizoPackSound>& sounds) {
  bank::Bank b;
  for (const VizoPackSound& s : sounds) {
    bank::Timbre t;
    t.fields = {{0x84, s.rate}};
    t.channels = {s.samples};
    bank::Patch p;
    p.timbres = {t};
    b.patches.push_back(p);
  }
  return bank::Write(b);
}

// After the tag and the count come 12 bytes a sound: slot, id and patch index, all big-endian. A
// stream with id 7 is listed as -7, stored as FFFFFFF9.
std::vector<uint8_t> VizoPackSoundTable(const std::vector<VizoPackSound>& sounds) {
  std::vector<uint8_t> t = {'A', 'S', 'F', 'T'};
  auto be32 = [&](uint32_t v) { t.insert(t.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); };
  be32(static_cast<uint32_t>(sounds.size()));
  for (size_t i = 0; i < sounds.size(); ++i) {
    be32(0);  // the bank slot, written when the movie is loaded
    be32(static_cast<uint32_t>(sounds[i].stream ? -sounds[i].id : sounds[i].id));
    be32(static_cast<uint32_t>(i));
  }
  return t;
}

// The movie and its constants are always entries; the others need both their option and some
// source data. An asset's failure gives up the whole archive.
std::vector<uint8_t> VizoPackArchive(const VizoPackSource& source, const std::string& baseName,
                                     const VizoPackOptions& options, std::string* error) {
  VizoMovieSource movie;
  if (!VizoParseText(source.movieText, &movie, error)) return {};
  const VizoFiles files = VizoWrite(movie);
  std::vector<BigEntry> entries = {{baseName + ".vizo", files.image}, {baseName + ".const", files.constants}};
  if (options.models && !source.shapes.empty()) {
    std::vector<uint8_t> models = VizoPackModels(source.shapes, error);
    if (models.empty()) return {};
    entries.push_back({baseName + ".o", models});
  }
  if (options.bitmaps && !source.bitmaps.empty()) {
    std::vector<uint8_t> gsh = VizoPackBitmaps(source.bitmaps, error);
    if (gsh.empty()) return {};
    entries.push_back({baseName + ".gsh", gsh});
  }
  if (options.sounds && !source.sounds.empty()) {
    entries.push_back({baseName + ".asf", VizoPackBank(source.sounds)});
    entries.push_back({baseName + ".asf_lut", VizoPackSoundTable(source.sounds)});
  }
  std::vector<uint8_t> archive = BigWrite(entries);
  if (archive.empty()) {
    *error = "the entries do not fit an archive";
    return {};
  }
  // Comes last because the archive is compressed as a whole, not entry by entry.
  if (options.compress) archive = RefPackCompress(archive.data(), archive.size());
  return archive;
}

// Reads one statement a line and appends to *out, so several texts can be gathered into one
// source. On failure the statements before the bad line stay in *out.
bool VizoParsePackText(const std::string& text, VizoPackSource* out, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  // Takes exactly eight characters, red first: "FF8000FF" becomes 0xFF8000FF. Shorter forms are
  // refused rather than padded.
  auto colour = [](const std::string& s, uint32_t* v) {
    if (s.size() != 8) return false;
    char* end = nullptr;
    *v = static_cast<uint32_t>(std::strtoul(s.c_str(), &end, 16));
    return end != nullptr && *end == '\0';
  };
  while (std::getline(lines, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    if (word == "shape") {
      VizoPackShape s;
      std::string kind, c;
      if (!(in >> s.id >> kind)) return fail("shape ID KIND");
      if (kind == "fill" || kind == "outline") {
        s.kind = kind == "fill" ? VizoPackShape::kFill : VizoPackShape::kOutline;
        if (!(in >> c) || !colour(c, &s.colour)) return fail("a colour RRGGBBAA");
      } else if (kind == "bitmap") {
        s.kind = VizoPackShape::kBitmap;
        if (!(in >> s.bitmap)) return fail("bitmap ID");
      } else {
        return fail("fill, outline or bitmap");
      }
      std::string key;
      // Options may come in any order before "points", but only those that suit the kind. If the
      // line ends early, key is not "points" and the check below refuses it.
      while (in >> key && key != "points") {
        if (key == "width" && s.kind == VizoPackShape::kOutline) {
          if (!(in >> s.width) || !(s.width > 0)) return fail("width W");
        } else if (key == "at" && s.kind == VizoPackShape::kBitmap) {
          if (!(in >> s.bitmapX >> s.bitmapY)) return fail("at X Y");
        } else {
          return fail("unknown '" + key + "'");
        }
      }
      if (key != "points") return fail("points X Y ...");
      float x, y;
      while (in >> x >> y) s.points.push_back({x, y});
      // An outline can be a single line of two points; a fill needs three to enclose anything.
      if (!in.eof() || s.points.size() < (s.kind == VizoPackShape::kOutline ? 2u : 3u))
        return fail("points in pairs, at least a triangle");
      out->shapes.push_back(s);
    } else if (word == "bitmap") {
      VizoPackBitmap b;
      std::string how;
      // The size is checked here already, before a fill allocates width times height texels.
      if (!(in >> b.id >> b.width >> b.height >> how) || b.width < 1 || b.height < 1 || b.width > 1024 ||
          b.height > 1024)
        return fail("bitmap ID W H texels|fill");
      std::string c;
      uint32_t v = 0;
      if (how == "fill") {
        if (!(in >> c) || !colour(c, &v)) return fail("fill RRGGBBAA");
        b.texels.assign(size_t(b.width) * size_t(b.height), v);
      } else if (how == "texels") {
        while (in >> c) {
          if (!colour(c, &v)) return fail("texels RRGGBBAA ...");
          b.texels.push_back(v);
        }
        if (b.texels.size() != size_t(b.width) * size_t(b.height)) return fail("W x H texels");
      } else {
        return fail("texels or fill");
      }
      out->bitmaps.push_back(b);
    } else if (word == "sound") {
      VizoPackSound s;
      std::string key;
      if (!(in >> s.id >> key)) return fail("sound ID ...");
      // "stream" is optional, so the next word is read only when it was there.
      if (key == "stream") {
        s.stream = true;
        if (!(in >> key)) return fail("rate R");
      }
      if (key != "rate" || !(in >> s.rate) || s.rate < 1) return fail("rate R");
      if (!(in >> key)) return fail("samples or tone");
      if (key == "samples") {
        int v;
        while (in >> v) s.samples.push_back(static_cast<int16_t>(std::clamp(v, -32768, 32767)));
      } else if (key == "tone") {
        int period = 0, count = 0, amplitude = 0;
        if (!(in >> period >> count >> amplitude) || period < 2 || count < 1 || count > 10000000)
          return fail("tone PERIOD COUNT AMPLITUDE");
        // High for the first period / 2 samples, low for the rest: period 4, count 6 and amplitude
        // 100 give 100, 100, -100, -100, 100, 100. An odd period has the longer half low. The
        // clamp also covers -32768, whose negative does not fit.
        for (int i = 0; i < count; ++i)
          s.samples.push_back(static_cast<int16_t>(std::clamp(i % period < period / 2 ? amplitude : -amplitude,
                                                              -32768, 32767)));
      } else {
        return fail("samples or tone");
      }
      if (s.samples.empty()) return fail("no samples");
      out->sounds.push_back(s);
    } else {
      return fail("unknown statement '" + word + "'");
    }
  }
  return true;
}

}  // namespace brisko::tools
