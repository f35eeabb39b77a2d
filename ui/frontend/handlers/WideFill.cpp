/*
 * Walks the format once, copying plain characters and putting the next text in place of each
 * conversion.
 */
#include "ui/frontend/handlers/WideFill.h"

void FillWideFormat(char16_t* out, int capacity, const char16_t* format, const char16_t* const* texts, int count) {
  if (capacity <= 0) return;
  int n = 0;
  int next = 0;
  auto put = [&](char16_t c) {
    // One place is kept for the terminator, so a capacity of 4 takes three characters and drops
    // the rest.
    if (n < capacity - 1) out[n++] = c;
  };
  // A null format gives an empty result.
  for (const char16_t* f = format != nullptr ? format : u""; *f != 0; ++f) {
    if (*f != u'%') {
      put(*f);
      continue;
    }
    const char16_t* c = f + 1;
    if (*c == u'%') {
      put(u'%');
      f = c;
      continue;
    }
    if (*c == u'l') ++c;
    if (*c != u's' && *c != u'd' && *c != u'i') {
      put(*f);  // not a conversion: kept as it stands
      continue;
    }
    f = c;
    if (next < count) {
      for (const char16_t* t = texts[next] != nullptr ? texts[next] : u""; *t != 0; ++t) put(*t);
    }
    ++next;
  }
  out[n] = 0;
}
