// A localised format filled with texts: each conversion ("%s", "%ls", "%d",
// "%i") takes the next text in turn, "%%" is a percent sign, and a conversion
// past the texts is left out. The result is cut to fit and always terminated.
#pragma once

void FillWideFormat(char16_t* out, int capacity, const char16_t* format, const char16_t* const* texts, int count);
