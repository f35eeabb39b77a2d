// String tables (".loc"): 16-bit strings for one or more languages, used in place.
//
// Every field of the file is little-endian and read byte by byte. LOCALE_create
// prepares a loaded file once and holds every offset, the current language and
// every string's terminator against the loaded size; LOCALE_getstr checks again
// on each lookup, so a damaged file gives null rather than a read outside it.
#pragma once

#include <cstdint>

// Returns data, or null (with a line on the print channel) when the file does not
// hold together within size. With convert set, the strings are put into native
// order in place (on this little-endian host they already are).
void* LOCALE_create(void* data, uint32_t size, int convert);
// The string of id in the file's current language (through the identifier map
// when the file has one), or null.
const char16_t* LOCALE_getstr(const void* data, uint32_t size, unsigned id);
// Units before the terminating zero.
int USTR_length(const char16_t* s);
