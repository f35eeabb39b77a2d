/*
 * Decides whether a class name can be resolved from member tables alone, and records a constructor
 * found for it with the stamps of the tables consulted, so that Find can return it until one of
 * them changes.
 */
#include "ui/player/VizoClassLookups.h"

#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoMemberTables.h"

namespace {

VizoNativeHash* TableOf(VizoValue* v) {
  return (v != nullptr && v->ContainsNativeHashVirtual()) ? v->GetNativeHashVirtual() : nullptr;
}

}  // namespace

bool VizoClassLookups::TableOnlyName(const VornStringC& name) {
  const char* text = name.c_str();
  return !name.IsEmpty() && text[0] != '$' && !VizoActionInterpreter::IsPath(text) &&
         ObjectIndex::in_word_set(text, name.GetLength()) == nullptr &&
         SpriteMembersIndex::in_word_set(text, name.GetLength()) == nullptr;
}

void VizoClassLookups::Remember(VizoValue* target, VizoFrameStack* scope, const VornStringC& name, VizoValue* found) {
  Entry e;
  auto add = [&e](VizoNativeHash* h) {
    if (h == nullptr) return true;
    if (e.tables == kTables) return false;
    e.table[e.tables] = h;
    e.stamp[e.tables++] = h->Stamp();
    return true;
  };
  // Tables are recorded in the order scope chain, target, prototype chain, globals. One table
  // beyond kTables drops the whole entry, because Find compares only recorded stamps and would
  // miss changes in the rest.
  bool fits = true;
  for (VizoFrameStack* f = scope; f != nullptr && fits; f = f->GetParentScope()) fits = add(&f->GetHash());
  fits = fits && add(TableOf(target));
  if (fits) VizoWalkProtoChain(target, [&](VizoValue* p) { return !(fits = add(TableOf(p))); });
  if (fits && gpGlobalExtensionObject != nullptr) fits = add(&gpGlobalExtensionObject->GetHash());
  if (fits && gpGlobalGlobalObject != nullptr) fits = add(gpGlobalGlobalObject->GetNativeHashVirtual());
  if (!fits) return;
  e.name = name;
  e.target = target;
  e.scope = scope;
  e.global = gpGlobalGlobalObject;
  e.extension = gpGlobalExtensionObject;
  e.rewrites = gVizoRewriteEpoch;
  e.constructor = found;
  // Slots are reused in rotation: with four entries, the fifth one stored overwrites slot 0.
  mEntries[mNext] = e;
  mNext = (mNext + 1) % kEntries;
}
