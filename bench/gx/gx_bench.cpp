// The software graphics processor against Mesa's llvmpipe (through OSMesa) on
// the same scenes, in the same run: 640 x 480, three full-screen layers (depths
// 0.5, 0.4, 0.3) in one draw of 96 large or 6,144 small triangles, vertex colour
// (0.8, 0.6, 0.4, 0.5), 256 x 256 RGBA8 noise textures with full mip chains,
// trilinear minification, linear magnification, repeat. Every frame ends with a
// display copy that clears colour and depth (llvmpipe: a clear), then draw done
// (glFinish).
//
//   brisko_gx_bench [--threads N,...] [--runs R] [--seconds S] [--case C]
//
// Each thread count runs in a child of its own, since llvmpipe takes its
// thread count from LP_NUM_THREADS once per process. Times are per frame: min,
// median and max of R runs; the ratio is llvmpipe's median time over ours
// (above 1: sdk/gx is faster). --case picks one case by its row (0 the first).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sdk/gx/gx.h"
#include "sdk/gx/texfmt/texfmt.h"
#include "sdk/mem/mem.h"
#include "sdk/os/os.h"

#if BRISKO_HAVE_OSMESA
// Has to come before the GL headers, which read it to decide whether to declare the extension
// functions as callable prototypes.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>
#endif

