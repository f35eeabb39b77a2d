// Dynamic text for the UI player drawn with the bitmap fonts of the system
// layer through the graphics library's font driver (installed by the caller),
// at the platform side's vertex matrix and colour transform, in the library's
// screen-space view of the current viewport. It fills the text slots 18 to 20
// over the platform side's plain text path.
#pragma once

struct FONT;

namespace VizoGxHost {

constexpr int kMaxFonts = 8;
// Text depth in the screen-space view (the view looks down -z).
constexpr float kTextZ = -5.0f;

void InstallText();
// Forgets the fonts.
void ResetText();
// The font drawn for a movie font name (case-sensitive); the first font added
// also serves names that match none. The font must outlive the strings drawn
// with it.
void AddFont(const char* name, FONT* font);

}  // namespace VizoGxHost
