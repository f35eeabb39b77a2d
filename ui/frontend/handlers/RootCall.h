// The pieces every handler set shares: its verbs registered and removed as a
// table, and a call of a root-movie function whose arguments are built as text
// one by one ("%d" integers, "0" or "1" flags, texts cut to fit).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/frontend/broker.h"

namespace HandlerVerbs {

struct Verb {
  const char* name;
  int32_t index;
};

template <size_t N>
void Register(const Verb (&verbs)[N], Qip::LoadVariablesHandler5* handler) {
  for (const Verb& v : verbs) Qip::RegisterLVHandler(v.name, handler, v.index);
}
template <size_t N>
void Register(const Verb (&verbs)[N], Qip::FSCommandHandler5* handler) {
  for (const Verb& v : verbs) Qip::RegisterFSHandler(v.name, handler, v.index);
}
template <size_t N>
void UnregisterLV(const Verb (&verbs)[N]) {
  for (const Verb& v : verbs) Qip::UnregisterLVHandler(v.name);
}
template <size_t N>
void UnregisterFS(const Verb (&verbs)[N]) {
  for (const Verb& v : verbs) Qip::UnregisterFSHandler(v.name);
}

}  // namespace HandlerVerbs

class RootCall {
 public:
  static constexpr int kMaxArguments = 6;
  static constexpr int kArgumentSize = 192;

  explicit RootCall(const char* function) : mFunction(function) {}
  RootCall(const RootCall&) = delete;
  RootCall& operator=(const RootCall&) = delete;

  RootCall& Int(int value);
  RootCall& Flag(bool value) { return Int(value ? 1 : 0); }
  // Cut to the argument's size.
  RootCall& Text(const char* text);
  // printf-style; cut to the argument's size.
  RootCall& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Calls the function on "_root" with the arguments so far.
  void Send();

 private:
  char* Next();

  const char* mFunction;
  char mArguments[kMaxArguments][kArgumentSize] = {};
  int mCount = 0;
};
