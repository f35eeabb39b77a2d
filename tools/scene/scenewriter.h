// Builds the files of a small scene from a readable text: skeletons, animation
// banks of swinging bones, models of quads drawn by a few render methods,
// shape files of flat images, copied text files, and the BIG archives or loose
// disc files that hold them.
//
// One directive a line, "#" starts a comment:
//   archive PATH | loose PATH     where the following entries go (loose: one file)
//   skeleton NAME                 then: bone PARENT TX TY TZ   (parents first)
//   anims NAME                    then: anim NAME FRAMES, and under it
//                                 swing BONE x|y|z DEGREES  (0 to DEGREES and back)
//   model NAME                    then: quad METHOD BONE RRGGBBAA X Y Z (four corners,
//                                 counter-clockwise from the bottom left); a line
//                                 group NAME before quads starts a geometry group
//                                 (groups and the model then carry their boxes), and
//                                 slot NAME: a texture slot holding the texture
//                                 the textured methods draw with; a line
//                                 variant starts a further model in the file
//                                 (the file's models by index, slots shared); a
//                                 line bend RADIUS CELL cuts the model's quads
//                                 into cells of at most CELL a side and bends
//                                 them onto a world curved with RADIUS, as the
//                                 game draws the world's static models
//   shape NAME                    then: image DIR LONGNAME GREY (8 x 8 intensity),
//                                 optionally BAND FROM TO: rows FROM to TO
//                                 (0 to 7, row 0 at texture t 0) of grey BAND
//   text NAME FILE                a file copied as it is (FILE relative to the source)
// Methods: Gouraud, BriskoTexture_HWSkin, BriskoShadow_HWSkin (bound to BONE),
// BriskoTextureShadow (receives the shadow), BriskoToonShade (lit, with the
// specular map), BriskoAnimatedTexture (its texture coordinates, 0 to 1 from
// the bottom left corner, moved by the texture-matrix palette entry given as
// BONE; it doubles its colours). BriskoTexture_HWSkin keeps positions in 16 bits with 12
// fraction bits, so its corners stay within 8 units. Skeleton inverse binds are
// the inverse of the rest pose; the shadow receiver doubles its colours.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace brisko::tools::scene {

// Output path (relative to the disc root) to file bytes; false with a message
// in *error on a mistake in the text.
bool BuildScene(const std::string& text, const std::string& sourceDir, std::map<std::string, std::vector<uint8_t>>* out,
                std::string* error);

}  // namespace brisko::tools::scene