namespace {

constexpr int kWidth = 640, kHeight = 480, kTexSize = 256;
// The layers run from back to front, so with the less-or-equal depth test every layer passes and
// is shaded in full.
constexpr float kDepths[3] = {0.5f, 0.4f, 0.3f};
// Each byte is the fraction times 255, rounded: 0.8 gives 204, and 0.5 gives 127.5, hence 128.
constexpr uint8_t kColor[4] = {204, 153, 102, 128};  // (0.8, 0.6, 0.4, 0.5)
// Texture repeats across the screen: about two screen pixels a texel, so the
// minification filter is what samples.
constexpr float kRepeatsX = 5.0f, kRepeatsY = 3.75f;

// The values double as indices into kCaseNames and as the numbers --case takes, so the two lists
// must keep the same order.
enum class Case { kFlat, kOneTexture, kTwoTexturesBlend, kSmallTriangles, kEndOfFrame };
const char* const kCaseNames[] = {"flat colour", "one texture, depth", "two textures, blend, depth",
                                  "6,144 small triangles", "end of frame only"};

// x and y are in pixels from the top left, z is the depth from 0 to 1, and s and t count texture
// repeats.
struct Vertex {
  float x, y, z;
  float s, t;
};

// Three layers, each a grid of cells cut into two triangles.
std::vector<Vertex> Scene(int cellsX, int cellsY) {
  // The result holds 18 vertices per cell: three layers of two triangles. A 4 x 4 grid gives 288
  // vertices (96 triangles) and 32 x 32 gives 18,432 (6,144 triangles). GxScene::Frame passes the
  // count as 16 bits, so a scene must stay at or below 65,535.
  std::vector<Vertex> v;
  for (float z : kDepths) {
    for (int j = 0; j < cellsY; ++j) {
      for (int i = 0; i < cellsX; ++i) {
        // Neighbouring cells compute a shared corner from the same integers, so their edges meet
        // exactly. Corner (1, 1) of a 4 x 4 grid is at x = 160, y = 120 with s = 1.25 and t =
        // 0.9375.
        auto at = [&](int ci, int cj) {
          const float x = float(kWidth) * float(ci) / float(cellsX);
          const float y = float(kHeight) * float(cj) / float(cellsY);
          // Five repeats of 256 texels are 1,280 texels across 640 pixels, and 3.75 repeats are
          // 960 down 480 pixels, so one pixel steps over two texels both ways.
          return Vertex{x, y, z, x / kWidth * kRepeatsX, y / kHeight * kRepeatsY};
        };
        const Vertex a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
        for (const Vertex& p : {a, b, c, a, c, d}) v.push_back(p);
      }
    }
  }
  return v;
}

// RGBA8 noise and its mip chain, level 0 first; each level the 2 x 2 mean of the one before.
std::vector<std::vector<uint8_t>> NoiseMips(uint32_t seed) {
  // The bytes depend on the seed alone. GxScene and MesaScene both pass t + 1, so the two
  // renderers sample identical textures.
  std::vector<std::vector<uint8_t>> levels(1, std::vector<uint8_t>(kTexSize * kTexSize * 4));
  for (uint8_t& b : levels[0]) {
    // A linear congruential step that relies on unsigned wrap-around at 32 bits. The top byte is
    // taken because the low bits of such a generator repeat after short periods.
    seed = seed * 1664525u + 1013904223u;
    b = uint8_t(seed >> 24);
  }
  // The sizes run 128, 64, down to 1, so with level 0 the chain has nine levels. The halving needs
  // kTexSize to be a power of two.
  for (int size = kTexSize / 2; size >= 1; size /= 2) {
    const std::vector<uint8_t>& up = levels.back();
    std::vector<uint8_t> down(size_t(size) * size * 4);
    const int w = size * 2;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        for (int k = 0; k < 4; ++k) {
          const int sum = up[((2 * y) * w + 2 * x) * 4 + k] + up[((2 * y) * w + 2 * x + 1) * 4 + k] +
                          up[((2 * y + 1) * w + 2 * x) * 4 + k] + up[((2 * y + 1) * w + 2 * x + 1) * 4 + k];
          // Adding 2 before the division rounds to nearest: 1, 2, 2, 2 sum to 7, and 9 / 4 gives 2
          // where 7 / 4 would give 1.
          down[(size_t(y) * size + x) * 4 + k] = uint8_t((sum + 2) / 4);
        }
    // This may move the vector's storage and leave the reference up dangling, so it comes after
    // the last read through up.
    levels.push_back(std::move(down));
  }
  return levels;
}

using Clock = std::chrono::steady_clock;

// Seconds a frame, timed over frames for about `seconds`.
template <typename F> double TimeFrames(F frame, double seconds) {
  // Two untimed frames first, so that one-time costs of a new state, such as llvmpipe compiling
  // its shaders, stay out of the figure.
  for (int i = 0; i < 2; ++i) frame();
  const Clock::time_point start = Clock::now();
  int frames = 0;
  double elapsed = 0;
  // The body runs before the test, so at least one frame is counted and the division below is
  // valid even when seconds is 0. The last frame may overrun the limit, which is why the real
  // elapsed time is divided.
  do {
    frame();
    ++frames;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return elapsed / frames;
}

// ---- sdk/gx -----------------------------------------------------------------

void* Alloc(uint32_t size) {
  // Takes zeroed memory by moving the arena's low end up, after rounding it to a multiple of 32:
  // 0x1004 becomes 0x1020. Blocks are not given back, which suits a child process that builds one
  // GxScene.
  uintptr_t lo = (reinterpret_cast<uintptr_t>(OSGetMEM2ArenaLo()) + 31) & ~uintptr_t(31);
  OSSetMEM2ArenaLo(reinterpret_cast<void*>(lo + size));
  std::memset(reinterpret_cast<void*>(lo), 0, size);
  return reinterpret_cast<void*>(lo);
}

// The constructor sets what all cases share, Setup switches to one case, and Frame draws it. Setup
// must run before the Frame calls of a case, since it fixes the vertex layout that Frame then
// writes.
class GxScene {
 public:
  explicit GxScene(uint32_t threads) {
    MEMHostInitBanks();
    GXInit(Alloc(4u << 20), 4u << 20);
    GXHostSetRasterThreads(threads);
    // The display copy writes two bytes a pixel, 614,400 in all.
    xfb_ = Alloc(kWidth * kHeight * 2);
    for (int t = 0; t < 2; ++t) {
      const auto mips = NoiseMips(uint32_t(t + 1));
      const uint32_t levels = uint32_t(mips.size());
      tex_[t] = Alloc(GXHostMipChainSize(GX_TF_RGBA8, kTexSize, kTexSize, levels));
      for (uint32_t l = 0; l < levels; ++l) {
        // All levels share one block, with level l at its own offset and with sides of 256 >> l,
        // which reaches 1 at level 8.
        GXHostEncodeTexture(GX_TF_RGBA8, mips[l].data(), kTexSize >> l, kTexSize >> l,
                            static_cast<uint8_t*>(tex_[t]) + GXHostMipLevelOffset(GX_TF_RGBA8, kTexSize, kTexSize, l));
      }
      levels_ = levels;
    }
    const GXRenderModeObj& mode = GXNtsc480IntDf;
    GXSetCopyFilter(mode.aa, mode.sample_pattern, GX_TRUE, mode.vfilter);
    GXSetDispCopySrc(0, 0, kWidth, kHeight);
    GXSetDispCopyDst(kWidth, kHeight);
    // Clears to the largest 24-bit depth, so the first layer of the next frame passes the depth
    // test.
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    // x, y in pixels; z in [0, 1] to depth 0 .. 1.
    const float m[4][4] = {{2.0f / kWidth, 0, 0, -1}, {0, -2.0f / kHeight, 0, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
    // x = 0 and 640 map to -1 and 1, and y is flipped so that 0 is the top. GX clip depth runs
    // from -1 to 0, so the layer at 0.3 goes to -0.7, and the viewport's 0 to 1 range brings it
    // back to 0.3.
    GXSetProjection(m, GX_ORTHOGRAPHIC);
    GXSetViewport(0, 0, kWidth, kHeight, 0, 1);
    GXSetScissor(0, 0, kWidth, kHeight);
    // One copy with clear before any drawing, so the first frame starts from the same cleared
    // buffers as later ones.
    GXCopyDisp(xfb_, GX_TRUE);
    GXDrawDone();
  }

  void Setup(Case c) {
    const int textures = c == Case::kOneTexture ? 1 : c == Case::kTwoTexturesBlend ? 2 : 0;
    textures_ = textures;
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    if (textures) GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetCullMode(GX_CULL_NONE);
    GXSetNumTexGens(uint8_t(textures));
    // Swaps s and t for the second texture, so (1.25, 0.9375) is looked up at (0.9375, 1.25).
    // MesaScene loads the same swap as a texture matrix to keep the lookups equal.
    const float swap[2][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}};
    GXLoadTexMtxImm(swap, GX_TEXMTX0, GX_MTX2x4);
    for (int t = 0; t < textures; ++t) {
      GXTexObj obj;
      GXInitTexObj(&obj, tex_[t], kTexSize, kTexSize, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_TRUE);
      GXInitTexObjLOD(&obj, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, float(levels_ - 1), 0.0f, GX_FALSE,
                      GX_FALSE, GX_ANISO_1);
      GXLoadTexObj(&obj, GXTexMapID(t));
      GXSetTexCoordGen(GXTexCoordID(t), GX_TG_MTX2x4, GX_TG_TEX0, t == 0 ? GX_IDENTITY : GX_TEXMTX0);
    }
    // The hardware model needs at least one stage, so the untextured cases use a single stage that
    // passes the vertex colour on.
    GXSetNumTevStages(uint8_t(textures > 0 ? textures : 1));
    if (textures == 0) {
      GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
      GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    }
    for (int t = 0; t < textures; ++t) {
      const GXTevStageID st = GXTevStageID(t);
      GXSetTevOrder(st, GXTexCoordID(t), uint32_t(t), GX_COLOR0A0);
      GXSetTevOp(st, GX_MODULATE);
      if (t > 0) {
        // A stage computes d + (1 - c) * a + c * b. With a and d zero this is the texture times
        // the previous stage's result, so the pixel ends as colour times texture 0 times texture
        // 1, as with two GL_MODULATE units.
        GXSetTevColorIn(st, GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO);
        GXSetTevAlphaIn(st, GX_CA_ZERO, GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO);
      }
    }
    if (c == Case::kFlat || c == Case::kSmallTriangles || c == Case::kEndOfFrame)
      GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    else
      GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    if (c == Case::kTwoTexturesBlend)
      GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    else
      GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    // Finishes the state changes here, so they do not run into the timed frames.
    GXDrawDone();
  }

  void Frame(const std::vector<Vertex>& vs) {
    // The end-of-frame case passes no vertices, which leaves just the copy, the clear and the wait
    // to be timed.
    if (!vs.empty()) {
      GXBegin(GX_TRIANGLES, GX_VTXFMT0, uint16_t(vs.size()));
      // Packs to 0xCC996680, red in the top byte. The cast on red matters: 204 << 24 does not fit
      // a signed int.
      const uint32_t rgba = uint32_t(kColor[0]) << 24 | kColor[1] << 16 | kColor[2] << 8 | kColor[3];
      for (const Vertex& v : vs) {
        GXPosition3f32(v.x, v.y, v.z);
        GXColor1u32(rgba);
        // Must agree with the attributes Setup enabled: one coordinate too many or too few would
        // shift the rest of the vertex stream.
        if (textures_) GXTexCoord2f32(v.s, v.t);
      }
      GXEnd();
    }
    GXCopyDisp(xfb_, GX_TRUE);
    GXDrawDone();
  }

 private:
  void* xfb_ = nullptr;
  void* tex_[2] = {};
  uint32_t levels_ = 1;
  int textures_ = 0;
};

// ---- llvmpipe ---------------------------------------------------------------

#if BRISKO_HAVE_OSMESA
class MesaScene {
 public:
  MesaScene() : pixels_(size_t(kWidth) * kHeight * 4) {
    // Asks for 24 depth bits, the same as the GX side's depth, and for no stencil or accumulation
    // buffer.
    ctx_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (ctx_ == nullptr || !OSMesaMakeCurrent(ctx_, pixels_.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
      std::fprintf(stderr, "OSMesa: no context\n");
      std::exit(1);
    }
    glGenTextures(2, tex_);
    for (int t = 0; t < 2; ++t) {
      const auto mips = NoiseMips(uint32_t(t + 1));
      glBindTexture(GL_TEXTURE_2D, tex_[t]);
      for (size_t l = 0; l < mips.size(); ++l)
        glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, kTexSize >> l, kTexSize >> l, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, mips[l].data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are swapped so that y grows downwards as in Scene. Setup negates z to suit:
    // depth 0.3 becomes eye z -0.3, then -0.4 in normalised coordinates, and 0.3 in the depth
    // buffer.
    glOrtho(0, kWidth, kHeight, 0, 0, 1);  // eye z -d is depth d
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glDisable(GL_CULL_FACE);
    // GL starts with dithering on, so it has to be turned off explicitly.
    glDisable(GL_DITHER);
  }
  ~MesaScene() { OSMesaDestroyContext(ctx_); }

  void Setup(Case c, const std::vector<Vertex>& vs) {
    const int textures = c == Case::kOneTexture ? 1 : c == Case::kTwoTexturesBlend ? 2 : 0;
    pos_.clear();
    tc_.clear();
    colors_.clear();
    for (const Vertex& v : vs) {
      pos_.insert(pos_.end(), {v.x, v.y, -v.z});
      tc_.insert(tc_.end(), {v.s, v.t});
      colors_.insert(colors_.end(), kColor, kColor + 4);
    }
    count_ = GLsizei(vs.size());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // GL keeps the address and reads the array at draw time. The vectors are therefore filled
    // before this call and must not change until the next Setup.
    glVertexPointer(3, GL_FLOAT, 0, pos_.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors_.data());
    // Both units are visited whatever the case needs, so a unit left on by an earlier case is
    // switched off: the small triangles follow the two-texture case.
    for (int t = 0; t < 2; ++t) {
      glActiveTexture(GLenum(GL_TEXTURE0 + t));
      // The client unit picks which coordinate array is set, while the active unit picks the
      // matrix, binding and environment, so both selectors move together.
      glClientActiveTexture(GLenum(GL_TEXTURE0 + t));
      glMatrixMode(GL_TEXTURE);
      glLoadIdentity();
      if (t == 1) {
        const float swap[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glLoadMatrixf(swap);
      }
      glMatrixMode(GL_MODELVIEW);
      if (t < textures) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, tex_[t]);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, tc_.data());
      } else {
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      }
    }
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    if (c == Case::kOneTexture || c == Case::kTwoTexturesBlend) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_TRUE);
    } else {
      // In GL this stops depth writes as well as the test, which matches GXSetZMode with its
      // compare turned off.
      glDisable(GL_DEPTH_TEST);
    }
    if (c == Case::kTwoTexturesBlend) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
    }
    glFinish();
  }

