// URL-encoded variable texts, as a host's reply to a variable request comes:
// name=value pairs joined by "&", "+" for a space and %XX for any byte.
#pragma once

#include <cstddef>

class VizoValue;
class VornStringC;

// Longest reply text read; the rest is ignored.
constexpr size_t kVizoMaxVariableText = 0xFFFF;

// Decodes one name or value by the rules of the script's unescape.
void VizoUrlDecode(const char* text, size_t length, VornStringC& out);
// Stores every pair of the text on the object's member table as a new string
// value (a pair without "=" gets the empty value; empty names and the prototype
// links are skipped). Returns the number of pairs stored.
int VizoLoadUrlVariables(VizoValue* object, const char* text, size_t length);
