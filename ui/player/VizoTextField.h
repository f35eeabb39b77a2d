// Dynamic text fields as scripts see them: the text members of a field's handle,
// its layout through the host, and the three text-format methods.
#pragma once

class VizoCIH;
class VizoValue;

// The movie-clip methods of the text formats (argument convention of the clip methods).
VizoValue* VizoMethod_getNewTextFormat(VizoValue* self, int argumentCount);
VizoValue* VizoMethod_getTextFormat(VizoValue* self, int argumentCount);
VizoValue* VizoMethod_setTextFormat(VizoValue* self, int argumentCount);
// Releases every field's laid-out text on every level (after a language change);
// each is laid out again when next drawn or measured.
void VizoDeallocateAllStrings();
// What a field draws this frame: its bound variable read again, its text laid
// out when out of date; the host's handle, or null with nothing to draw.
void* VizoFieldRenderedString(VizoCIH* field);
