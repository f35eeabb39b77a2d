// A device, a render context and one open viewport on the virtual clock, with
// helpers that link an asset file, draw its first model and compare the
// picture with a golden image (BRISKO_UPDATE_GOLDEN=1 rewrites the images;
// look at them before keeping them).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/runtime/device.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/model.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/viewport.h"
#include "sdk/gx/gx.h"
#include "sdk/os/clock.h"
#include "sdk/vi/png.h"
#include "sdk/vi/vi.h"
#include "tests/graphics/graphics_fixture.h"

namespace gfxtest {

constexpr int kShotW = 160, kShotH = 128;

// From the source tree: a compiler cache may hand the compiler relative paths.
inline std::string GoldenDir() {
#ifdef BRISKO_SOURCE_DIR
  return std::string(BRISKO_SOURCE_DIR) + "/tests/graphics/golden";
#else
  std::string f = __FILE__;
  return f.substr(0, f.rfind('/')) + "/../golden";
#endif
}

class RenderTest : public GraphicsMemoryTest {
 protected:
  void SetUp() override {
    GraphicsMemoryTest::SetUp();
    OSHostSetClock(OSHostClock::Virtual);
    device_ = new VornGL::Device();
    ASSERT_NE(device_, nullptr);
    device_->Init();
    context_ = device_->NewRenderContext();
    context_->SetSize(640, 448);
    context_->SetFifoSize(0x100000);
    VornGL::RenderContext::SetVolatileBufferSize(0x40000);
    context_->SetupFrameBuffers();
    GXHostSetRasterThreads(1);
    context_->BeginFrame();
    viewport_ = context_->NewViewPort();
    viewport_->SetShape(0, 0, kShotW, kShotH, 0, 1);
    viewport_->SetPerspective(60.0f, float(kShotW) / float(kShotH), 0.5f, 100.0f);
    const MATRIX4 view = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -3, 1}}};
    viewport_->SetViewMatrix(view);
    viewport_->SetBackgroundColour(VornGL::Colour(0x203040FFu));
    viewport_->BeginView();
    viewport_->ClearViewPort(static_cast<VornGL::ClearFlags>(3));
  }
  void TearDown() override {
    // Drawing still in flight reads the images the loaders are about to free.
    GXDrawDone();
    for (VornGL::DynamicLoader* l : loaders_) delete l;
    loaders_.clear();
    if (viewport_ != nullptr && viewport_->IsOpen()) viewport_->EndView();
    if (context_ != nullptr) context_->EndFrame();
    delete device_;
    GraphicsMemoryTest::TearDown();
  }

  // Links a file; the loader lives until the end of the test.
  VornGL::DynamicLoader* Link(const std::vector<uint8_t>& file) {
    uint8_t* image = Load(file);
    auto* loader = new VornGL::DynamicLoader(image, static_cast<unsigned>(file.size()), nullptr);
    loaders_.push_back(loader);
    return loader;
  }
  VornGL::Model* FirstModel(VornGL::DynamicLoader* loader, const char* name = nullptr) {
    int index = 0;
    void* address = nullptr;
    if (name != nullptr) {
      loader->GetAddr("Model", name, address);
      return static_cast<VornGL::Model*>(address);
    }
    return loader->GetNextAddr("Model", index, address) ? static_cast<VornGL::Model*>(address) : nullptr;
  }

  // The viewport's pixels as RGBA8.
  std::vector<uint8_t> Shot() {
    GXDrawDone();
    std::vector<uint32_t> argb(kShotW * kShotH);
    GXHostReadEFB(0, 0, kShotW, kShotH, argb.data());
    std::vector<uint8_t> rgba;
    for (uint32_t w : argb) {
      const uint32_t v = __builtin_bswap32(w);  // the words are big-endian ARGB
      rgba.push_back(uint8_t(v >> 16));
      rgba.push_back(uint8_t(v >> 8));
      rgba.push_back(uint8_t(v));
      rgba.push_back(255);
    }
    return rgba;
  }
  uint32_t PixelRGB(const std::vector<uint8_t>& shot, int x, int y) {
    const uint8_t* p = &shot[(size_t(y) * kShotW + x) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }

  void CheckGolden(const std::string& name) {
    const std::vector<uint8_t> pic = Shot();
    const std::string path = GoldenDir() + "/" + name + ".png";
    const char* update = std::getenv("BRISKO_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(VIHostWritePng(path, pic.data(), kShotW, kShotH));
      return;
    }
    std::vector<uint8_t> want;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(VIHostReadPng(path, &want, &w, &h)) << path;
    ASSERT_EQ(w, uint32_t(kShotW));
    ASSERT_EQ(h, uint32_t(kShotH));
    size_t differing = 0;
    for (size_t i = 0; i < pic.size(); ++i) differing += pic[i] != want[i];
    EXPECT_EQ(differing, 0u) << name;
  }

  VornGL::Device* device_ = nullptr;
  VornGL::RenderContext* context_ = nullptr;
  VornGL::ViewPort* viewport_ = nullptr;
  std::vector<VornGL::DynamicLoader*> loaders_;
};

inline const MATRIX4& Identity() {
  static const MATRIX4 m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  return m;
}

}  // namespace gfxtest
