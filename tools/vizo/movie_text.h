// The readable text form of a UI movie, assembled into a VizoMovieSource and
// written back out from one. One statement a line; '#' starts a comment;
// indentation is only for the reader. Texts are in double quotes (\" \\ \n).
//
//   movie [version D] [size W H] [ms N]        the root; D is the digit after ':'
//   character ID KIND [fields]                 KIND: shape text font button sprite
//                                              sound image morph statictext
//     shape:      bounds L T R B
//     text:       bounds L T R B font ID align N colour N height F field N
//                 multiline N wordwrap N [text "..."] [variable "..."]
//                 a dynamic text field: the font character (-1 none), the
//                 alignment (0 left, 1 right, 2 centre, 3 justify), ARGB colour
//                 and font height; multiline and wordwrap are on when their low
//                 24 bits are not 0 ("further" is read as wordwrap); the initial
//                 text and the variable the field shows ("$NAME": NAME itself)
//     font:       [name "..."] glyphs ID...
//     morph:      start ID end ID
//     statictext: bounds L T R B [matrix A B C D TX TY]
//     button:     bounds L T R B
//   frame                                      a new frame of the last sprite (or
//                                              of the root before any character)
//     action code HEX...                       frame action
//     action asm "INSTR; INSTR; ..."           frame action in the assembler's
//                                              form (actions.h), ';' between lines
//     label "..."
//     place depth N [char ID] [flags N] [name "..."] [matrix A B C D TX TY]
//           [cx MULT ADD] [ratio F] [clipdepth N] [clipactions]
//       clip cond A B code HEX... | asm "..."   a clip action of the last place
//     remove DEPTH | background COLOUR | sound ID
//     init SPRITE code HEX... | asm "..."
//   vertex X Y | triangle I J K                 button hit test
//   record states N char ID [matrix ...] [cx 8 floats]   button record
//   buttonaction cond N code HEX... | asm "..."
//   sounds ID ID ID ID                          button sounds
//   textrecord font ID at X Y height F [cx 8 floats] glyphs INDEX:ADVANCE...
//   import "movie" "name" ID
//   export "name" ID
//   constant string "..." | integer N | float F | boolean N | register N
//            | lookup N | undefined                 entries in index order
#pragma once

#include <string>

#include "tools/vizo/movie.h"

namespace brisko::tools {

// False with "line N: reason" in *error for text that is not in the form.
bool VizoParseText(const std::string& text, VizoMovieSource* movie, std::string* error);
// The text form; parsing it gives the same movie.
std::string VizoFormatText(const VizoMovieSource& movie);

}  // namespace brisko::tools
