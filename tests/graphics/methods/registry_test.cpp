#include <gtest/gtest.h>

#include <vector>

#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/rendermethod.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using VornGLInternal::IsRegisteredRenderMethod;

class RenderMethodRegistry : public gfxtest::GraphicsMemoryTest {};

// Every registered copy is known however often it is asked, and none once the
// copies are gone; the built-in records and null never are.
TEST_F(RenderMethodRegistry, OnlyTheLiveCopiesAreRegistered) {
  ASSERT_TRUE(VornGLInternal::RegisterRenderMethodLinkNames());
  std::vector<const VornGL::RenderMethod*> copies, originals;
  for (const VornGL::RenderMethod* m = VornGLInternal::gpRenderMethodList; m != nullptr; m = m->mpNext) {
    originals.push_back(m);
    copies.push_back(VornGLInternal::RegisteredRenderMethod(m->mName));
    ASSERT_NE(copies.back(), nullptr) << m->mName;
  }
  ASSERT_GT(copies.size(), 4u);
  EXPECT_FALSE(IsRegisteredRenderMethod(nullptr));
  for (int pass = 0; pass < 3; ++pass)
    for (size_t i = 0; i < copies.size(); ++i) {
      EXPECT_TRUE(IsRegisteredRenderMethod(copies[i])) << copies[i]->mName;
      EXPECT_TRUE(IsRegisteredRenderMethod(copies[0])) << "asked again at once";
      EXPECT_FALSE(IsRegisteredRenderMethod(originals[i])) << originals[i]->mName;
    }
  EXPECT_FALSE(IsRegisteredRenderMethod(nullptr));
  VornGLInternal::UnregisterRenderMethodLinkNames();
  VornGL::DynamicLoader::gSymbolPool.FreeMemory();  // as a device's shutdown leaves it
  for (const VornGL::RenderMethod* c : copies) EXPECT_FALSE(IsRegisteredRenderMethod(c)) << "after the copies went";
}

}  // namespace
