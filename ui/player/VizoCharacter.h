// What a character record of a movie image does by itself, apart from any
// placed instance: a shape draws its rendering unit, and shapes and static
// texts have bounds of their own.
#pragma once

#include "ui/player/VizoMath.h"

namespace vizo_image {
struct Character;
}
struct VizoRect;

namespace VizoCharacter {

// A shape draws its rendering unit through the host's draw-unit slot with the
// mask operation and the mask level; every other character draws nothing.
void render(const vizo_image::Character* character, int maskOperation, int level);
// Shapes and static texts widen the rectangle by their bounds under the
// matrix; other characters add nothing.
void GetBoundingRect(const vizo_image::Character* character, const VizoMatrix& matrix, VizoRect* rect);

}  // namespace VizoCharacter
