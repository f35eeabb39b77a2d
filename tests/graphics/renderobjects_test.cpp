#include "graphics/runtime/renderobjects.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using VornGLInternal::AddRenderObject;
using VornGLInternal::IsRenderObject;
using VornGLInternal::RemoveRenderObject;
using VornGLInternal::RenderObjectExtent;
using Kind = VornGLInternal::RenderObjectKind;

// A state of 64 bytes with a texture of 16 registered inside it at 32 (an
// address is in the object of the nearest start below it), a gap, and a
// model of 32 at 128.
struct Objects {
  alignas(16) unsigned char memory[256] = {};
  const unsigned char* At(int offset) const { return memory + offset; }
  Objects() {
    AddRenderObject(At(0), 64, Kind::kState);
    AddRenderObject(At(32), 16, Kind::kTexture);
    AddRenderObject(At(128), 32, Kind::kModel);
  }
  ~Objects() {
    RemoveRenderObject(At(0));
    RemoveRenderObject(At(32));
    RemoveRenderObject(At(128));
  }
};

TEST(RenderObjectsTest, RangesAreCheckedAgainstTheObjectTheyStartIn) {
  Objects o;
  struct Case {
    int offset;
    size_t bytes;
    Kind kind;
    bool is;     // IsRenderObject
    int extent;  // RenderObjectExtent
  } cases[] = {
      {0, 64, Kind::kState, true, 1},     {0, 65, Kind::kState, false, -1},  // the start decides the object
      {8, 24, Kind::kState, true, 1},     {0, 8, Kind::kTexture, false, 1},   {32, 16, Kind::kTexture, true, 1},
      {40, 9, Kind::kTexture, false, -1}, {48, 4, Kind::kState, false, 0},    // past the texture: in neither
      {64, 1, Kind::kState, false, 0},    {127, 1, Kind::kModel, false, 0},   {128, 32, Kind::kModel, true, 1},
      {159, 1, Kind::kModel, true, 1},    {159, 2, Kind::kModel, false, -1},  {160, 1, Kind::kModel, false, 0},
  };
  // Twice: the second pass is answered from what the first found.
  for (int pass = 0; pass < 2; ++pass)
    for (const Case& c : cases) {
      EXPECT_EQ(IsRenderObject(o.At(c.offset), c.bytes, c.kind), c.is) << pass << " at " << c.offset;
      EXPECT_EQ(RenderObjectExtent(o.At(c.offset), c.bytes), c.extent) << pass << " at " << c.offset;
    }
}

TEST(RenderObjectsTest, AChangeOnAnotherThreadIsSeenAtTheNextCheck) {
  Objects o;
  ASSERT_TRUE(IsRenderObject(o.At(128), 32, Kind::kModel));
  ASSERT_EQ(RenderObjectExtent(o.At(96), 1), 0);
  std::thread([&] {
    RemoveRenderObject(o.At(128));
    AddRenderObject(o.At(96), 8, Kind::kLinkData);
  }).join();
  EXPECT_FALSE(IsRenderObject(o.At(128), 32, Kind::kModel));
  EXPECT_EQ(RenderObjectExtent(o.At(128), 1), 0);
  EXPECT_TRUE(IsRenderObject(o.At(96), 8, Kind::kLinkData));
  EXPECT_EQ(RenderObjectExtent(o.At(100), 8), -1);
  RemoveRenderObject(o.At(96));
  EXPECT_EQ(RenderObjectExtent(o.At(96), 1), 0);
}

}  // namespace
