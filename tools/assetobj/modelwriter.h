// Writes models into asset object files: the 224-byte model record with its
// variables, geometry groups, primitives of any render method (fields,
// programs, display lists in the console's command encoding), texture slots
// by shape name, patch list and child models, all laid out in one data
// section with the relocations the linker applies.
//
// Fields hold either bytes in the file (big-endian, as the console reads
// them), a link name the program registers, or a "RUNTIME_ALLOC::" object
// (render states, texture objects) the linker creates from a property string.
// The words of the record that the file layout leaves unused are written as
// zeros (the graphics library keeps its own notes there once linked).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetobj/assetobj.h"

namespace brisko::tools {

struct ModelField {
  enum Kind { kNull, kBytes, kLink, kRuntime };
  Kind kind = kNull;
  uint32_t count = 1;
  std::vector<uint8_t> bytes;  // kBytes
  std::string symbol;          // kLink: the name; kRuntime: the property string
  uint32_t addend = 0;         // kLink: bytes past the name's address
  std::string type;            // kRuntime: "VornGL::GeoPrimState" or "VornGL::TAR"
  bool shared = false;         // kRuntime: one object per property string in the file

  static ModelField Null() { return ModelField{}; }
  static ModelField Bytes(std::vector<uint8_t> b, uint32_t count = 1);
  static ModelField Floats(const std::vector<float>& v, uint32_t count);
  static ModelField Words(const std::vector<uint32_t>& v, uint32_t count = 1);
  static ModelField Halves(const std::vector<int16_t>& v, uint32_t count);
  // Reads `count` entries from `addend` bytes past the name's address.
  static ModelField Link(const std::string& name, uint32_t count = 1, uint32_t addend = 0);
  static ModelField State(const std::string& properties);
  // A texture object on "shape_<name>" (property 1) with further properties.
  static ModelField Tar(const std::string& shapeName, const std::string& more = "");
  // A field whose one word holds the address of a texture object.
  static ModelField TarPointer(const std::string& shapeName, const std::string& more = "");
  bool pointerToRuntime = false;  // kRuntime: the field's data is a word holding the object's address
  // kBytes: fields of one file with the same non-empty key share one copy of
  // the data (a model variable that names a primitive's field).
  std::string shareKey;
};

struct ModelPrimitive {
  std::string method;
  std::vector<ModelField> fields;  // in the method's field order
  bool hasProgram = false;
  // The program's instructions, without the final opcode 0; when a display
  // list is given, opcode 7 naming it is added before the end.
  std::vector<uint8_t> program;
  std::vector<uint8_t> displayList;
};

struct ModelGroup {
  std::string name;
  bool visible = true;
  float min[3] = {0, 0, 0};
  float max[3] = {0, 0, 0};
  std::vector<ModelPrimitive> primitives;
};

struct ModelSlot {
  std::string name;  // the texture slot's name (what SetTexture and shape files match)
  // Texture objects by the property string they were made with: the same
  // string in a primitive's Tar field names the same object.
  std::vector<std::string> tars;
};

struct ModelVariable {
  std::string name;
  uint16_t flags = 1;
  ModelField value;
};

struct ModelPatch {
  int model;        // index of the model whose record is patched
  uint32_t offset;  // byte offset in that record
  uint32_t value;
};

struct ModelDesc {
  std::string name;  // the symbol's name (type "Model"); empty: no symbol
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float scale[4] = {1, 1, 1, 1};
  float offset[4] = {0, 0, 0, 0};
  float boxMin[4] = {0, 0, 0, 0};
  float boxMax[4] = {0, 0, 0, 0};
  float sphere[3] = {0, 0, 0};
  float radius = 1e6f;
  uint32_t variation = 0;
  uint32_t drawSwitch = 1;
  std::vector<ModelVariable> variables;  // written sorted by name
  std::vector<ModelGroup> groups;
  std::vector<ModelSlot> slots;
  std::vector<ModelPatch> patches;
  std::vector<int> children[3];  // parent's matrix, own matrix, parent's times own
  bool noPrimitiveList = false;
};

struct ModelShapeImage {
  std::string name;  // the symbol is "shape_<name>", type "SHAPE"
  std::vector<uint8_t> chain;  // an image chain as WriteShapeChain makes it
};

class ModelWriter {
 public:
  int AddModel(const ModelDesc& model);
  ModelDesc& Model(int index) { return models_.at(static_cast<size_t>(index)); }
  void AddShape(const ModelShapeImage& shape) { shapes_.push_back(shape); }
  std::vector<uint8_t> Emit() const;

  // Byte offsets of the model records in the data section, once emitted.
  static constexpr uint32_t kRecordSize = 224;

 private:
  std::vector<ModelDesc> models_;
  std::vector<ModelShapeImage> shapes_;
};

// Display lists in the console's command encoding: one draw command whose
// vertices are indexed by their own number, indexesPerVertex 16-bit indexes
// each, padded with no-ops to 32 bytes.
std::vector<uint8_t> IndexedDrawList(uint8_t primitive, uint8_t vertexFormat, uint16_t count, int indexesPerVertex);
// Program bytes declaring attributes as 16-bit indexed (opcode 9).
std::vector<uint8_t> IndexedAttributes(const std::vector<uint8_t>& attributes);

}  // namespace brisko::tools
