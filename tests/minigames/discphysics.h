// A physics scene of the test disc's sources (tests/disc/physics/NAME.txt)
// made into the bytes physc would write, for tests that put it on their own
// disc folder as data/physics/NAME.phys.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/physscene/physscene.h"

namespace minigametest {

inline ::testing::AssertionResult DiscPhysicsScene(const std::string& name, std::vector<uint8_t>* bytes) {
  namespace scene = brisko::tools::physscene;
  std::ifstream in(std::string(BRISKO_SOURCE_DIR) + "/tests/disc/physics/" + name + ".txt");
  std::stringstream text;
  text << in.rdbuf();
  scene::SceneDescription desc;
  std::string error;
  if (!scene::ParseSceneText(text.str(), &desc, &error)) return ::testing::AssertionFailure() << name << ": " << error;
  *bytes = scene::WriteScene(desc);
  return ::testing::AssertionSuccess();
}

}  // namespace minigametest
