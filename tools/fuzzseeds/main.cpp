// fuzzseeds: writes the seed corpus of the animation bank, skeleton and model
// fuzz targets with the writers the tests and the disc build use.
//
//   fuzzseeds animbank|skeleton|model OUTDIR
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/anim/animwriters.h"
#include "tools/assetobj/modelwriter.h"
#include "tools/shape/shapewriter.h"

namespace {

namespace tw = brisko::tools::anim;
namespace bt = brisko::tools;

// The directory is not created, so it must exist already. A stream that failed to open stays
// failed through the write, so the single test at the end reports a bad path as well as a failed
// write.
bool Save(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::fprintf(stderr, "fuzzseeds: cannot write %s/%s\n", dir.c_str(), name.c_str());
  return bool(out);
}

// Gives the unit quaternion, in x, y, z, w order, for a turn of the given radians about the z
// axis. The half angle comes from the quaternion form itself: Turn(0) is the identity {0, 0, 0,
// 1}, and Turn(0.4f) is about {0, 0, 0.199, 0.980}.
tw::Quat Turn(float angle) { return {0, 0, std::sin(angle * 0.5f), std::cos(angle * 0.5f)}; }

// One map of each kind the bank tools write, by name.
std::vector<std::pair<std::string, std::function<uint32_t(tw::Blob&)>>> Maps() {
  // Each entry is a recipe and not finished data: nothing is written until its function is called
  // with a blob. That lets AnimBankSeeds run the same recipe into several blobs and pass each
  // returned number to WriteBank along with the blob it came from.
  return {
      {"rawpose", [](tw::Blob& b) { return tw::WriteRawPose(b, {{0, 2}, {1}}, {{0, 0, 0, 1, 1, 2, 3, 10, 20, 30}, {0, 0.6f, 0, 0.8f, 2, 3, 4, 15, 25, 35}}); }},
      {"events", [](tw::Blob& b) { return tw::WriteRawEvents(b, {{0, 1}, {1, 3, 7, 9}, {2, 5.5f}}); }},
      {"linear", [](tw::Blob& b) { return tw::WriteRawLinear(b, {8, 21}, {{1, 2}, {3, 4}, {5, 6}}); }},
      {"phase", [](tw::Blob& b) {
         tw::PhaseSpec p;
         p.length = 8;
         p.cycleStart = 2;
         p.flags = 3;
         p.step1 = p.step2 = 4;
         // The loop includes its upper end, so a length of 8 gets nine angles, 0 to 360 in steps
         // of 45.
         for (int i = 0; i <= 8; ++i) p.angles.push_back(45.0f * i);
         return tw::WritePhase(b, p);
       }},
      {"state", [](tw::Blob& b) {
         return tw::WriteState(b, 40, {{0, 2, 0}, {3, 0, 1}, {4, 1, 4}, {5, 3, 8}},
                               {{0, {1, 3, 500, 9}}, {10, {0, 4, 600, 4}}, {20, {1, 5, 700, 15}}});
       }},
      {"tivs", [](tw::Blob& b) { return tw::WriteTivsEvents(b, {{0, 1, {0, -4}, {4, 6}}, {1, 2, {10}, {8}}}, {{0, 1.0f, {3, 9}}, {1, 4.0f, {200}}}); }},
      {"deltalerp", [](tw::Blob& b) { return tw::WriteDeltaChan(b, false, {8, 21}, {{0, 1}, {2, 3}, {4, 2}, {1, 0}, {3, 3}}, 8); }},
      {"deltaquat", [](tw::Blob& b) {
         std::vector<std::vector<float>> q;
         // Six rows of four floats, turning from 0 to 1 radian in steps of 0.2.
         for (int f = 0; f < 6; ++f) {
           const tw::Quat t = Turn(0.2f * f);
           q.push_back({t.x, t.y, t.z, t.w});
         }
         return tw::WriteDeltaChan(b, true, {16}, q, 16);
       }},
      {"keylerp", [](tw::Blob& b) { return tw::WriteKeyDeltaChan(b, false, {0}, {5, 9}, {{0}, {10}, {30}}, 16); }},
      {"keyquat", [](tw::Blob& b) {
         const tw::Quat a = Turn(0.3f), c = Turn(1.2f);
         return tw::WriteKeyDeltaChan(b, true, {4}, {4}, {{a.x, a.y, a.z, a.w}, {c.x, c.y, c.z, c.w}}, 4);
       }},
      {"compound", [](tw::Blob& b) {
         // The children and the attributes are written first because WriteCompound takes the
         // numbers their writers return.
         const uint32_t lin = tw::WriteRawLinear(b, {0}, {{1}, {2}});
         const uint32_t ev = tw::WriteRawEvents(b, {{0, 1}});
         const uint32_t attrs = tw::WriteAttributes(b, {{1, tw::ByteAttribute(30)}});
         return tw::WriteCompound(b, 2, attrs, {lin, ev});
       }},
      {"deltaq", [](tw::Blob& b) {
         tw::DeltaQSpec s;
         s.bones = {0, 2};
         // Each frame holds one rotation per entry of bones, in the same order. Over nine frames
         // the first goes from 0 to 0.8 radians and the second from 0 to -1.6, while bone 1 is
         // listed apart with a single constant rotation.
         for (int f = 0; f < 9; ++f) s.frames.push_back({Turn(0.1f * f), Turn(-0.2f * f)});
         s.constantBones = {1};
         s.constants = {Turn(0.5f)};
         return tw::WriteDeltaQ(b, s);
       }},
      {"deltaqfast", [](tw::Blob& b) {
         tw::DeltaQSpec s;
         s.bones = {1};
         for (int f = 0; f < 5; ++f) s.frames.push_back({Turn(0.3f * f)});
         // One time per frame, so this list must stay as long as the loop above runs. The gaps are
         // uneven on purpose of variety: 2, 1, 3 and 2.
         s.frameTimes = {0, 2, 3, 6, 8};
         return tw::WriteDeltaQFast(b, s);
       }},
      {"singleq", [](tw::Blob& b) {
         tw::DeltaSingleQSpec s;
         s.bones = {{2, 1, 0.1f, 0.2f}, {0, 2, 0, 0}};
         // Two angles per frame for the two bones: the first swings within 0.1 of 0.5, the second
         // climbs evenly from 0 to 2.
         for (int f = 0; f < 11; ++f) s.angles.push_back({0.5f + 0.1f * std::sin(0.6f * f), 0.2f * f});
         return tw::WriteDeltaSingleQ(b, s);
       }},
      {"deltaf3", [](tw::Blob& b) {
         tw::DeltaFSpec s;
         s.channels = {0, 3};
         // Two channels of three components make six floats a frame; frame 3 is {3, 1, 2, 3, -3,
         // 0.5}. The one constant channel likewise has three values.
         for (int f = 0; f < 7; ++f) s.frames.push_back({float(f), 1, 2, 3, float(-f), 0.5f});
         s.constantChannels = {5};
         s.constants = {7, 8, 9};
         return tw::WriteDeltaF(b, s);
       }},
      {"deltaf1", [](tw::Blob& b) {
         tw::DeltaFSpec s;
         // With one component, each frame is a single float for the single channel, from 0 to
         // 1.25.
         s.components = 1;
         s.channels = {8};
         for (int f = 0; f < 6; ++f) s.frames.push_back({0.25f * f});
         return tw::WriteDeltaF(b, s);
       }},
      {"statelessq", [](tw::Blob& b) {
         tw::StatelessF3Spec t;
         t.outIdx = {8};
         t.keys = {{{0, 0, 0}}, {{1, 2, 3}}, {{2, 2, 2}}};
         // The translation is a map of its own, written before the rotation map because
         // q.translation needs the number it returns.
         const uint32_t trans = tw::WriteStatelessF3(b, t);
         tw::StatelessQSpec q;
         q.bones = {1};
         for (int k = 0; k < 3; ++k) q.keys.push_back({Turn(0.1f * k)});
         // One frame number for each of the three rotation keys pushed above, in rising order.
         q.keyFrames = {0, 4, 9};
         q.constantBones = {4};
         q.constants = {{0, 0, 0, 1}};
         q.translation = trans;
         q.attributes = tw::WriteAttributes(b, {{1, tw::ByteAttribute(60)}});
         return tw::WriteStatelessQ(b, q);
       }},
      {"statelessf3", [](tw::Blob& b) {
         tw::StatelessF3Spec t;
         t.outIdx = {8, 20};
         // The outer list is the keys and the inner one the channels, so each key has two vectors
         // to match the two entries of outIdx.
         t.keys = {{{0, 0, 0}, {1, 1, 1}}, {{1, 2, 3}, {4, 5, 6}}};
         t.constantIdx = {32};
         t.constants = {{9, 9, 9}};
         return tw::WriteStatelessF3(b, t);
       }},
      {"pose", [](tw::Blob& b) { return tw::WritePoseAnim(b, 0, {10, 20}, {0, 1}); }},
  };
}

// A root, a spine and a mirrored pair of arms.
std::vector<tw::BoneSpec> ArmBones() {
  // Bones refer to each other by their index here: 0 is the root, 1 the spine, 2 and 3 the arms.
  // Parents come before their children.
  std::vector<tw::BoneSpec> bones(4);
  bones[1].parent = 0;
  bones[1].translation[1] = 1;
  bones[1].mirror = 1;
  bones[2].parent = 1;
  bones[2].translation[0] = 0.5f;
  // The arms name each other as mirrors, 2 with 3 and 3 with 2, while the spine names itself.
  // Reordering the bones means changing these indices too.
  bones[2].mirror = 3;
  bones[2].rotation = Turn(0.4f);
  bones[3].parent = 1;
  bones[3].translation[0] = -0.5f;
  bones[3].mirror = 2;
  bones[3].scale[0] = 2;
  // Every bone gets the same value, whatever its own translation, so these matrices are not
  // derived from the pose above.
  for (tw::BoneSpec& s : bones) s.inverseBind[13] = -1;
  return bones;
}

// Failures are gathered with &=, so one file that cannot be written does not keep the later ones
// from being tried.
bool AnimBankSeeds(const std::string& dir) {
  bool ok = true;
  tw::Blob all;
  std::vector<std::pair<std::string, uint32_t>> every;
  for (const auto& [name, write] : Maps()) {
    tw::Blob one;
    const uint32_t map = write(one);
    // Two bank entries share one map under different names, such as "pose" and "pose2".
    const uint32_t bank = tw::WriteBank(one, {{name, map}, {name + "2", map}});
    ok &= Save(dir, name + ".anm", tw::WriteAssetFile(one, {{"bank", "AnimationBank", bank}}));
    // The recipe is run again because the number in map belongs to the blob called one and means
    // nothing in the shared blob.
    every.push_back({name, write(all)});
  }
  // The bank comes after the loop since it needs the numbers of all the maps.
  const uint32_t bank = tw::WriteBank(all, every);
  ok &= Save(dir, "every_kind.anm", tw::WriteAssetFile(all, {{"bank", "AnimationBank", bank}}));
  tw::Blob e;
  // A bank with no entries at all, the smallest input of this kind.
  const uint32_t empty = tw::WriteBank(e, {});
  ok &= Save(dir, "empty.anm", tw::WriteAssetFile(e, {{"bank", "AnimationBank", empty}}));
  // Every kind again over the skeleton it animates, in one file.
  tw::Blob over;
  std::vector<std::pair<std::string, uint32_t>> maps;
  for (const auto& [name, write] : Maps()) maps.push_back({name, write(over)});
  // Four factors, one for each of the four bones of ArmBones.
  const uint32_t skeleton = tw::WriteSkeleton(over, ArmBones(), {1, 0.5f, 0.25f, 2});
  const uint32_t animations = tw::WriteBank(over, maps);
  ok &= Save(dir, "over_skeleton.anm",
             tw::WriteAssetFile(over, {{"skeleton", "Skeleton", skeleton}, {"bank", "AnimationBank", animations}}));
  return ok;
}

bool SkeletonSeeds(const std::string& dir) {
  bool ok = true;
  {
    tw::Blob b;
    // A single bone with its default fields and an empty factor list.
    const uint32_t at = tw::WriteSkeleton(b, {tw::BoneSpec{}}, {});
    ok &= Save(dir, "one_bone.ske", tw::WriteAssetFile(b, {{"skeleton", "Skeleton", at}}));
  }
  {
    // The arms with factors, and a second skeleton of the first two bones.
    const std::vector<tw::BoneSpec> bones = ArmBones();
    tw::Blob b;
    const uint32_t at = tw::WriteSkeleton(b, bones, {1, 0.5f, 0.25f, 2});
    // The first two bones can stand alone because neither the spine's parent, 0, nor its mirror,
    // 1, points past them.
    const uint32_t second = tw::WriteSkeleton(b, {bones[0], bones[1]}, {});
    ok &= Save(dir, "arms.ske", tw::WriteAssetFile(b, {{"skeleton", "Skeleton", at}, {"small", "Skeleton", second}}));
  }
  return ok;
}

bt::ModelPrimitive ColourQuad(float x, float y, float s, uint32_t rgba) {
  bt::ModelPrimitive p;
  p.method = "Gouraud";
  // The corners run from lower left round to upper left, with s as half the side: x 0.5 and s 0.2
  // span 0.3 to 0.7. The count of 4 splits twelve floats into three per corner, and the colour
  // word is repeated once per corner.
  p.fields = {bt::ModelField::Words({4, 0, 0, 0}), bt::ModelField::Link("VornGL::ViewPort::gpModelViewMatrix"),
              bt::ModelField::Floats({x - s, y - s, 0, x + s, y - s, 0, x + s, y + s, 0, x - s, y + s, 0}, 4),
              bt::ModelField::Words({rgba, rgba, rgba, rgba}, 4), bt::ModelField::State("48=0x80")};
  return p;
}

// The name may be empty, as it is for the child models in ModelSeeds.
bt::ModelDesc OneQuad(const std::string& name, float x, float y, float s, uint32_t rgba) {
  bt::ModelDesc m;
  m.name = name;
  bt::ModelGroup g;
  g.name = "quad";
  g.primitives.push_back(ColourQuad(x, y, s, rgba));
  m.groups.push_back(g);
  return m;
}

bool ModelSeeds(const std::string& dir) {
  bool ok = true;
  {
    bt::ModelWriter w;
    w.AddModel(OneQuad("quad", 0, 0, 0.5f, 0xFF8040FFu));
    ok &= Save(dir, "quad.o", w.Emit());
  }
  {
    // Children of each kind, variables, a hidden group, a patch and a slot.
    bt::ModelWriter w;
    bt::ModelDesc parent = OneQuad("parent", 0, 0, 0.4f, 0xFFFFFFFFu);
    parent.variables = {{"colour.b", 1, bt::ModelField::Words({3})}, {"size", 2, bt::ModelField::Words({2})}};
    bt::ModelGroup hidden;
    hidden.name = "hidden";
    hidden.visible = false;
    hidden.primitives.push_back(ColourQuad(0.5f, 0, 0.2f, 0x00FF00FFu));
    parent.groups.push_back(hidden);
    parent.slots = {{"tex0", {"1=shape_tex0"}}};
    // AddModel returns the index by which the model is reached later, so the links between models
    // are filled in through w.Model(pi) once all four have been added.
    const int pi = w.AddModel(parent);
    const int ai = w.AddModel(OneQuad("", 0, 0, 0.2f, 0xFF0000FFu));
    bt::ModelDesc b = OneQuad("", 0, 0, 0.2f, 0x00FF00FFu);
    b.matrix[12] = -1.2f;
    const int bi = w.AddModel(b);
    bt::ModelDesc c = OneQuad("", 0, 0, 0.2f, 0x0000FFFFu);
    c.matrix[13] = 0.8f;
    const int ci = w.AddModel(c);
    w.Model(pi).children[0] = {ai};
    w.Model(pi).children[1] = {bi};
    w.Model(pi).children[2] = {ci};
    // The patch refers to the parent's own index, which is another reason it is set after
    // AddModel.
    w.Model(pi).patches = {{pi, 200, 1}};
    ok &= Save(dir, "children.o", w.Emit());
  }
  {
    // An indexed display list run by the primitive's program.
    bt::ModelPrimitive p = ColourQuad(0, 0, 0.6f, 0x80FF80FFu);
    // The fields stay as ColourQuad built them; the program and the display list are added on top.
    p.hasProgram = true;
    p.program = bt::IndexedAttributes({9, 11});
    p.displayList = bt::IndexedDrawList(0x80, 0, 4, 2);
    bt::ModelDesc m;
    m.name = "listed";
    bt::ModelGroup g;
    g.name = "g";
    g.primitives.push_back(p);
    m.groups.push_back(g);
    bt::ModelWriter w;
    w.AddModel(m);
    ok &= Save(dir, "display_list.o", w.Emit());
  }
  {
    // A textured UI quad over an image of the file: the texture goes through
    // the processor's cache, the colours through the UI method's registers.
    brisko::tools::ShapeImage image;
    image.name = "tex0";
    image.type = 0x11;  // 8-bit intensity
    image.width = image.height = 8;
    image.mips = 2;
    // The size is worked out from the same type, width, height and mip count as the image, so
    // these must change together.
    image.pixels.resize(brisko::tools::ShapePixelBytes(0x11, 8, 8, 2));
    // The cast wraps at 256, so byte 7 becomes 259 - 256 = 3.
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint8_t(i * 37);
    const std::vector<float> scale = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bt::ModelPrimitive p;
    p.method = "TextureVizo";
    p.fields = {bt::ModelField::Words({4, 0, 0, 0}),
                bt::ModelField::Link("VornGL::ViewPort::gpModelViewMatrix"),
                bt::ModelField::Floats(scale, 1),
                bt::ModelField::State("48=0x80"),
                bt::ModelField::Tar("tex0"),
                bt::ModelField::Floats({0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1}, 1),
                bt::ModelField::Halves({-16384, -16384, 0, 16384, -16384, 0, 16384, 16384, 0, -16384, 16384, 0}, 4),
                bt::ModelField::Floats({1, 0.75f, 0.5f, 1}, 1),
                bt::ModelField::Floats({0.1f, 0.2f, 0, 0}, 1),
                bt::ModelField::Words({0xE0C0A0FFu})};
    bt::ModelDesc m;
    m.name = "textured";
    bt::ModelGroup g;
    g.name = "g";
    g.primitives.push_back(p);
    m.groups.push_back(g);
    bt::ModelWriter w;
    // The shape has the same name as the Tar field, "tex0", which ties the quad to its image.
    w.AddShape({"tex0", brisko::tools::WriteShapeChain(image)});
    w.AddModel(m);
    ok &= Save(dir, "textured.o", w.Emit());
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzzseeds animbank|skeleton|model OUTDIR\n");
    return 2;
  }
  const std::string kind = argv[1], dir = argv[2];
  // Starting from false makes an unknown kind exit with 1, the same as a failed write; 2 is kept
  // for a wrong argument count.
  bool ok = false;
  if (kind == "animbank") ok = AnimBankSeeds(dir);
  else if (kind == "skeleton") ok = SkeletonSeeds(dir);
  else if (kind == "model") ok = ModelSeeds(dir);
  else std::fprintf(stderr, "fuzzseeds: unknown kind %s\n", kind.c_str());
  return ok ? 0 : 1;
}
