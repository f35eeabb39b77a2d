// Test data shared by the render-method and model tests: the link names the
// engine and UI layers would register, small shape images, and a quad
// primitive for any render method.
#pragma once

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "graphics/runtime/allocator.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/lights.h"
#include "graphics/runtime/rendermethod.h"
#include "sdk/gx/gx.h"
#include "tools/assetobj/modelwriter.h"
#include "tools/shape/shapewriter.h"
#include <gtest/gtest.h>

namespace gfxtest {

using brisko::tools::ModelDesc;
using brisko::tools::ModelField;
using brisko::tools::ModelGroup;
using brisko::tools::ModelPrimitive;
using brisko::tools::ModelWriter;

// Link names the engine and UI layers register, made here in library memory.
struct EngineNames {
  VornGL::PositionalLightBlock* lights = nullptr;
  float* palette = nullptr;   // three bones, column-vector form
  // The registered name stands for this word, which holds the palette's address, and not for the
  // palette itself.
  uint32_t* palettePtr = nullptr;
  float* texMatrix = nullptr;
  uint32_t* texMatrixPtr = nullptr;

  // Call this before linking a file that uses these names. A test may change the values afterwards
  // through the members, as MethodTest does with the lights and the texture matrix.
  void Register() {
    lights = new (VornGLInternal::VornGLMalloc(sizeof(VornGL::PositionalLightBlock), "test lights"))
        VornGL::PositionalLightBlock();
    lights->SetAmbientColour(VornGL::FloatColour(0.25f, 0.25f, 0.25f, 1));
    lights->SetPosition(0, COORD3(2, 2, 2));
    lights->SetColour(0, VornGL::FloatColour(1, 0.9f, 0.7f, 1));
    lights->Enable(0, true);
    VornGL::DynamicLoader::RegisterVar("PositionalLights", lights, sizeof *lights);
    palette = static_cast<float*>(VornGLInternal::VornGLMalloc(3 * 64, "test palette"));
    // Rows are stored one after another with the translation in the fourth column. Bone 1 takes
    // (1, 1) to (1.6, 1.3); bone 2 rotates and then shifts x by -0.5, taking (1, 0) to (0.3, 0.6).
    const float bones[3][16] = {
        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {1, 0, 0, 0.6f, 0, 1, 0, 0.3f, 0, 0, 1, 0, 0, 0, 0, 1},
        {0.8f, -0.6f, 0, -0.5f, 0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    };
    std::memcpy(palette, bones, sizeof bones);
    palettePtr = static_cast<uint32_t*>(VornGLInternal::VornGLMalloc(4, "test palette pointer"));
    *palettePtr = MEMHostToWord(palette);
    VornGL::DynamicLoader::RegisterVar("AnimationBufferPtr", palettePtr, 4);
    texMatrix = static_cast<float*>(VornGLInternal::VornGLMalloc(64, "test texture matrix"));
    // Unlike the bones, this is in row-vector form with the translation in elements 12 to 14: u
    // becomes 2u + 0.25 and v becomes 2v, so (0.5, 0.5) goes to (1.25, 1).
    const float t[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0, 1};
    std::memcpy(texMatrix, t, sizeof t);
    texMatrixPtr = static_cast<uint32_t*>(VornGLInternal::VornGLMalloc(4, "test texture matrix pointer"));
    *texMatrixPtr = MEMHostToWord(texMatrix);
    VornGL::DynamicLoader::RegisterVar("testTexMatrixPtr", texMatrixPtr, 4);
  }
  // Call this once the device is gone, since its pools name these blocks. Each size must repeat
  // the one given to VornGLMalloc.
  void Free() {
    VornGLInternal::VornGLFree(lights, sizeof(VornGL::PositionalLightBlock));
    VornGLInternal::VornGLFree(palette, 3 * 64);
    VornGLInternal::VornGLFree(palettePtr, 4);
    VornGLInternal::VornGLFree(texMatrix, 64);
    VornGLInternal::VornGLFree(texMatrixPtr, 4);
  }
};

// An 8 x 8 8-bit intensity image with a diagonal pattern.
inline brisko::tools::ModelShapeImage Shape(const std::string& name, int phase) {
  brisko::tools::ShapeImage s;
  s.name = name;
  s.type = 0x11;
  s.width = 8;
  s.height = 8;
  s.pixels.resize(brisko::tools::ShapePixelBytes(0x11, 8, 8, 0));
  // Eight levels from 16 to 240 in steps of 32, repeating every eight bytes. The phase picks the
  // first level: phase 3 starts at 3 x 32 + 16 = 112.
  for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = uint8_t(((i + phase) % 8) * 32 + 16);
  return {name, brisko::tools::WriteShapeChain(s)};
}

// Row-vector form, with the translation in elements 12 and 13: u becomes sx u + tx. Matrix(1, 1,
// 0.5f, 0) takes u = 0.25 to 0.75.
inline std::vector<float> Matrix(float sx, float sy, float tx, float ty) {
  return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1};
}

// The primitive for one method: a quad, drawn hand-built where the method
// allows it, else from a display list.
struct QuadBuilder {
  // Callers fill this struct by position in braces, so the order of the members matters. The
  // method is borrowed and must outlive the builder.
  const VornGL::RenderMethod* method;
  bool listOnly;
  bool skinned;
  std::map<std::string, ModelField> fields = {};  // taken before the data below
  std::vector<uint8_t> matrices = {};             // skinned lists: each vertex's matrix, else matrix 0

