// The world's broad phase against the library's own on the same objects: a
// ray or sweep asked for on behalf of a layer offers exactly the objects the
// library's walk offers whose layer collides with it, in the same order.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/physics/collisionfilter.h"
#include "engine/physics/kitbroadphase.h"
#include "physics_fixture.h"

namespace {

// Writes down the objects a walk offers, by their number.
struct Offered : btBroadphaseRayCallback {
  Offered(const btVector3& from, const btVector3& to) {
    const btVector3 d = to - from;
    const btVector3 dir = d.normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
    }
    m_lambda_max = dir.dot(d);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    seen.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex2());
    return true;
  }
  std::vector<int> seen;
};

class KitBroadphaseTest : public phystest::PhysicsTest {};

TEST_F(KitBroadphaseTest, ALayersWalkOffersTheLibrarysObjectsItCollidesWithInTheirOrder) {
  CollisionFilter filter;
  filter.CreateCollisionFilter();
  btDefaultCollisionConstructionInfo small;
  small.m_defaultMaxPersistentManifoldPoolSize = 16;
  small.m_defaultMaxCollisionAlgorithmPoolSize = 16;
  btDefaultCollisionConfiguration config(small);
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase library;
  PhysicsKit::KitBroadphase kit;

  // Darts, kids' spheres, characters, level pieces and shields, clustered as
  // in a shootout, made and moved alike in both, with steps between so that
  // objects left still settle into the library's second tree.
  const uint32_t layers[] = {1, 2, 3, 4, 5, 19, 20};
  constexpr int kObjects = 300;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-4.0f, 4.0f), size(0.02f, 0.6f);
  std::vector<btCollisionObject> objects(kObjects);
  std::vector<btBroadphaseProxy*> inLibrary(kObjects), inKit(kObjects);
  auto box = [&](btVector3* lo, btVector3* hi) {
    const btVector3 c(place(random), place(random) * 0.3f, place(random));
    const btVector3 h(size(random), size(random), size(random));
    *lo = c - h;
    *hi = c + h;
  };
  for (int i = 0; i < kObjects; ++i) {
    objects[i].setUserIndex(int(layers[random() % 7]));
    objects[i].setUserIndex2(i);
    btVector3 lo, hi;
    box(&lo, &hi);
    inLibrary[i] = library.createProxy(lo, hi, SPHERE_SHAPE_PROXYTYPE, &objects[i], 1, -1, &dispatcher);
    inKit[i] = kit.createProxy(lo, hi, SPHERE_SHAPE_PROXYTYPE, &objects[i], 1, -1, &dispatcher);
  }
  int checked = 0, skipped = 0;
  for (int step = 0; step < 6; ++step) {
    for (int k = 0; k < kObjects / 3; ++k) {
      const int i = int(random() % kObjects);
      btVector3 lo, hi;
      box(&lo, &hi);
      library.setAabb(inLibrary[i], lo, hi, &dispatcher);
      kit.setAabb(inKit[i], lo, hi, &dispatcher);
    }
    library.calculateOverlappingPairs(&dispatcher);
    kit.calculateOverlappingPairs(&dispatcher);
    // Boxes set again where they are leave the trees (and the copies) alone.
    for (int i = 0; i < kObjects; i += 7) {
      library.setAabb(inLibrary[i], inLibrary[i]->m_aabbMin, inLibrary[i]->m_aabbMax, &dispatcher);
      kit.setAabb(inKit[i], inKit[i]->m_aabbMin, inKit[i]->m_aabbMax, &dispatcher);
    }
    for (int r = 0; r < 40; ++r) {
      // An object moved between two tests leaves the copies behind.
      if (r % 5 == 4) {
        const int i = int(random() % kObjects);
        btVector3 lo, hi;
        box(&lo, &hi);
        library.setAabb(inLibrary[i], lo, hi, &dispatcher);
        kit.setAabb(inKit[i], lo, hi, &dispatcher);
      }
      const btVector3 from(place(random), place(random), place(random));
      // Long rays and short sweeps, some straight along an axis.
      btVector3 to = from + btVector3(place(random), place(random), place(random)) * (r % 2 == 0 ? 2.0f : 0.1f);
      if (r % 5 == 0) to = btVector3(from.x(), from.y() - 3.0f, from.z());
      const float grow = r % 3 == 0 ? 0.0f : 0.12f;
      const btVector3 aabbMin(-grow, -grow, -grow), aabbMax(grow, grow, grow);
      const uint32_t asker = layers[random() % 7];
      Offered all(from, to), some(from, to);
      library.rayTest(from, to, all, aabbMin, aabbMax);
      // A single test may get the whole walk (no current copy): what its
      // asker keeps after refusing the other layers is the same.
      const bool batch = r % 4 != 3;
      kit.SetQueryLayers(filter.LayersEnabledTo(asker), batch);
      kit.rayTest(from, to, some, aabbMin, aabbMax);
      kit.ClearQueryLayers();
      auto kept = [&](const std::vector<int>& seen) {
        std::vector<int> k;
        for (int i : seen)
          if (filter.IsCollisionEnabled(uint32_t(objects[i].getUserIndex()), asker)) k.push_back(i);
        return k;
      };
      const std::vector<int> expected = kept(all.seen);
      ASSERT_EQ(batch ? some.seen : kept(some.seen), expected)
          << "step " << step << ", ray " << r << ", layer " << asker;
      skipped += int(all.seen.size() - expected.size());
      checked += int(expected.size());
      // Without a layer the walk is the library's whole one.
      Offered plain(from, to);
      kit.rayTest(from, to, plain, aabbMin, aabbMax);
      ASSERT_EQ(plain.seen, all.seen);
    }
  }
  // The rays met objects of both kinds.
  EXPECT_GT(checked, 100);
  EXPECT_GT(skipped, 100);
  for (int i = 0; i < kObjects; ++i) {
    library.destroyProxy(inLibrary[i], &dispatcher);
    kit.destroyProxy(inKit[i], &dispatcher);
  }
}

}  // namespace
