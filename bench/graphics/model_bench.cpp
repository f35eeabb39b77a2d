// Models drawn per second: a model of a few thousand textured, lit triangles
// drawn by the toon-shaded method from its display list, through the byte
// program, the render state and texture paths and the processor, in a small
// viewport so the rasteriser is not what is measured.
#include <benchmark/benchmark.h>

#include <cstring>
#include <new>
#include <vector>

#include "foundation/base/MemMgr.h"
#include "foundation/system/memalloc.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/lights.h"
#include "graphics/runtime/model.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/viewport.h"
#include "sdk/gx/gx.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "tools/assetobj/modelwriter.h"
#include "tools/shape/shapewriter.h"

namespace {

using namespace brisko::tools;

// A request for 0 bytes goes to the pool as 1, and a null tag becomes "VornGL". BM_ModelDraw
// installs this and Free as the VornGL new and delete overrides.
void* Alloc(unsigned size, const char* tag) {
  return MemMgr::Alloc(size == 0 ? 1 : size, MemMgr::VORNGL_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, tag ? tag : "VornGL");
}
void Free(void* p, unsigned) { MemMgr::Free(p); }

// Builds a flat square of cells x cells quads as a model file in memory. cells must be at least 1,
// since the coordinates are divided by it, and at most 104, since the display list holds the index
// count in 16 bits: 104 gives 64,896 and 105 would give 66,150. With 32 there are 1,089 vertices
// and 2,048 triangles.
std::vector<uint8_t> GridModel(int cells) {
  std::vector<float> pos, uv;
  std::vector<int16_t> nrm;
  for (int y = 0; y <= cells; ++y)
    for (int x = 0; x <= cells; ++x) {
      pos.insert(pos.end(), {-1 + 2.0f * x / cells, -1 + 2.0f * y / cells, 0});
      nrm.insert(nrm.end(), {int16_t(x * 100), int16_t(y * 100), 16000});
      uv.insert(uv.end(), {float(x) / cells, float(y) / cells});
    }
  const uint32_t verts = uint32_t((cells + 1) * (cells + 1));
  std::vector<uint8_t> list = {uint8_t(GX_TRIANGLES)};
  const uint32_t count = uint32_t(cells * cells * 6);
  // The count goes in high byte first: for 32 cells it is 6,144, or 0x1800, so the bytes are 0x18
  // and 0x00.
  list.push_back(uint8_t(count >> 8));
  list.push_back(uint8_t(count));
  for (int y = 0; y < cells; ++y)
    for (int x = 0; x < cells; ++x) {
      // Vertex rows are cells + 1 long, so with 32 cells the quad at x = 1, y = 0 has a = 1, b =
      // 2, c = 34 and d = 35.
      const int a = y * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
      // The same index is written three times, for position, normal and texture coordinate,
      // because the three arrays were filled in step, one entry per vertex.
      for (int i : {a, b, d, a, d, c})
        for (int k = 0; k < 3; ++k) list.insert(list.end(), {uint8_t(i >> 8), uint8_t(i)});
    }
  while (list.size() % 32) list.push_back(0);
  ModelPrimitive p;
  p.method = "BriskoToonShade";
  p.fields = {ModelField::Words({0, 0, 0, 0}), ModelField::Link("VornGL::ViewPort::gpModelViewMatrix"),
              ModelField::Link("VornGL::ViewPort::gpViewMatrix"), ModelField::Floats(pos, verts),
              ModelField::Halves(nrm, verts), ModelField::Floats(uv, verts), ModelField::Tar("tex0"),
              ModelField::TarPointer("tex0"), ModelField::Link("PositionalLights"), ModelField::Words({255}),
              ModelField::State("")};
  p.hasProgram = true;
  p.program = {9, GX_VA_POS, 9, GX_VA_NRM, 9, GX_VA_TEX0, 4, 0, 4, 1};
  p.displayList = list;
  ShapeImage s;
  // This name ties the shape to the primitive's "tex0" fields and to the AddShape entry, so they
  // have to change together.
  s.name = "tex0";
  s.type = 0x11;
  s.width = s.height = 8;
  s.pixels.assign(ShapePixelBytes(0x11, 8, 8, 0), 0x80);
  ModelWriter w;
  w.AddShape({"tex0", WriteShapeChain(s)});
  ModelDesc m;
  m.name = "grid";
  ModelGroup g;
  g.name = "grid";
  g.primitives.push_back(p);
  m.groups.push_back(g);
  w.AddModel(m);
  return w.Emit();
}

void BM_ModelDraw(benchmark::State& state) {
  // The library calls this function more than once, for the two Args and while it picks an
  // iteration count, so the banks are reset and the memclass pointers cleared before the pools are
  // created again.
  MEMHostInitBanks();
  MEMHostResetBanks();
  for (MEMCLASS*& c : memclass) c = nullptr;
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  OSHostSetClock(OSHostClock::Virtual);
  VornGL::Device::SetNewOverride(Alloc, nullptr);
  VornGL::Device::SetDeleteOverride(Free);
  auto* device = new VornGL::Device();
  device->Init();
  VornGL::RenderContext* context = device->NewRenderContext();
  context->SetSize(640, 448);
  context->SetFifoSize(0x280000);
  context->SetupFrameBuffers();
  auto* lights = new (VornGLInternal::VornGLMalloc(sizeof(VornGL::PositionalLightBlock), "lights"))
      VornGL::PositionalLightBlock();
  lights->SetPosition(0, COORD3(1, 1, 1));
  lights->Enable(0, true);
  // The model's fields link to the light block by this name, so it is registered before the loader
  // gets the file.
  VornGL::DynamicLoader::RegisterVar("PositionalLights", lights, sizeof *lights);
  const int cells = static_cast<int>(state.range(0));
  const std::vector<uint8_t> file = GridModel(cells);
  // The loader is given this copy, not the vector, so the copy is freed last, after the loader and
  // the device are gone.
  auto* image = static_cast<uint8_t*>(MemMgr::Alloc(file.size(), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "image"));
  std::memcpy(image, file.data(), file.size());
  auto* loader = new VornGL::DynamicLoader(image, static_cast<unsigned>(file.size()), nullptr);
  int index = 0;
  void* address = nullptr;
  loader->GetNextAddr("Model", index, address);
  auto* model = static_cast<VornGL::Model*>(address);
  context->BeginFrame();
  VornGL::ViewPort* vp = context->NewViewPort();
  vp->SetShape(0, 0, 32, 32, 0, 1);
  vp->SetPerspective(60, 1, 0.5f, 100);
  // The translation sits in the last row: it moves the grid from z = 0 to z = -3, between the near
  // distance 0.5 and the far distance 100.
  const MATRIX4 view = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -3, 1}}};
  vp->SetViewMatrix(view);
  vp->BeginView();
  const MATRIX4 world = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  for (auto _ : state) {
    model->Draw(world);
    // Waits for the graphics processor, so an iteration's time covers the drawing and not just the
    // queueing of commands.
    GXDrawDone();
  }
  state.counters["models/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = cells * cells * 2;
  vp->EndView();
  context->EndFrame();
  delete loader;
  delete device;
  MemMgr::Free(image);
}
BENCHMARK(BM_ModelDraw)->Arg(32)->Arg(48)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace


