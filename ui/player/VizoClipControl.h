// Script depths, clip copies and the attachment of a loaded movie to its target.
#pragma once

class VizoCIH;
class VizoValue;
struct VizoFile;

// Scripts see internal depths minus this.
constexpr int kVizoScriptDepthBase = 0x4000;

// False for a script depth that does not fit the 16-bit internal depth.
bool VizoScriptDepth(int scriptDepth, int* internal);
// A copy of the source under its parent at the script depth (replacing what is
// there), with its transform, colour and clip actions; null when refused.
VizoCIH* VizoDuplicateClip(VizoCIH* source, const char* name, int scriptDepth);
// The target shows the file's movie, ready for its first tick.
void VizoAttachMovie(VizoFile* file, VizoValue* target, void* context);
// The linker's attach: an emptied target takes the movie, is ticked once (its
// first frame is built and its actions queued) and stays dirty.
void VizoLinkMovieInto(VizoFile* file, VizoValue* target, void* context);
// The linker's unload (context: the linker): the target is emptied, or left a
// zombie that a fresh empty clip replaces; either keeps the target's depth.
void VizoUnloadMovie(VizoValue* target, void* context);
