// Script depths, clip copies and the attachment of a loaded movie to its target.
#pragma once

class VizoCIH;
class VizoValue;
class VornStringC;
struct VizoFile;

// Scripts see internal depths minus this.
constexpr int kVizoScriptDepthBase = 0x4000;

// False for a script depth that does not fit the 16-bit internal depth.
bool VizoScriptDepth(int scriptDepth, int* internal);
// duplicateMovieClip: the clip that source names (from target and the with
// object) gets a copy under its parent at the internal depth, replacing what is
// there: the same character, placement, colour and clip actions, the init
// object's members, and a timeline of its own whose first frame runs at once.
// The copy, or undefined (no such clip, a clip without parent, a refused
// placement).
VizoValue* _doCloneSprite(VizoValue* target, VizoValue* with, VizoValue* source, const VornStringC& newName, int depth,
                          VizoValue* initObject);
// The target shows the file's movie, ready for its first tick.
void VizoAttachMovie(VizoFile* file, VizoValue* target, void* context);
// The linker's attach: an emptied target takes the movie, is ticked once (its
// first frame is built and its actions queued) and stays dirty.
void VizoLinkMovieInto(VizoFile* file, VizoValue* target, void* context);
// The linker's unload (context: the linker): the target is emptied, or left a
// zombie that a fresh empty clip replaces; either keeps the target's depth.
void VizoUnloadMovie(VizoValue* target, void* context);
