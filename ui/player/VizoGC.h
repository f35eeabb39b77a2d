// The mark-and-sweep collector over the collected-value pool: frees the cycles
// that reference counting cannot. Marking keeps its own work list, so a deep chain
// of references never deepens the C stack.
#pragma once

class VizoValue;

class VizoGC {
 public:
  static void Initialize() {}
  // One full collection of everything unreachable from the roots.
  static void CleanUnreachable();
  // Destroys every collected value, reachable or not (player shut-down).
  static void CleanAll();
  static VizoValue* gpRefernceValue;
  static VizoValue* gpRefernceValueReplace;
  static int pnRefCount;
};

extern bool gbGarbageCollectThisFrame;
// Asks for a collection at the end of the next player update.
void VizoPartialGarbageCollection();
// The player's own roots: the targets' references and the class registration table.
void VizoRegisterGlobalReferences();
// Points every reference to oldValue at the replacement (null: at undefined, or at
// the empty clip for clip slots). Each switched slot holds one reference of the
// replacement; nothing more is added.
void ReplaceReferences(VizoValue* oldValue, VizoValue* replacement);
