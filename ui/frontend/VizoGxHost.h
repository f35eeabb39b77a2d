// A small host that draws the player through the graphics library: each shape
// character is a graphics model made for a UI render method (a unit square
// drawn with the link names "ColourModulator" and "ColourTranslate"), placed by
// the player's matrix over the shape's bounds; dynamic text is drawn with the
// bitmap fonts of the system layer through the graphics library's font driver
// (installed by the caller). Everything is drawn in the library's screen-space
// view of the current viewport, the view the font driver draws in, so shapes
// and text share one depth range.
//
// Masks use the depth buffer: while masks are in force the whole viewport is
// covered, colour writes off, at a depth nearer than the content, and every
// mask is drawn again at the content's depth; content (drawn less-or-equal)
// then shows only inside the masks. Removing the last mask clears the depth.
// The front end's platform side replaces this host.
#pragma once

#include <cstdint>

namespace VornGL {
class Model;
}  // namespace VornGL
struct FONT;
struct VizoRect;

namespace VizoGxHost {

constexpr int kMaxUnits = 64;
constexpr int kMaxFonts = 8;
constexpr int kMaxMasks = 32;
// Screen-space depths (view z; the view looks down -z).
constexpr float kContentZ = -2.0f;
constexpr float kMaskCoverZ = -1.0f;
constexpr uint32_t kMaskColour = 0xFFFF00FFu;

// Registers the colour link names (before the models are linked) and fills the
// drawing slots 18 to 20 and 28 to 32 of the host table. False when memory ran
// out.
bool Install();
void Uninstall();
// The model that draws shape character id, stretched over bounds.
void AddUnit(int characterId, VornGL::Model* model, const VizoRect& bounds);
// The font drawn for a movie font name (case-sensitive); the first font added
// also serves names that match none. The font must outlive the strings drawn
// with it.
void AddFont(const char* name, FONT* font);
// Draws made since Install (shapes and strings, not mask draws).
int DrawCount();
// Masks in force.
int MaskCount();

// The colour rule of this platform under the current colour transform: each
// channel c of an ARGB colour becomes c x multiply / 255 + add, truncated and
// clamped to 0..255; the result is RGBA (red in the top byte), as the font
// driver wants it.
uint32_t TransformColour(uint32_t argb);

}  // namespace VizoGxHost
