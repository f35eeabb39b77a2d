// The member names a for-in pushes, per member table: the string values are
// made the first time a table is enumerated and pushed again while the table's
// names stay as they were (its stamp and the collector's rewrite epoch hold),
// so a loop over the same object does not make and classify each name on every
// pass. The lists hold their strings counted until Clear.
#pragma once

#include <cstdint>

class VizoActionInterpreter;
class VizoNativeHash;
class VizoString;

class VizoNameLists {
 public:
  VizoNameLists() = default;
  VizoNameLists(const VizoNameLists&) = delete;
  VizoNameLists& operator=(const VizoNameLists&) = delete;

  // Pushes the names of the table's members in slot order, one string value
  // each, the dedicated prototype names left out, until the scripts stop.
  void Push(VizoActionInterpreter& vm, const VizoNativeHash& table);
  // Lets go of every list.
  void Clear() {
    if (mAny) ClearLists();
  }

 private:
  static constexpr int kLists = 4;
  static constexpr int kMaxNames = 32;  // a larger table's names are made on every pass
  struct List {
    const VizoNativeHash* table = nullptr;  // null: the list is free
    uint64_t stamp = 0;
    uint64_t rewrites = 0;
    int count = 0;
    VizoString* names[kMaxNames] = {};  // counted
  };
  void ClearLists();
  static void Release(List& list);
  List mLists[kLists];
  int mNext = 0;  // the list a new table takes
  bool mAny = false;
};