  void Frame() {
    if (count_ > 0) glDrawArrays(GL_TRIANGLES, 0, count_);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
  }

 private:
  OSMesaContext ctx_ = nullptr;
  // OSMesa renders straight into this buffer, so it must outlive the context. The destructor body
  // destroys ctx_ before the members go.
  std::vector<uint8_t> pixels_;
  GLuint tex_[2] = {};
  std::vector<float> pos_, tc_;
  std::vector<uint8_t> colors_;
  GLsizei count_ = 0;
};
#endif

struct Spread {
  double min, median, max;
};

// Takes a copy to sort, so the caller keeps its run order. v must not be empty, which main ensures
// by raising runs to at least 1. For an even count the median is the upper middle value: index 2
// of 4.
Spread Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

// One thread count: every case, both renderers alternating run by run.
void RunThreads(uint32_t threads, int runs, double seconds, int only) {
  GxScene gx(threads);
#if BRISKO_HAVE_OSMESA
  MesaScene mesa;
#endif
  const std::vector<Vertex> large = Scene(4, 4), small = Scene(32, 32), none;
  for (Case c : {Case::kFlat, Case::kOneTexture, Case::kTwoTexturesBlend, Case::kSmallTriangles,
                 Case::kEndOfFrame}) {
    if (only >= 0 && int(c) != only) continue;
    const std::vector<Vertex>& vs = c == Case::kSmallTriangles ? small : c == Case::kEndOfFrame ? none : large;
    std::vector<double> ours, theirs, ratio;
    gx.Setup(c);
#if BRISKO_HAVE_OSMESA
    mesa.Setup(c, vs);
#endif
    for (int r = 0; r < runs; ++r) {
      ours.push_back(TimeFrames([&] { gx.Frame(vs); }, seconds));
#if BRISKO_HAVE_OSMESA
      theirs.push_back(TimeFrames([&] { mesa.Frame(); }, seconds));
      // Pairs two neighbouring timings, so a slow drift in machine speed affects both alike. The
      // printed median is that of these ratios: times 1, 2, 4 against 4, 2, 12 give 4, 1, 3 and a
      // median of 3, though the medians 4 and 2 would give 2.
      ratio.push_back(theirs.back() / ours.back());
#endif
    }
    const Spread o = Summarise(ours);
    std::printf("%-28s %2u  %7.3f %7.3f %7.3f", kCaseNames[int(c)], threads, o.min * 1e3, o.median * 1e3,
                o.max * 1e3);
    if (!theirs.empty()) {
      const Spread t = Summarise(theirs), q = Summarise(ratio);
      std::printf("  %7.3f %7.3f %7.3f   %5.2f %5.2f %5.2f", t.min * 1e3, t.median * 1e3, t.max * 1e3,
                  q.min, q.median, q.max);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint32_t> threads;
  int runs = 5;
  double seconds = 0.3;
  bool child = false;
  int only = -1;  // every case
  // Options are read in pairs, so a last option without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--threads") {
      for (const char* p = argv[i + 1]; *p;) {
        // strtoul moves p past the digits, then a comma is skipped and any other character ends
        // the list: "1,4" gives 1 and 4.
        threads.push_back(uint32_t(std::strtoul(p, const_cast<char**>(&p), 10)));
        if (*p == ',') ++p;
        else if (*p) break;
      }
    } else if (opt == "--runs") {
      runs = std::max(1, std::atoi(argv[i + 1]));
    } else if (opt == "--seconds") {
      seconds = std::atof(argv[i + 1]);
    } else if (opt == "--case") {
      only = std::atoi(argv[i + 1]);
    } else if (opt == "--child") {
      child = true;
      threads = {uint32_t(std::atoi(argv[i + 1]))};
    }
  }
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  if (threads.empty()) threads = {1, std::max(1u, std::thread::hardware_concurrency())};
  if (child) {
    RunThreads(threads[0], runs, seconds, only);
    return 0;
  }
  std::printf("ms a frame, min / median / max of %d runs; ratio = llvmpipe time / sdk/gx time%s\n", runs,
              BRISKO_HAVE_OSMESA ? "" : " (no OSMesa: sdk/gx only)");
  std::printf("%-28s %2s  %-23s  %-23s   %s\n", "case", "th", "sdk/gx", "llvmpipe", "ratio");
  // The children write to the same output, so the heading is flushed before the first one starts
  // and stays above their rows.
  std::fflush(stdout);
  for (uint32_t t : threads) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("LP_NUM_THREADS", std::to_string(t).c_str(), 1);
      // These strings are named so that the pointers from c_str() stay valid through the execl
      // call.
      const std::string n = std::to_string(t), r = std::to_string(runs), s = std::to_string(seconds);
      const std::string c = std::to_string(only);
      // Runs this same program afresh, so llvmpipe reads the variable set above. execl returns
      // only on failure, and the 127 that follows makes the parent stop with 1.
      execl("/proc/self/exe", argv[0], "--runs", r.c_str(), "--seconds", s.c_str(), "--case", c.c_str(),
            "--child", n.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    // Waiting here runs the children one after another, so they do not compete for processors.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  return 0;
}
