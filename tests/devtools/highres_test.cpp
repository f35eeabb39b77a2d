// Tiled screenshots through the render engine's frame hooks, headless on the
// virtual clock, each tile written to the host folder: the files' names,
// sizes, headers and pixels, the tile projections and their order, and the
// ways a capture ends early.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/Main.h"
#include "devtools/highres.h"
#include "devtools/screencapture.h"
#include "devtools/targawriter.h"
#include "devtools/videocapture.h"
#include "engine/render/engine.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/viewport.h"
#include "sdk/gx/gx.h"
#include "sdk/mtx/mtx.h"
#include "tests/support/headlessboot.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The colour poked into pixel (x, y) of frame k, alpha opaque.
uint32_t Mark(int k, int x, int y) { return 0xFF000000u | uint32_t(k * 20 + 10) << 16 | uint32_t(x % 251) << 8 | (y % 241); }

class TiledCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testboot::BootOnDisc("brisko_devtools_capture_tests", "/tmp/brisko_capture_XXXXXX", DiscDir(), &root_));
    mounted_ = true;
    Ren::Engine::SetHooks(Ren::EngineHooks{});
    engine_ = Ren::Engine::Create();
    ASSERT_NE(engine_, nullptr);
    engine_->Initialize();
    gbScreenShotCapture = false;
    HighResScreenShot::Init();
    HighResScreenShot::SetNumAcrossTiles(3);
    HighResScreenShot::SetNumDownTiles(3);
  }
  void TearDown() override {
    gScreenCapture.Release();
    gbScreenShotCapture = false;
    Ren::Engine::SetHooks(Ren::EngineHooks{});
    if (engine_ != nullptr) Ren::Engine::Destroy();
    if (mounted_) {
      testboot::UnmountDisc();
      testboot::StopPrintCapture();
    }
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  std::string DiscDir() {
    const fs::path disc = fs::temp_directory_path() / ("brisko_capture_disc_" + std::to_string(getpid()));
    fs::create_directories(disc);
    std::ofstream(disc / "readme.txt") << "a disc of one file\n";
    return disc.string();
  }

  // One frame as the world draws it: the frame begins, pixels are drawn (here
  // poked at the corners and the centre), the frame ends.
  void Frame(int k) {
    engine_->BeginFrame();
    GXDrawDone();  // the frame's clear is through before the pixels go in
    for (const auto& [x, y] : kPoints) GXPokeARGB(uint16_t(x), uint16_t(y), Mark(k, x, y));
    engine_->EndFrame();
  }
  // Frames until the capture says it is done; the number of frames.
  int Capture(int limit = 200) {
    for (int k = 0; k < limit; ++k) {
      Frame(k);
      if (HighResScreenShot::IsCurrentFrameFinished() && !gbScreenShotCapture) return k + 1;
    }
    return -1;
  }
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(root_ / "host")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  static constexpr int kPoints[][2] = {{0, 0}, {639, 0}, {0, 447}, {639, 447}, {320, 224}};
  fs::path root_;
  bool mounted_ = false;
  Ren::Engine* engine_ = nullptr;
};

TEST_F(TiledCapture, TheDefaultGridWritesNineTilesOfOneCapture) {
  gbScreenShotCapture = true;  // as the menu's "Take a snapshot" does
  HighResScreenShot::TakeHighResScreenShot();
  EXPECT_FALSE(HighResScreenShot::IsCurrentFrameFinished() && HighResScreenShot::GetState() == 2);
  EXPECT_EQ(Capture(), 10) << "nine tiles and the frame that ends the capture";
  EXPECT_EQ(HighResScreenShot::GetState(), HighResScreenShot::STATE_IDLE);
  EXPECT_NE(testboot::Printed().find("HIGHRES::initiating screenshot\n"), std::string::npos);

  const std::vector<fs::path> files = Files();
  ASSERT_EQ(files.size(), 9u);
  const std::regex name("BK_([0-9]{10})_00000_([0-9]{3})\\.tga");
  std::set<std::string> stamps;
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE(files[k].filename().string());
    std::smatch m;
    const std::string file = files[k].filename().string();
    ASSERT_TRUE(std::regex_match(file, m, name));
    stamps.insert(m[1]);
    EXPECT_EQ(std::stoi(m[2]), k);
    const std::vector<uint8_t> tga = ReadAll(files[k]);
    ASSERT_EQ(tga.size(), 860178u) << "18 + 3 x 640 x 448";
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x02, 0xC0, 0x01, 24, 0x20};
    EXPECT_TRUE(std::equal(header, header + 18, tga.begin()));
    // Rows from the top, each pixel blue, green, red: frame k's marks.
    for (const auto& [x, y] : kPoints) {
      const size_t at = 18 + 3 * (size_t(y) * 640 + x);
      const uint32_t want = Mark(k, x, y);
      EXPECT_EQ(tga[at], want & 0xFF) << x << "," << y;
      EXPECT_EQ(tga[at + 1], (want >> 8) & 0xFF) << x << "," << y;
      EXPECT_EQ(tga[at + 2], (want >> 16) & 0xFF) << x << "," << y;
    }
  }
  EXPECT_EQ(stamps.size(), 1u) << "one time stamp";
  // The virtual clock starts at midnight on 1 January: month 01, day 01.
  EXPECT_EQ(stamps.begin()->substr(0, 4), "0101");
}

