/*
 * Turns a line-based scene text into finished asset files, keyed by their path on the disc.
 * BuildScene reads the lines into one current Item; when the next item or container begins, or the
 * text ends, Finish converts that item to bytes. The bytes become a loose file or join the entries
 * of the open archive, which is packed when its container closes. Models pass through BuildModel
 * and BuildPrimitive, after BendQuad has cut and curved their quads if a bend was asked for. The
 * closing order matters, because item, container and loose are shared state that the next
 * directive overwrites.
 */
#include "tools/scene/scenewriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/anim/animwriters.h"
#include "tools/assetobj/modelwriter.h"
#include "tools/big/big.h"
#include "tools/shape/shapewriter.h"

namespace brisko::tools::scene {

namespace {

namespace tw = brisko::tools::anim;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kQuads = 0x80;
// Vertex attribute numbers, as the programs built in IndexedQuad name them.
constexpr uint8_t kPositionMatrix = 0, kPosition = 9, kNormal = 10, kColour = 11, kTexCoord = 13;

// One quad line of a model. BuildPrimitive uses bone in two ways: as the bone the vertices are
// weighted to in the skinned methods, and as a texture-matrix palette entry in
// BriskoAnimatedTexture. The other methods ignore it.
struct Quad {
  std::string method;
  int group = 0;  // index into the model's named groups
  int bone = 0;
  uint32_t colour = 0xFFFFFFFFu;
  std::vector<float> corners;  // 12
};

// A rotation of one bone about one axis, 0 to 2 for x to z. degrees is the angle reached halfway
// through the animation, which starts and ends at rest.
struct Swing {
  int bone;
  int axis;
  float degrees;
};
struct Anim {
  std::string name;
  int frames = 2;
  std::vector<Swing> swings;
};

// The item being read: what the directive lines after it belong to.
struct Item {
  // The kind decides which directive lines are accepted and which branch of Finish runs; kNone
  // means that no item is open.
  enum Kind { kNone, kSkeleton, kAnims, kModel, kShape, kText } kind = kNone;
  std::string name;
  std::vector<tw::BoneSpec> bones;
  std::vector<Anim> anims;
  std::vector<Quad> quads;
  std::vector<std::string> groups;  // named groups; none: one group "body"
  std::vector<std::string> slots;
  // Where each further model of the file begins: its first quad and group.
  std::vector<size_t> variantQuads, variantGroups;
  std::vector<ShapeImage> images;
  Bytes text;
  // A model drawn where the game bends its flat positions: the sphere's
  // radius (0: drawn as written) and the largest cell its quads are cut into.
  double bendRadius = 0.0, bendCell = 0.0;
};

// The drawn position of a flat world point on a world curved round a sphere of
// radius r whose top touches the origin: x and z run along the surface, y
// stays the height above it. The game bends what moves with the same mapping.
void BendPoint(double r, const float* flat, float* out) {
  const double halfPi = 1.57079632679489661923;
  // Measuring the angles from a quarter turn puts flat x = 0, z = 0 at the top of the sphere. With
  // r = 100, the flat point (157.08, 0, 0) lies a quarter turn along and lands at about (100,
  // -100, 0).
  const double thetaZ = halfPi - flat[2] / r, thetaX = halfPi - flat[0] / r, h = r + flat[1];
  const double s = std::sin(thetaZ);
  out[0] = float(s * std::cos(thetaX) * h);
  out[1] = float(s * std::sin(thetaX) * h - r);
  out[2] = float(std::cos(thetaZ) * h);
}

// A quad cut into cells no wider than cell along either side, each cell's
// corners bent; a chord of a cell of side c sags below the sphere by about
// c * c / (8 r), so the cell size bounds how far the drawn surface lies from
// where the bent kids stand.
std::vector<Quad> BendQuad(const Quad& q, double r, double cell) {
  const float* c = q.corners.data();
  const auto length = [&](int a, int b) {
    const double dx = c[b * 3] - c[a * 3], dy = c[b * 3 + 1] - c[a * 3 + 1], dz = c[b * 3 + 2] - c[a * 3 + 2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  // The longer of two opposite sides sets the count, so no cell exceeds the limit on either: a
  // side of 10 with cells of 3 gives 4 cells of 2.5. The floor of 1 keeps a quad whose sides have
  // no length.
  const int nu = std::max(1, int(std::ceil(std::max(length(0, 1), length(3, 2)) / cell)));
  const int nv = std::max(1, int(std::ceil(std::max(length(0, 3), length(1, 2)) / cell)));
  // Corners 0 to 3 run counter-clockwise from the bottom left: u along 0-1, v along 0-3.
  const auto at = [&](int i, int j, float* out) {
    // Neighbouring cells work out a shared corner from the same i and j, so they get identical
    // points and no cracks open between them. The blend is done on the flat quad and the bend
    // comes after it.
    const double u = double(i) / nu, v = double(j) / nv;
    float flat[3];
    for (int k = 0; k < 3; ++k)
      flat[k] = float((1 - v) * ((1 - u) * c[k] + u * c[3 + k]) + v * ((1 - u) * c[9 + k] + u * c[6 + k]));
    BendPoint(r, flat, out);
  };
  std::vector<Quad> cells;
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      // Copying the source quad keeps its method, group, bone and colour, so the cells stay in the
      // group BuildModel looks for.
      Quad cq = q;
      at(i, j, &cq.corners[0]);
      at(i + 1, j, &cq.corners[3]);
      at(i + 1, j + 1, &cq.corners[6]);
      at(i, j + 1, &cq.corners[9]);
      cells.push_back(cq);
    }
  return cells;
}

// One vector repeated for four vertices, with 14 fraction bits: 1.0 becomes 16384. Components must
// stay from -2 to just under 2 to fit in 16 bits.
ModelField Halves(float x, float y, float z) {
  const auto q = [](float v) { return int16_t(std::lround(v * 16384.0f)); };
  return ModelField::Halves({q(x), q(y), q(z), q(x), q(y), q(z), q(x), q(y), q(z), q(x), q(y), q(z)}, 4);
}

// A display list of one quad whose vertices name attributes by their own
// number, after an optional position-matrix index.
void IndexedQuad(ModelPrimitive& p, bool matrixIndex, const std::vector<uint8_t>& attributes, bool fixedPositions) {
  // The program lists the attributes in the order in which the display list gives their indices,
  // the matrix index first. The two must change together.
  std::vector<uint8_t> program;
  if (matrixIndex) program.insert(program.end(), {10, kPositionMatrix});
  for (uint8_t a : attributes) program.insert(program.end(), {9, a});
  // Positions as 16-bit numbers with 12 fraction bits.
  if (fixedPositions) program.insert(program.end(), {11, 12});
  program.insert(program.end(), {4, 0, 4, 1});
  // The draw command, then the vertex count 4 as a big-endian 16-bit number.
  std::vector<uint8_t> list = {kQuads, 0, 4};
  // Each vertex is one byte for the matrix index, if wanted, and a 16-bit index for each
  // attribute. With the matrix index and three attributes that makes 3 + 4 * 7 = 31 bytes, padded
  // to 32. All attributes share the index v, so each array needs four entries.
  for (uint8_t v = 0; v < 4; ++v) {
    if (matrixIndex) list.push_back(0);
    for (size_t k = 0; k < attributes.size(); ++k) list.insert(list.end(), {0, v});
  }
  while (list.size() % 32) list.push_back(0);
  p.hasProgram = true;
  p.program = program;
  p.displayList = list;
}

// Picks the list of fields by method name; order and content differ from method to method. The two
// skinned methods and the toon one also get a vertex program and display list from IndexedQuad. An
// unknown name sets the error and returns false.
bool BuildPrimitive(const Quad& q, ModelPrimitive* out, std::string* error) {
  const ModelField mv = ModelField::Link("VornGL::ViewPort::gpModelViewMatrix");
  const ModelField coords = ModelField::Floats(q.corners, 4);
  const ModelField colours = ModelField::Words({q.colour, q.colour, q.colour, q.colour}, 4);
  // Each quad spans the whole texture, matching corners that run counter-clockwise from the bottom
  // left. The cells of a bent quad each get the same coordinates.
  const ModelField uvs = ModelField::Floats({0, 0, 1, 0, 1, 1, 0, 1}, 4);
  const ModelField params = ModelField::Words({4, 0, 0, 0});
  // Property 0 on the runtime objects: the linker destroys them with the file.
  const ModelField state = ModelField::State("0;48=0x80");
  const ModelField opaque = ModelField::Words({255});
  // Weight 1.0 on the bone: the bone index rides in the weight's low byte.
  const ModelField weights = ModelField::Words({0x3F800000u | uint32_t(q.bone & 0xFF), 0, 0, 0}, 1);
  ModelPrimitive& p = *out;
  p.method = q.method;
  if (q.method == "Gouraud") {
    p.fields = {params, mv, coords, colours, state};
  } else if (q.method == "BriskoTexture_HWSkin") {
    // 4096 steps to the unit match the 12 fraction bits that IndexedQuad declares when its last
    // argument is true: 1.5 becomes 6144. Coordinates must lie from -8 to just under 8 to fit in
    // 16 bits.
    std::vector<int16_t> fixed;
    for (float v : q.corners) fixed.push_back(int16_t(std::lround(v * 4096.0f)));
    p.fields = {ModelField::Link("AnimationBufferPtr"), weights, mv, ModelField::Halves(fixed, 4), colours, uvs,
                ModelField::Tar("tex0", "0"), opaque, state};
    IndexedQuad(p, true, {kPosition, kColour, kTexCoord}, true);
  } else if (q.method == "BriskoShadow_HWSkin") {
    // Positions stay floats here, so the program gets no fraction bits, and with no texture among
    // the fields the vertices carry no texture coordinate.
    p.fields = {ModelField::Link("AnimationBufferPtr"), weights, mv, coords, colours, opaque, state};
    IndexedQuad(p, true, {kPosition, kColour}, false);
  } else if (q.method == "BriskoTexture") {
    // Linked to the engine's alpha scale: drawn blended while it is below 255.
    p.fields = {params, mv, coords, colours, uvs, ModelField::Tar("tex0", "0"), ModelField::Link("AlphaScaleValue"),
                ModelField::Words({0}), state};
  } else if (q.method == "BriskoAnimatedTexture") {
    // Its coordinates go through the texture-matrix palette entry the quad's
    // bone number names, which a placeable's texture animation fills.
    p.fields = {params, mv, coords, colours, uvs, ModelField::Link("TextureMatrixPalette::" + std::to_string(q.bone)),
                ModelField::Tar("tex0", "0"), ModelField::Link("AlphaScaleValue"), state};
  } else if (q.method == "BriskoTextureShadow") {
    p.fields = {params,
                mv,
                ModelField::Link("VornGL::ViewPort::gpModelMatrix"),
                coords,
                colours,
                uvs,
                ModelField::Tar("tex0", "0"),
                ModelField::Link("shadowtexture"),
                ModelField::Link("shadowprojection"),
                ModelField::Link("shadowview"),
                ModelField::Link("shadowcolour"),
                opaque,
                ModelField::Words({0}),
                state};
  } else if (q.method == "BriskoToonShade") {
    // The vertices carry a normal pointing straight up where other methods carry a colour, so the
    // quad's colour has no effect here.
    p.fields = {params,
                mv,
                ModelField::Link("VornGL::ViewPort::gpViewMatrix"),
                coords,
                Halves(0.0f, 1.0f, 0.0f),
                uvs,
                ModelField::Tar("tex0", "0"),
                ModelField::Link("SpecularMap"),
                ModelField::Link("PositionalLights"),
                opaque,
                state};
    IndexedQuad(p, false, {kPosition, kNormal, kTexCoord}, false);
  } else {
    *error = "unknown method " + q.method;
    return false;
  }
  return true;
}

// An 8 by 8 image filled with one value. Only the low eight bits of grey are kept.
ShapeImage Flat(const std::string& dir, const std::string& longName, int grey) {
  ShapeImage s;
  s.name = dir;
  s.longName = longName;
  s.type = 0x11;
  s.width = 8;
  s.height = 8;
  s.pixels.assign(ShapePixelBytes(0x11, 8, 8, 0), uint8_t(grey));
  return s;
}

// One model of a model item: quads [q0, q1) and named groups [g0, g1).
bool BuildModel(const Item& item, size_t q0, size_t q1, size_t g0, size_t g1, ModelDesc* out, std::string* error) {
  ModelDesc& m = *out;
  // The model takes the item's name up to the first dot, or all of it if there is none. Each
  // further model of the item gets the same name.
  m.name = item.name.substr(0, item.name.find('.'));
  // Without named groups the quads all go into one group, and no boxes are worked out.
  if (g0 == g1) {
    ModelGroup g;
    g.name = "body";
    for (size_t qi = q0; qi < q1; ++qi) {
      ModelPrimitive p;
      if (!BuildPrimitive(item.quads[qi], &p, error)) return false;
      g.primitives.push_back(p);
    }
    m.groups.push_back(g);
  } else {
    // Named groups carry the boxes of their quads, and the model the box
    // of them all.
    for (int k = 0; k < 3; ++k) m.boxMin[k] = 1e30f, m.boxMax[k] = -1e30f;
    for (size_t gi = g0; gi < g1; ++gi) {
      ModelGroup g;
      g.name = item.groups[gi];
      for (int k = 0; k < 3; ++k) g.min[k] = 1e30f, g.max[k] = -1e30f;
      for (size_t qi = q0; qi < q1; ++qi) {
        const Quad& q = item.quads[qi];
        // Group numbers count through the whole item and not from the start of each model, so the
        // test uses gi as it is.
        if (q.group != int(gi)) continue;
        ModelPrimitive p;
        if (!BuildPrimitive(q, &p, error)) return false;
        g.primitives.push_back(p);
        for (int c = 0; c < 4; ++c)
          for (int k = 0; k < 3; ++k) {
            const float v = q.corners[size_t(c * 3 + k)];
            g.min[k] = std::fmin(g.min[k], v), g.max[k] = std::fmax(g.max[k], v);
            m.boxMin[k] = std::fmin(m.boxMin[k], v), m.boxMax[k] = std::fmax(m.boxMax[k], v);
          }
      }
      // A group without quads would keep the inverted start values of 1e30 and -1e30 as its box.
      if (g.primitives.empty()) {
        *error = "group " + g.name + " of " + item.name + " has no quads";
        return false;
      }
      m.groups.push_back(g);
    }
  }
  // A named slot lets the game swap the image its primitives draw with.
  for (const std::string& slot : item.slots) m.slots.push_back({slot, {"1=tex0,1;0"}});
  return true;
}

// Converts a completed item to the bytes of its file. Checks that need the item's later lines,
// such as a group without quads or an animation without swings, are made here or in BuildModel, so
// their messages carry no line number.
bool Finish(const Item& item, Bytes* out, std::string* error) {
  switch (item.kind) {
    case Item::kSkeleton: {
      std::vector<tw::BoneSpec> bones = item.bones;
      std::vector<float> global(bones.size() * 3, 0.0f);
      for (size_t i = 0; i < bones.size(); ++i) {
        // A bone's place in the model is its own offset plus its parent's place, which is ready
        // because parents come first. The inverse bind takes the negative: a root at y = 1 with a
        // child 2 above it gives the child 3, stored as -3. A negative parent marks a root.
        for (int k = 0; k < 3; ++k) {
          const int parent = bones[i].parent;
          global[i * 3 + k] = bones[i].translation[k] + (parent >= 0 ? global[size_t(parent) * 3 + k] : 0.0f);
          bones[i].inverseBind[12 + k] = -global[i * 3 + k];
        }
      }
      tw::Blob b;
      const uint32_t at = tw::WriteSkeleton(b, bones, {});
      *out = tw::WriteAssetFile(b, {{item.name, "Skeleton", at}});
      return true;
    }
    case Item::kAnims: {
      tw::Blob b;
      // Written once; every animation of the bank refers to this block by its offset.
      const uint32_t rate = tw::WriteAttributes(b, {{1, tw::ByteAttribute(30)}});
      std::vector<std::pair<std::string, uint32_t>> entries;
      for (const Anim& a : item.anims) {
        // The phase below divides by frames - 1, so a single frame would divide by zero.
        if (a.swings.empty() || a.frames < 2) {
          *error = "animation " + a.name + " needs two frames and a swing";
          return false;
        }
        tw::DeltaQSpec q;
        q.binShift = 2;
        for (const Swing& s : a.swings) q.bones.push_back(uint8_t(s.bone));
        for (int f = 0; f < a.frames; ++f) {
          std::vector<tw::Quat> frame;
          // Half a sine wave over the animation: five frames give 0, 0.71, 1, 0.71 and about 0, so
          // the end meets the start. With two frames both are at rest, and three are the fewest
          // that show the swing.
          const float phase = std::sin(3.14159265f * float(f) / float(a.frames - 1));
          // The rotations of a frame stand in the same order as the bone numbers collected above,
          // which is what pairs them.
          for (const Swing& s : a.swings) {
            // A quaternion holds half the angle. A 90 degree swing at its peak gives a w and an
            // axis component of about 0.707 each.
            const float half = 0.5f * s.degrees * phase * 3.14159265f / 180.0f;
            tw::Quat r{0, 0, 0, std::cos(half)};
            (s.axis == 0 ? r.x : s.axis == 1 ? r.y : r.z) = std::sin(half);
            frame.push_back(r);
          }
          q.frames.push_back(frame);
        }
        entries.push_back({a.name, tw::WriteCompound(b, uint16_t(a.frames), rate, {tw::WriteDeltaQ(b, q)})});
      }
      const uint32_t bank = tw::WriteBank(b, entries);
      *out = tw::WriteAssetFile(b, {{item.name, "AnimationBank", bank}});
      return true;
    }
    case Item::kModel: {
      if (item.bendRadius > 0.0) {
        Item bent = item;
        bent.quads.clear();
        // Ends the recursion: the copy passed back to Finish takes the plain path below.
        bent.bendRadius = 0.0;
        // The further models' first quads move with the cells before them.
        std::vector<size_t> starts = item.variantQuads;
        // Variant starts count uncut quads and must be turned into cell counts. If two quads of
        // four cells each come before a variant, its start moves from 2 to 8. The comparison reads
        // the item's own list because starts is being overwritten. Group starts need no change, as
        // cells keep their group.
        for (size_t qi = 0; qi < item.quads.size(); ++qi) {
          for (size_t v = 0; v < starts.size(); ++v)
            if (item.variantQuads[v] == qi) starts[v] = bent.quads.size();
          for (const Quad& cq : BendQuad(item.quads[qi], item.bendRadius, item.bendCell)) bent.quads.push_back(cq);
        }
        bent.variantQuads = starts;
        return Finish(bent, out, error);
      }
      ModelWriter w;
      // The one image the file carries, plain white, under the name that the textured primitives
      // refer to.
      ShapeImage white = Flat("tex0", "", 255);
      w.AddShape({"tex0", WriteShapeChain(white)});
      // With 0 in front and the total behind, model v covers the range from entry v to entry v +
      // 1. Five quads with a variant at 2 give 0, 2, 5, hence quads 0 to 1 and 2 to 4. Without
      // variants there is a single model.
      std::vector<size_t> quadStarts = {0}, groupStarts = {0};
      quadStarts.insert(quadStarts.end(), item.variantQuads.begin(), item.variantQuads.end());
      groupStarts.insert(groupStarts.end(), item.variantGroups.begin(), item.variantGroups.end());
      quadStarts.push_back(item.quads.size());
      groupStarts.push_back(item.groups.size());
      for (size_t v = 0; v + 1 < quadStarts.size(); ++v) {
        ModelDesc m;
        if (!BuildModel(item, quadStarts[v], quadStarts[v + 1], groupStarts[v], groupStarts[v + 1], &m, error))
          return false;
        w.AddModel(m);
      }
      *out = w.Emit();
      return true;
    }
    case Item::kShape: *out = WriteShapeFile(item.images); return true;
    case Item::kText: *out = item.text; return true;
    case Item::kNone: return true;
  }
  return true;
}

}  // namespace

// Reads the text line by line and returns false at the first error. Files finished before that
// error are already in out.
bool BuildScene(const std::string& text, const std::string& sourceDir, std::map<std::string, Bytes>* out,
                std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  std::string container;
  bool loose = false;
  std::vector<BigEntry> entries;
  Item item;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  auto closeItem = [&]() {
    if (item.kind == Item::kNone) return true;
    Bytes bytes;
    if (!Finish(item, &bytes, error)) return false;
    // A loose file is stored as soon as its item closes, while an archive gathers entries until
    // closeContainer packs them. emplace keeps the bytes already there if a path comes twice.
    if (loose) out->emplace(container, bytes);
    else entries.push_back({item.name, bytes});
    item = Item{};
    return true;
  };
  auto closeContainer = [&]() {
    // The open item has to be finished first, since it still belongs to this container and may add
    // the archive's last entry.
    if (!closeItem()) return false;
    if (!container.empty() && !loose) {
      Bytes big = BigWrite(entries);
      if (big.empty()) return fail("archive " + container + " does not fit");
      out->emplace(container, big);
    }
    entries.clear();
    container.clear();
    return true;
  };

  while (std::getline(lines, line)) {
    ++number;
    // A # cuts the line wherever it stands, so names cannot contain one. Blank lines are skipped
    // but still counted, which keeps the numbers in messages right.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    if (word == "archive" || word == "loose") {
      // The old container must close before its path and the loose flag are replaced, because
      // closing reads both.
      if (!closeContainer()) return false;
      if (!(in >> container)) return fail("a path is needed");
      loose = word == "loose";
    } else if (word == "skeleton" || word == "anims" || word == "model" || word == "shape" || word == "text") {
      if (container.empty()) return fail("no archive or loose file to put it in");
      if (loose && item.kind != Item::kNone) return fail("a loose file holds one item");
      // Closing resets item, so it has to happen before the new name is read into it.
      if (!closeItem()) return false;
      if (!(in >> item.name)) return fail("a name is needed");
      item.kind = word == "skeleton" ? Item::kSkeleton
                  : word == "anims"  ? Item::kAnims
                  : word == "model"  ? Item::kModel
                  : word == "shape"  ? Item::kShape
                                     : Item::kText;
      // A text item has no directive lines of its own. Its bytes are read at once, so a missing
      // source is reported with this line's number.
      if (item.kind == Item::kText) {
        std::string file;
        if (!(in >> file)) return fail("a source file is needed");
        std::ifstream f(sourceDir + "/" + file, std::ios::binary);
        if (!f) return fail("cannot read " + file);
        item.text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
      }
    } else if (word == "bone" && item.kind == Item::kSkeleton) {
      tw::BoneSpec b;
      if (!(in >> b.parent >> b.translation[0] >> b.translation[1] >> b.translation[2])) return fail("bone PARENT X Y Z");
      // The parent must already be listed, because Finish adds up the offsets in a single pass.
      if (b.parent >= int(item.bones.size())) return fail("a parent comes before its children");
      // Each bone is entered as its own mirror.
      b.mirror = int(item.bones.size());
      item.bones.push_back(b);
    } else if (word == "anim" && item.kind == Item::kAnims) {
      Anim a;
      if (!(in >> a.name >> a.frames)) return fail("anim NAME FRAMES");
      item.anims.push_back(a);
    } else if (word == "swing" && item.kind == Item::kAnims && !item.anims.empty()) {
      Swing s{};
      std::string axis;
      if (!(in >> s.bone >> axis >> s.degrees) || (axis != "x" && axis != "y" && axis != "z"))
        return fail("swing BONE x|y|z DEGREES");
      // The letters follow one another, so x, y and z give 0, 1 and 2.
      s.axis = axis[0] - 'x';
      item.anims.back().swings.push_back(s);
    } else if (word == "variant" && item.kind == Item::kModel) {
      // Compares the quad count with where the current model began; equal means that it is still
      // empty. The new model then starts at the present ends of both lists.
      if (item.quads.size() == (item.variantQuads.empty() ? 0 : item.variantQuads.back()))
        return fail("a model of " + item.name + " has no quads");
      item.variantQuads.push_back(item.quads.size());
      item.variantGroups.push_back(item.groups.size());
    } else if (word == "group" && item.kind == Item::kModel) {
      std::string name;
      if (!(in >> name)) return fail("group NAME");
      const size_t firstQuad = item.variantQuads.empty() ? 0 : item.variantQuads.back();
      const size_t firstGroup = item.variantGroups.empty() ? 0 : item.variantGroups.back();
      // Once a model has named groups, BuildModel takes only quads that belong to one of them, so
      // a quad placed before the first would be left out.
      if (item.groups.size() == firstGroup && item.quads.size() > firstQuad)
        return fail("a model's first group comes before its quads");
      item.groups.push_back(name);
    } else if (word == "quad" && item.kind == Item::kModel) {
      Quad q;
      q.group = int(item.groups.size()) - 1;  // -1: before any named group
      std::string colour;
      if (!(in >> q.method >> q.bone >> colour) || colour.size() != 8) return fail("quad METHOD BONE RRGGBBAA ...");
      q.colour = uint32_t(std::stoul(colour, nullptr, 16));
      // Reads on to the end of the line, so a thirteenth number is an error just as a missing one
      // is. BendQuad and BuildPrimitive rely on there being exactly twelve.
      float v;
      while (in >> v) q.corners.push_back(v);
      if (q.corners.size() != 12) return fail("a quad has four corners of three numbers");
      item.quads.push_back(q);
    } else if (word == "bend" && item.kind == Item::kModel) {
      // Both values are divisors in the bending. The bend is applied in Finish, so it covers all
      // quads of the item wherever this line stands, and a later bend line replaces an earlier
      // one.
      if (!(in >> item.bendRadius >> item.bendCell) || item.bendRadius <= 0.0 || item.bendCell <= 0.0)
        return fail("bend RADIUS CELL, both above 0");
    } else if (word == "slot" && item.kind == Item::kModel) {
      std::string slot;
      if (!(in >> slot)) return fail("slot NAME");
      // BuildModel gives every slot of the item to each of its models.
      item.slots.push_back(slot);
    } else if (word == "image" && item.kind == Item::kShape) {
      std::string dir, longName;
      int grey = 0;
      if (!(in >> dir >> longName >> grey) || dir.size() > 4) return fail("image DIR LONGNAME GREY [BAND FROM TO]");
      ShapeImage image = Flat(dir, longName, grey);
      int band = 0, from = 0, to = 0;
      // The band is optional, but once its value is given both rows must follow.
      if (in >> band) {
        if (!(in >> from >> to) || from < 0 || from > to || to > 7) return fail("a band's rows FROM TO lie in 0 to 7");
        // Rows are eight pixels of one byte each, so a band from 2 to 3 rewrites bytes 16 to 31.
        for (int row = from; row <= to; ++row)
          for (int x = 0; x < 8; ++x) image.pixels[size_t(row * 8 + x)] = uint8_t(band);
      }
      item.images.push_back(image);
    } else {
      return fail("unexpected " + word);
    }
  }
  // No directive follows the last container, so it is closed here. A text without directives
  // succeeds and adds no files.
  return closeContainer();
}

}  // namespace brisko::tools::scene
