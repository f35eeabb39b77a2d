// The readable form of the gesture data file, and the file written from it.
//
//   # a comment
//   machine DEFAULT_MACHINE
//     on SwingLeft TB_ServeToss        # sequence name, callback name
//   sequence SwingLeft
//     peak device=remote dir=-1,0,0 min=250 max=2000 angle=50
//     dual repeat1=0 repeat2=0         # followed by its two children:
//     child atrest device=remote
//     child none
//
// Transitions: peak, threshold, atrest, orientation, resetdelay, dual,
// criteria, restinpast; keys not given keep the kind's defaults. Keys:
// device (none, remote, nunchuk or a number), dir and axis (x,y,z), min, max,
// angle, gravity, project, remove, onexit, inside, threshold, inner, outer,
// expected, pass, fail, default, delay, repeat1, repeat2, frames, minrun,
// maxrun, first, end. Flags take 0 or 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GestureTool {

// Adds the definitions of the text to the recogniser's managers (which must be
// started); false with a message naming the line.
bool ParseGestureText(const std::string& text, std::string* error);
// The managers' definitions as a gesture data file.
bool WriteGestureFile(std::vector<uint8_t>& out, uint32_t validityWord = 0x5a454d42u);
// The managers' definitions as text that parses back to the same file.
std::string DumpGestureText();

bool ReadFile(const std::string& path, std::string& out);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace GestureTool
