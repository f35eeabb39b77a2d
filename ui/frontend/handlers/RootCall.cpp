/*
 * Builds a root-movie call by printing its arguments into fixed text buffers, then passes them on
 * in the order they were added.
 */
#include "ui/frontend/handlers/RootCall.h"

#include <cstdarg>
#include <cstdio>

#include "ui/player/VizoPlayer.h"

char* RootCall::Next() {
  // A seventh argument overwrites the sixth: no function takes that many.
  if (mCount < kMaxArguments) ++mCount;
  return mArguments[mCount - 1];
}

RootCall& RootCall::Int(int value) {
  std::snprintf(Next(), kArgumentSize, "%d", value);
  return *this;
}

RootCall& RootCall::Text(const char* text) {
  std::snprintf(Next(), kArgumentSize, "%s", text != nullptr ? text : "");
  return *this;
}

RootCall& RootCall::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(Next(), kArgumentSize, format, args);
  va_end(args);
  return *this;
}

void RootCall::Send() {
  const char* arguments[kMaxArguments];
  // The player takes an array of pointers, so the used rows are gathered here; they point into
  // this object, which must outlive the call.
  for (int i = 0; i < mCount; ++i) arguments[i] = mArguments[i];
  VizoCallFunction(mFunction, nullptr, 0, "_root", mCount, mCount > 0 ? arguments : nullptr);
}
