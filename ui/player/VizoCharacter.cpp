/*
 * Draws and measures bare character records by kind. The kind is tested before the record is cast
 * to its type, and a null or unsuited character returns without touching the host or the
 * rectangle.
 */
#include "ui/player/VizoCharacter.h"

#include "ui/player/VizoCharacterInst.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoHostHandles.h"
#include "ui/player/VizoImage.h"

using namespace vizo_image;

void VizoCharacter::render(const Character* character, int maskOperation, int level) {
  if (character == nullptr || character->kind != kShape || gVizoFuncs.pDrawRenderingUnit == nullptr) return;
  gVizoFuncs.pDrawRenderingUnit(VizoHostHandles::Get(static_cast<const Shape*>(character)->unit), maskOperation,
                                level);
}

void VizoCharacter::GetBoundingRect(const Character* character, const VizoMatrix& matrix, VizoRect* rect) {
  if (character == nullptr) return;
  const Rect* r = nullptr;
  switch (static_cast<uint32_t>(character->kind)) {
    case kShape: r = &static_cast<const Shape*>(character)->bounds; break;
    case kStaticText: r = &static_cast<const StaticText*>(character)->bounds; break;
    default: return;
  }
  // Expand only widens, so the caller sets the rectangle up first and can gather several
  // characters in it.
  rect->Expand(matrix, r->left, r->top, r->right, r->bottom);
}
