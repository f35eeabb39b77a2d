// The world's positional light block, which the lit render methods read as
// "PositionalLights", and the specular maps of the toon and character-face
// methods ("SpecularMap", "CharFaceSpecularMap"), loaded from the world's
// miscellaneous texture file. The kids' render entities switch both maps to a
// purple or a red variant while they draw.
#pragma once

#include <cstdint>

#include "graphics/runtime/colour.h"
#include "graphics/runtime/lights.h"
#include "sdk/mem/ptr32.h"

struct SHAPE;
namespace VornGL {
class TAR;
}

namespace Ren {

enum SpecMapColour : int { SPECMAP_NORMAL = 0, SPECMAP_PURPLE = 1, SPECMAP_RED = 2 };

extern const VornGL::FloatColour worldLightManagerAmbientColour;

// The image of a shape file by its directory name, else the first whose long
// name equals the name exactly; null when none matches.
SHAPE* GetShape(char* file, const char* name);

class WorldLightManager {
 public:
  static constexpr const char* kTextureFile = "data/world/world-misc.gsh";
  static constexpr int kNumDrivenLights = 4;
  enum Map : int { MAP_SPEC = 0, MAP_CHARFACE = 1, MAP_PURPLE = 2, MAP_RED = 3, NUM_MAPS = 4 };

  // From the default pool; null when there is no room. One at a time.
  static WorldLightManager* Create();
  static void Destroy();
  static WorldLightManager* Get() { return sInstance; }

  WorldLightManager();
  ~WorldLightManager();
  WorldLightManager(const WorldLightManager&) = delete;
  WorldLightManager& operator=(const WorldLightManager&) = delete;

  // Any other value keeps the maps in use.
  void SetSpecmapColour(SpecMapColour colour);
  // White ambient light and none of the four driven lights.
  void Update();

  VornGL::PositionalLightBlock& GetLightBlock() { return mLightBlock; }
  VornGL::TAR* GetMap(Map m) const { return mMaps[m]; }
  VornGL::TAR* GetSpecularMap() const { return mCurrentSpecularMap.get(); }
  VornGL::TAR* GetCharFaceSpecularMap() const { return mCurrentCharFaceSpecularMap.get(); }

 private:
  VornGL::PositionalLightBlock mLightBlock;
  void* mTextureFile;
  int32_t mTextureIndex;
  VornGL::TAR* mMaps[NUM_MAPS];
  // Linked by asset files as words holding the texture's address.
  ptr32<VornGL::TAR> mCurrentSpecularMap;
  ptr32<VornGL::TAR> mCurrentCharFaceSpecularMap;

  static WorldLightManager* sInstance;
};

}  // namespace Ren
