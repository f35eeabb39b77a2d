// A small host that draws the player through the graphics library: each shape
// character is a graphics model made for a UI render method (a unit square
// drawn with the link names "ColourModulator" and "ColourTranslate"), placed by
// the player's matrix over the shape's bounds in a screen-space viewport. Masks
// are not drawn (operations other than 0 draw nothing). The front end's platform
// side replaces it.
#pragma once

#include <cstdint>

namespace VornGL {
class Model;
}  // namespace VornGL
struct VizoRect;

namespace VizoGxHost {

constexpr int kMaxUnits = 64;

// Registers the colour link names (before the models are linked) and fills the
// drawing slots 28 to 32 of the host table. False when memory ran out.
bool Install();
void Uninstall();
// The model that draws shape character id, stretched over bounds.
void AddUnit(int characterId, VornGL::Model* model, const VizoRect& bounds);
// Draws made since Install.
int DrawCount();

}  // namespace VizoGxHost
