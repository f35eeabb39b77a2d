#include <gtest/gtest.h>

#include <vector>

#include "player_fixture.h"
#include "ui/player/VizoObject.h"

namespace {

class ProtoChainTest : public PlayerTest {};

// Chains of objects o0 -> o1 -> ... -> o(n-1), the last linking back to
// o(loopTo) or to nothing (loopTo < 0). Every object past o0 is on o0's chain;
// o0 itself only when the chain loops back to it; an object off the chain never.
TEST_F(ProtoChainTest, EveryLinkOfAChainIsFoundAndALoopEndsTheWalk) {
  struct Case {
    int length;
    int loopTo;
  };
  const Case cases[] = {{1, -1}, {1, 0}, {2, -1}, {2, 0}, {2, 1}, {3, 0}, {5, 2}, {6, 1}, {9, 3}, {9, 8}, {12, 0}};
  for (const Case& c : cases) {
    std::vector<VizoObject*> chain;
    for (int i = 0; i < c.length; ++i) chain.push_back(VizoObject::Create());
    for (int i = 0; i + 1 < c.length; ++i) chain[i]->GetHash().Set__Proto__(chain[i + 1]);
    if (c.loopTo >= 0) chain.back()->GetHash().Set__Proto__(chain[c.loopTo]);
    VizoObject* off = VizoObject::Create();
    for (int j = 0; j < c.length; ++j) {
      const bool expected = j > 0 || c.loopTo == 0;
      EXPECT_EQ(VizoOnProtoChain(chain[0], chain[j]), expected) << c.length << " " << c.loopTo << " link " << j;
      EXPECT_EQ(chain[0]->DoesImplementObject(chain[j]), expected) << c.length << " " << c.loopTo << " link " << j;
    }
    EXPECT_FALSE(VizoOnProtoChain(chain[0], off)) << c.length << " " << c.loopTo;
    EXPECT_FALSE(VizoOnProtoChain(chain[0], nullptr)) << c.length << " " << c.loopTo;
    // The loop is broken for the collector to free.
    if (c.loopTo >= 0) chain.back()->GetHash().Unset__Proto__();
    off->AddRef();
    off->Release();
  }
}

}  // namespace
