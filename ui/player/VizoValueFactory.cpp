/*
 * Turns plain C data into script values by handing each request to the value type's own Create,
 * then fills arrays in order.
 */
#include "ui/player/VizoValueFactory.h"

#include "ui/player/VizoArray.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

VizoValue* VizoValueFactory::CreateString(const char* text) { return VizoString::Create(text); }

VizoValue* VizoValueFactory::CreateInteger(int value) { return VizoInteger::Create(value); }

VizoArray* VizoValueFactory::CreateArray(int count, VizoValue* const* values) {
  VizoArray* a = VizoArray::Create();
  if (a == nullptr) return nullptr;
  for (int i = 0; i < count && values != nullptr; ++i) {
    // A refused store ends the fill; the caller gets the array as filled so far.
    if (!a->set(i, values[i])) break;
  }
  return a;
}
