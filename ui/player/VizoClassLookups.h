// The constructors object creation found by class name, each with the member
// tables its look-up read, and the cast of a constructor to an object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterInst.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoObject.h"
#include "ui/player/VornString.h"

class VizoFrameStack;

// A class name's look-up on a clip reads the scope chain's tables, the clip's own
// table and those along its prototype chain, and the global tables; what it finds
// stays found while none of them changes (their stamps), the collector has
// rewritten no slot, and the clip still answers no member of its own by that name.
class VizoClassLookups {
 public:
  // Whether a look-up of the name on the target reads member tables alone: a clip
  // without a text field, a plain name that is no keyword and no clip member.
  // In line, with Find: every object literal asks.
  static bool TableOnlyClip(VizoValue* t) {
    if (t == nullptr || t == gpUndefinedCIH || t->GetKind() != VizoValue::kCIH || !t->IsDefined()) return false;
    const VizoCharacterInst* inst = static_cast<VizoCIH*>(t)->GetInstance();
    return inst == nullptr || inst->GetTextInst() == nullptr;
  }
  static bool TableOnlyName(const VornStringC& name);
  // The constructor remembered for the name on the target in that scope; null
  // when none is, or a table it read has changed since.
  VizoValue* Find(VizoValue* target, const void* scope, const VornStringC& name) const {
    for (const Entry& e : mEntries) {
      if (e.name.GetData() != name.GetData() || e.constructor == nullptr || e.target != target || e.scope != scope ||
          e.rewrites != gVizoRewriteEpoch || e.global != gpGlobalGlobalObject ||
          e.extension != gpGlobalExtensionObject)
        continue;
      int i = 0;
      while (i < e.tables && e.table[i]->Stamp() == e.stamp[i]) ++i;
      if (i == e.tables) return e.constructor;
    }
    return nullptr;
  }
  // Remembers what the look-up found, unless it read more tables than an entry holds.
  void Remember(VizoValue* target, VizoFrameStack* scope, const VornStringC& name, VizoValue* found);

 private:
  static constexpr int kEntries = 4;
  static constexpr int kTables = 8;
  struct Entry {
    VornStringC name;  // its text kept while the entry holds it
    VizoValue* target = nullptr;
    const void* scope = nullptr;
    const void* global = nullptr;
    const void* extension = nullptr;
    uint64_t rewrites = 0;
    int tables = 0;
    const VizoNativeHash* table[kTables] = {};
    uint64_t stamp[kTables] = {};
    VizoValue* constructor = nullptr;  // null: the entry is empty
  };
  Entry mEntries[kEntries];
  int mNext = 0;
};

// dynamic_cast<VizoObject*>, worked out once for each dynamic type in turn:
// every value of one type casts alike.
struct VizoObjectCast {
  static constexpr std::ptrdiff_t kNone = PTRDIFF_MIN;
  const std::type_info* type = nullptr;
  std::ptrdiff_t offset = kNone;  // where the object part lies; kNone: no object
  VizoObject* operator()(VizoValue* v) {
    if (v == nullptr) return nullptr;
    const std::type_info* t = &typeid(*v);
    if (t != type) {
      VizoObject* o = dynamic_cast<VizoObject*>(v);
      offset = o != nullptr ? reinterpret_cast<char*>(o) - reinterpret_cast<char*>(v) : kNone;
      type = t;
    }
    return offset != kNone ? reinterpret_cast<VizoObject*>(reinterpret_cast<char*>(v) + offset) : nullptr;
  }
};