  ModelField Field(const std::string& name, int index) const {
    // The caller's data wins over the defaults below, which lets a test replace single fields and
    // keep the rest.
    if (auto it = fields.find(name); it != fields.end()) return it->second;
    // An element of 12 bytes is three floats; one of 6 bytes is three 16-bit numbers.
    const bool floats = method->mFieldSizes[index] == 12;
    if (name == "Parameters") return ModelField::Words({4, 0, 0, 0});
    if (name == "MVMatrix") return ModelField::Link("VornGL::ViewPort::gpModelViewMatrix");
    if (name == "MMatrix") return ModelField::Link("VornGL::ViewPort::gpModelMatrix");
    if (name == "ViewMatrix") return ModelField::Link("VornGL::ViewPort::gpViewMatrix");
    if (name == "Coordinates") {
      // The corners run (-1, -1), (1, -1), (1, 1), (-1, 1). Build() uses one index for all
      // attributes of a vertex, so the other per-vertex fields must keep to the same order.
      if (floats) return ModelField::Floats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, 4);
      const bool vizo = std::strstr(method->mName, "Vizo") != nullptr;
      // Both values stand for 1.0: 16384 / 32768 is 0.5, doubled by the scale, and 4096 / 4096 is
      // 1.
      const int16_t one = vizo ? 16384 : 4096;  // 15 fraction bits (scaled by 2) or 12 from the program
      return ModelField::Halves({int16_t(-one), int16_t(-one), 0, one, int16_t(-one), 0, one, one, 0, int16_t(-one), one, 0}, 4);
    }
    // With 14 fraction bits 16384 is 1.0; the tilted normals, about (0.49, 0.49, 0.67), are 0.96
    // long.
    if (name == "Normals") return ModelField::Halves({0, 0, 16384, 0, 0, 16384, 8000, 8000, 11000, -8000, 8000, 11000}, 4);
    if (name == "Colours") return ModelField::Words({0xFF8080FFu, 0x80FF80FFu, 0x8080FFFFu, 0xFFFFFFFFu}, 4);
    if (name == "UVs") return ModelField::Floats({0, 0, 1, 0, 1, 1, 0, 1}, 4);
    if (name == "UVs1") return ModelField::Floats({0, 0, 2, 0, 2, 2, 0, 2}, 4);
    if (name == "Texture") return ModelField::Tar("tex0");
    if (name == "Texture1") return ModelField::Tar("tex1");
    if (name == "Texture2") return ModelField::Tar("tex2");
    if (name == "Texture3") return ModelField::Tar("tex3");
    if (name == "SpecularMap") return ModelField::TarPointer("ramp");
    if (name == "textureMatrixPalette") return ModelField::Link("testTexMatrixPtr");
    if (name == "TextureMatrix1") return ModelField::Floats(Matrix(1, 1, 0.1f, 0), 1);
    if (name == "TextureMatrix2") return ModelField::Floats(Matrix(2, 1, 0, 0.3f), 1);
    if (name == "LightBlock") return ModelField::Link("PositionalLights");
    if (name == "AlphaScaleValue") return ModelField::Words({255});
    if (name == "IsBackFaceCulled" || name == "CullEnabled") return ModelField::Words({0});
    if (name == "ShadowProjection") return ModelField::Floats({0, 0, 512, 448}, 1);
    if (name == "ShadowView") return ModelField::Floats(Matrix(1, 1, 0, 0), 1);
    if (name == "ShadowColour") return ModelField::Words({0x10204080u});
    if (name == "PalletMatrixPtr") return ModelField::Link("AnimationBufferPtr");
    // The low byte of a weight word carries the bone number. The mask clears it, leaving
    // 0x3F800000, a weight of 1.0 on bone 0.
    if (name == "Weights") return ModelField::Words({0x3F800001u & 0xFFFFFF00u, 0, 0, 0}, 1);
    if (name == "ScaleMatrix") return ModelField::Floats(Matrix(2, 2, 0, 0), 1);
    if (name == "State") return ModelField::State("48=0x80");
    if (name == "ColourModulator") return ModelField::Floats({1, 0.75f, 0.5f, 1}, 1);
    if (name == "ColourTranslate") return ModelField::Floats({0.1f, 0.2f, 0, 0}, 1);
    if (name == "MatDiffuseColour") return ModelField::Words({0xE0C0A0FFu});
    if (name == "GeomName_TextureMatrix") return ModelField::Floats({0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1}, 1);
    // The failure does not stop the test, so a run reports each field that lacks data. A method
    // with a new field name needs a line above.
    ADD_FAILURE() << "no test data for field " << name;
    return ModelField::Null();
  }