TEST_F(TiledCapture, AnIndependentReaderOpensATile) {
  if (std::system("identify -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  HighResScreenShot::SetNumAcrossTiles(1);
  HighResScreenShot::SetNumDownTiles(1);
  HighResScreenShot::TakeScreenShot();
  ASSERT_EQ(Capture(), 2);
  const std::vector<fs::path> files = Files();
  ASSERT_EQ(files.size(), 1u);
  const fs::path out = root_ / "identify.txt";
  const std::string command = "identify -format '%w %h %[pixel:p{639,447}]' '" + files[0].string() + "' > '" +
                              out.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const uint32_t c = Mark(0, 639, 447);
  char want[64];
  std::snprintf(want, sizeof want, "640 448 srgb(%u,%u,%u)", (c >> 16) & 255, (c >> 8) & 255, c & 255);
  EXPECT_EQ(text, want) << "the last stored pixel is the bottom right one";
}

// The tile projections of a 2 by 3 grid, frame by frame, against the frustum
// worked out from the viewport's: field of view 60, Y scale 1.5, near 1, far
// 100 give w = tan 30 and h = w / 1.5.
TEST_F(TiledCapture, ATwoByThreeGridGoesRowByRowFromTheTopLeft) {
  HighResScreenShot::SetNumAcrossTiles(2);
  HighResScreenShot::SetNumDownTiles(3);
  VornGL::ViewPort* vp = new VornGL::ViewPort(engine_->GetRenderContext());
  ASSERT_NE(vp, nullptr);
  vp->SetPerspective(60.0f, 1.5f, 1.0f, 100.0f);
  const float w = std::tan(30.0f * 3.14159265358979f / 180.0f), h = w / 1.5f;
  const int kOrder[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};
  HighResScreenShot::TakeScreenShot();
  for (int k = 0; k < 6; ++k) {
    engine_->BeginFrame();
    vp->BeginView();
    HighResScreenShot::SetupView(vp);
    const auto [column, row] = kOrder[k];
    Mtx44 want;
    C_MTXFrustum(want, h - row * (2 * h / 3), h - (row + 1) * (2 * h / 3), -w + column * w, -w + (column + 1) * w, 1.0f,
                 100.0f);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(gScreenCapture.GetProjection()[r][c], want[r][c], 1e-5f) << k;
    // The library's projection follows, for row vectors.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(VornGL::ViewPort::gpProjectionMatrix->m[c][r], want[r][c], 1e-5f) << k;
    vp->EndView();
    engine_->EndFrame();
  }
  engine_->BeginFrame();
  engine_->EndFrame();
  EXPECT_TRUE(HighResScreenShot::IsCurrentFrameFinished());
  const std::vector<fs::path> files = Files();
  ASSERT_EQ(files.size(), 6u);
  for (int k = 0; k < 6; ++k) EXPECT_NE(files[k].filename().string().find("_00000_00" + std::to_string(k)), std::string::npos);
  delete vp;
}

TEST_F(TiledCapture, OneTileLeavesTheViewAsItIs) {
  HighResScreenShot::SetNumAcrossTiles(1);
  HighResScreenShot::SetNumDownTiles(1);
  VornGL::ViewPort* vp = new VornGL::ViewPort(engine_->GetRenderContext());
  vp->SetPerspective(60.0f, 1.5f, 1.0f, 100.0f);
  HighResScreenShot::TakeScreenShot();
  engine_->BeginFrame();
  vp->BeginView();
  const MATRIX4 before = *VornGL::ViewPort::gpProjectionMatrix;
  float gpuBefore[7], gpuAfter[7];
  GXGetProjectionv(gpuBefore);
  HighResScreenShot::SetupView(vp);
  GXGetProjectionv(gpuAfter);
  EXPECT_EQ(0, std::memcmp(&before, VornGL::ViewPort::gpProjectionMatrix, sizeof before));
  EXPECT_EQ(0, std::memcmp(gpuBefore, gpuAfter, sizeof gpuBefore));
  // The tile's own frustum with one tile is the viewport's projection.
  gScreenCapture.MatrixTilePerspective(vp);
  GXGetProjectionv(gpuAfter);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(gpuAfter[i], gpuBefore[i], 1e-5f) << i;
  vp->EndView();
  engine_->EndFrame();
  engine_->BeginFrame();
  engine_->EndFrame();
  EXPECT_EQ(Files().size(), 1u);
  delete vp;
}

TEST_F(TiledCapture, ASecondRequestDuringACaptureIsIgnored) {
  HighResScreenShot::TakeScreenShot();
  Frame(0);
  Frame(1);
  ASSERT_EQ(HighResScreenShot::GetState(), HighResScreenShot::STATE_CAPTURING);
  HighResScreenShot::TakeHighResScreenShot();
  EXPECT_EQ(HighResScreenShot::GetState(), HighResScreenShot::STATE_CAPTURING);
  EXPECT_EQ(Capture(), 8);
  for (int k = 0; k < 20; ++k) Frame(k);
  EXPECT_EQ(Files().size(), 9u) << "no second set";
  EXPECT_EQ(HighResScreenShot::GetState(), HighResScreenShot::STATE_IDLE);
}

// The capture's buffers from an allocator that gives out two blocks (the
// first tile's frame and file) and then none: the second tile cannot be
// taken, so the capture ends there and the others are not taken.
int gBlocksLeft = 0;
void* TwoBlocks(const char* label, int size, int type) {
  if (gBlocksLeft-- <= 0) return nullptr;
  return HighResScreenShot::BK_ALLOC_SRNCAP(label, size, type);
}

TEST_F(TiledCapture, ATileThatCannotBeTakenEndsTheCapture) {
  VideoCapture::TInitParams params = VideoCapture::initParams;
  params.allocate = &TwoBlocks;
  VideoCapture::Init(params);
  gBlocksLeft = 2;
  gbScreenShotCapture = true;
  EXPECT_EQ(Capture(), 2);
  EXPECT_FALSE(gbScreenShotCapture);
  EXPECT_EQ(HighResScreenShot::GetState(), HighResScreenShot::STATE_IDLE);
  EXPECT_EQ(Files().size(), 1u);
  for (int k = 0; k < 5; ++k) Frame(k);
  EXPECT_EQ(Files().size(), 1u);

  // A file the host refuses (its name leaves the host folder) ends it at once.
  params.allocate = &HighResScreenShot::BK_ALLOC_SRNCAP;
  params.capturePath = "../..";
  VideoCapture::Init(params);
  gbScreenShotCapture = true;
  EXPECT_EQ(Capture(), 1);
  EXPECT_FALSE(gbScreenShotCapture);
  EXPECT_EQ(Files().size(), 1u);
}

TEST(TileCounts, ZeroCountsAsOneAndMoreThanTenAsTen) {
  const struct {
    unsigned asked, got;
  } kCases[] = {{0, 1}, {1, 1}, {3, 3}, {10, 10}, {11, 10}, {1000, 10}};
  for (const auto& c : kCases) {
    HighResScreenShot::SetNumAcrossTiles(c.asked);
    HighResScreenShot::SetNumDownTiles(c.asked);
    EXPECT_EQ(HighResScreenShot::GetNumAcrossTiles(), c.got) << c.asked;
    EXPECT_EQ(HighResScreenShot::GetNumDownTiles(), c.got) << c.asked;
  }
}

TEST(ScreenCaptureInit, APathAndPrefixMustLeaveRoomForTheSlashAndTheEnd) {
  VideoCapture::ScreenCapture capture;
  const std::string prefix = "BK_";
  EXPECT_FALSE(capture.Init(std::string(124, 'p').c_str(), prefix.c_str(), 3, 3)) << "127 characters together";
  EXPECT_EQ(capture.GetState(), VideoCapture::ScreenCapture::STATE_IDLE);
  EXPECT_FALSE(capture.Init("..", "BK_", 0, 3));
  EXPECT_FALSE(capture.Init("..", "BK_", 3, 0));
  ASSERT_TRUE(capture.Init(std::string(123, 'p').c_str(), prefix.c_str(), 3, 3)) << "126 characters together";
  EXPECT_EQ(std::string(capture.GetBaseName()), std::string(123, 'p') + "/BK_");
  ASSERT_TRUE(capture.StartCapture());
  EXPECT_FALSE(capture.Init("..", "BK_", 2, 2)) << "not while capturing";
  EXPECT_FALSE(capture.StartCapture());
  capture.StopCapture();
  EXPECT_EQ(capture.GetState(), VideoCapture::ScreenCapture::STATE_IDLE);
}

TEST(TargaWriter, PixelsAreStoredBlueGreenRedWithoutAlpha) {
  const uint32_t pixels[] = {0x80112233u, 0xFFA0B0C0u, 0x00010203u, 0x7F7E7D7Cu, 0x11223344u, 0x55667788u};
  std::vector<uint8_t> file(VideoCapture::TargaWriter::FileSize(3, 2));
  ASSERT_EQ(file.size(), 18u + 18u);
  VideoCapture::TargaWriter::Build(file.data(), pixels, 3, 2);
  const std::vector<uint8_t> want = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20,
                                     0x33, 0x22, 0x11, 0xC0, 0xB0, 0xA0, 0x03, 0x02, 0x01,
                                     0x7C, 0x7D, 0x7E, 0x44, 0x33, 0x22, 0x88, 0x77, 0x66};
  EXPECT_EQ(file, want);
}

}  // namespace
