// The render traversal: the stage's levels and every display list below them
// drawn in depth order through the render items, with clipping layers (an
// instance placed with a clip depth masks the siblings up to that depth) and
// script masks (setMask) drawn into the host's mask and taken out again.
#pragma once

#include <cstdint>

class VizoCIH;
class VizoRenderingContext;

// Walks node and its following siblings. With topLevel, a node at a depth
// outside levelMask (bit d for depth d; depth 32 and above never) is skipped.
void VizoDecoupleTreeTraversal(VizoCIH* node, int tick, VizoRenderingContext& context, int operation, int level,
                               uint32_t levelMask, bool topLevel);
// Draws the stage's levels under the level mask with operation 0, mask level 0.
void VizoRenderStage(VizoRenderingContext& context, uint32_t levelMask);

// Nesting that would need more than the context's stacks is not drawn; the
// first time it happens a line goes to the print channel. Reset per render.
int VizoRenderTreeSkippedNodes();