  ModelPrimitive Build() const {
    ModelPrimitive p;
    p.method = method->mName;
    // The position in the list identifies a field, so they are pushed in the method's own order.
    for (int i = 0; i < method->FieldCount(); ++i) p.fields.push_back(Field(method->mFieldNames[i], i));
    // Without this block the primitive has neither program nor display list and depends on the
    // method's default program.
    if (listOnly) {
      // Attributes by the method's mask: matrix indexes direct, the rest 16-bit indexed.
      // The method's vertex attribute mask, from its fields.
      auto has = [&](const char* f) { return method->FieldIndex(f) >= 0; };
      unsigned mask = 0;
      // Bit 0 is the position matrix index. Bit 2, the matrix index of texture coordinate 1, is
      // added only when there are normals for the sphere map.
      if (has("Weights")) mask |= 1u | (has("Normals") ? 4u : 0u);
      if (has("Coordinates")) mask |= 1u << 9;
      if (has("Normals")) mask |= 1u << 10;
      if (has("Colours")) mask |= 1u << 12;
      if (has("UVs")) mask |= 1u << 14;
      if (has("UVs1")) mask |= 1u << 15;
      int indexes = 0;
      std::vector<uint8_t> program;
      if (mask & 1) program.insert(program.end(), {10, GX_VA_PNMTXIDX});
      if (mask & 4) program.insert(program.end(), {10, GX_VA_TEX1MTXIDX});
      for (int bit = 9; bit <= 21; ++bit)
        if (mask & (1u << bit)) {
          // Bit 11 has no attribute and is never set above, so from bit 12 on the attribute number
          // is the bit less one: 12 gives colour 0 (11) and 14 gives texture coordinate 0 (13).
          const unsigned attr = bit == 9 ? 9u : bit == 10 ? 10u : bit == 12 ? 11u : bit == 13 ? 12u : 13u + (bit - 14);
          program.insert(program.end(), {9, uint8_t(attr)});
          ++indexes;
        }
      // 16-bit positions need their 12 fraction bits set by the program, or 4096 would not read as
      // 1.0. The method must have a Coordinates field, as its index is used unchecked.
      if (method->mFieldSizes[method->FieldIndex("Coordinates")] == 6) program.insert(program.end(), {11, 12});
      // Raises change flags 0 and 1.
      program.insert(program.end(), {4, 0, 4, 1});
      // The opcode with vertex format 0, then a 16-bit count of 4. The finished list is padded
      // with zeros to a multiple of 32 bytes, as display lists require: two matrix bytes and three
      // indexes a vertex give 3 + 4 x 8 = 35, padded to 64.
      std::vector<uint8_t> list = {uint8_t(GX_QUADS), 0, 4};
      for (int v = 0; v < 4; ++v) {
        // Position matrix i lies at row 3i, its sphere-map matrix is texture matrix i.
        const uint8_t m = matrices.empty() ? 0 : matrices[size_t(v)];
        // The bytes must follow the attribute order of the hardware, matrix indexes first. For a
        // vertex on bone 1, m is 3, so the texture matrix byte is GX_TEXMTX0 + 3, which is
        // GX_TEXMTX1.
        if (mask & 1) list.push_back(m);
        if (mask & 4) list.push_back(uint8_t(GX_TEXMTX0 + m));
        for (int k = 0; k < indexes; ++k) list.insert(list.end(), {0, uint8_t(v)});
      }
      while (list.size() % 32) list.push_back(0);
      p.hasProgram = true;
      p.program = program;
      p.displayList = list;
    }
    return p;
  }
};

// A method draws only from display lists when its default program reserves
// scratch buffers or it lights (the table's "list-only" methods).
inline bool ListOnly(const std::string& name) {
  // The choice goes by name alone. A new method that needs a list but lacks the suffix must be
  // added here, or Build() gives it none.
  return name.find("_HWSkin") != std::string::npos || name == "BriskoToonShade";
}

}  // namespace gfxtest
