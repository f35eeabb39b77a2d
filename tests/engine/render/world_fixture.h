// The render engine with the asset manager and its model, skeleton and bank
// types installed, and helpers that build small Gouraud-shaded models, shape
// files and archives in memory and hand them to the asset manager as a whole
// archive would arrive.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/assettypes.h"
#include "foundation/base/assetmanager.h"
#include "graphics/runtime/assettypes.h"
#include "golden.h"
#include "graphics/runtime/rendermethod.h"
#include "render_fixture.h"
#include "sdk/gx/gx.h"
#include "tests/graphics/methods/quad_builder.h"
#include "tools/big/big.h"
#include "tools/shape/shapewriter.h"

namespace rentest {

using brisko::tools::ModelDesc;
using brisko::tools::ModelField;
using brisko::tools::ModelGroup;
using brisko::tools::ModelPrimitive;
using brisko::tools::ModelWriter;

// One quad of a colour with its corners given (x, y, z each, strip order
// bottom-left, bottom-right, top-right, top-left).
struct QuadSpec {
  std::vector<float> corners;
  uint32_t colour;  // RGBA
};

inline std::vector<uint8_t> GouraudModelFile(const std::string& name, const std::vector<QuadSpec>& quads,
                                             const float offset[3] = nullptr) {
  const VornGL::RenderMethod* method = VornGLInternal::RegisteredRenderMethod("Gouraud");
  ModelWriter w;
  ModelDesc m;
  m.name = name;
  if (offset != nullptr)
    for (int k = 0; k < 3; ++k) m.offset[k] = offset[k];
  ModelGroup g;
  g.name = "body";
  for (const QuadSpec& q : quads) {
    ModelPrimitive p = gfxtest::QuadBuilder{method, false, false}.Build();
    p.fields[size_t(method->FieldIndex("Coordinates"))] = ModelField::Floats(q.corners, 4);
    p.fields[size_t(method->FieldIndex("Colours"))] = ModelField::Words({q.colour, q.colour, q.colour, q.colour}, 4);
    p.fields[size_t(method->FieldIndex("State"))] = ModelField::State("48=0x80");
    g.primitives.push_back(p);
  }
  m.groups.push_back(g);
  w.AddModel(m);
  return w.Emit();
}

// A shape file of 8 x 8 intensity images under the given long names.
inline std::vector<uint8_t> IntensityShapeFile(const std::vector<std::pair<std::string, std::string>>& names) {
  std::vector<brisko::tools::ShapeImage> images;
  for (const auto& [shortName, longName] : names) {
    brisko::tools::ShapeImage s;
    s.name = shortName;
    s.longName = longName;
    s.type = 0x11;
    s.width = 8;
    s.height = 8;
    s.pixels.assign(brisko::tools::ShapePixelBytes(0x11, 8, 8, 0), uint8_t(0x80));
    images.push_back(s);
  }
  return brisko::tools::WriteShapeFile(images);
}

class WorldRenderTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AssetManager::Create();
    VornGL::InstallAssetTypes();
    VornGLAnim::InstallAssetTypes();
    ASSERT_NE(AssetManager::sAssetManagerInstance, nullptr);
  }
  void TearDown() override {
    AssetManager::Destroy();
    EngineTest::TearDown();
  }
  // The archive's entries as the asset manager's own, used where they lie.
  void LoadArchive(const std::string& archive, const std::vector<brisko::tools::BigEntry>& entries) {
    const std::vector<uint8_t> big = brisko::tools::BigWrite(entries);
    ASSERT_FALSE(big.empty());
    auto* image = static_cast<uint8_t*>(
        MemMgr::Alloc(big.size(), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "test archive"));
    std::memcpy(image, big.data(), big.size());
    AssetManager::sAssetManagerInstance->LoadEverythingInBigfileInPlace(archive.c_str(), image, int(big.size()),
                                                                         false);
  }

  // RGBA8 of the embedded frame buffer's rectangle, once the processor is idle.
  static std::vector<uint8_t> ReadFrameBuffer(int x, int y, int w, int h) {
    GXDrawDone();
    std::vector<uint32_t> argb(size_t(w) * h);
    GXHostReadEFB(uint32_t(x), uint32_t(y), uint32_t(w), uint32_t(h), argb.data());
    std::vector<uint8_t> rgba;
    for (uint32_t word : argb) {
      const uint32_t v = __builtin_bswap32(word);
      rgba.insert(rgba.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255});
    }
    return rgba;
  }
};

}  // namespace rentest
