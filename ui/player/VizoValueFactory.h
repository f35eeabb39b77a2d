// The host's way to make script values for function calls and data replies.
#pragma once

class VizoValue;
class VizoArray;

class VizoValueFactory {
 public:
  // Each as a new value with no reference beyond the deferred-release list; null
  // when the pools are exhausted.
  static VizoValue* CreateString(const char* text);
  static VizoValue* CreateInteger(int value);
  // The values in order, each holding one reference of the array's.
  static VizoArray* CreateArray(int count, VizoValue* const* values);
};
