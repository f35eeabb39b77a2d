/*
 * Builds, finds, saves and loads gesture data: machine definitions pair sequence names with
 * callback names, and sequence definitions hold a flat list of owned transitions. Two managers
 * share template code and own their definitions through raw pointers. The same Serialize methods
 * read and write, so both directions must keep one field order. A load reads the manager's count,
 * has the factory make each object and lets it read its own fields; a false result stops it, and
 * what was already placed stays with its owner.
 */
#include "input/gestures/definitions.h"

#include <cstring>

#include "input/gestures/platform.h"
#include "input/gestures/transitions.h"

namespace Vorn::Zemba {

namespace {

// The fewest bytes each item of a list takes in the file: a type and an empty
// name and count for a definition, two empty names for an entry. A transition
// slot takes at least a dual parent's type and flags: a leaf (a type and the
// shortest fields, a reset delay) takes 9, and a dual's 6 are shared with its
// children.
constexpr uint32_t kMinDefinitionBytes = 12;
constexpr uint32_t kMinEntryBytes = 8;
constexpr uint32_t kMinTransitionBytes = 6;

MachineDefinitionManager* sMachineDefinitions = nullptr;
SequenceDefinitionManager* sSequenceDefinitions = nullptr;

// Reads or writes a manager's list: the count, then per definition its type and fields.
template <class Definition>
bool SerializeList(Serializer& s, ZembaVector<Definition*>& list, int32_t family) {
  if (s.IsWriting()) {
    uint32_t count = list.size();
    if (!s.U32(count)) return false;
    for (Definition* d : list) {
      int32_t type = family;
      if (d == nullptr || !s.I32(type) || !d->Serialize(s)) return false;
    }
    return true;
  }
  uint32_t count = 0;
  if (!s.Count(count, kMinDefinitionBytes)) return false;
  // Loaded definitions are added behind those already in the list.
  const uint32_t start = list.size();
  // New slots start as null and stay so if the load stops early, which is why the searches test
  // for null.
  if (!list.Grow(count, nullptr)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t type = FACTORY_NONE;
    // The family check must come before the object is made, as it is what makes the cast below
    // valid.
    if (!s.I32(type) || type != family) return false;
    FactoryObject* o = nullptr;
    Factory::MakeObject(o, type);
    if (o == nullptr) return false;
    // Stored before its fields are read, so the list already owns the object if reading fails.
    list[start + i] = static_cast<Definition*>(o);
    if (!o->Serialize(s)) return false;
  }
  return true;
}

// Puts a transition's children, depth first, into the slots from `next` on.
void PlaceChildren(SequenceDefinition& seq, const TransitionDefinition* t, uint32_t& next) {
  // The shared counter keeps each subtree together: children A and B, where A has a child A1, are
  // placed as A, A1, B.
  for (int i = 0; i < t->GetNumberOfChildren(); ++i) {
    TransitionDefinition* child = t->GetChild(i);
    seq.transitions[next++] = child;
    PlaceChildren(seq, child, next);
  }
}

}  // namespace

// A null source gives an empty name. Bytes after the terminator keep their old contents.
void CopyName(char (&to)[kNameLength], const char* from) {
  size_t n = 0;
  if (from != nullptr)
    while (n < kNameLength - 1 && from[n] != '\0') ++n;
  if (n > 0) std::memcpy(to, from, n);
  to[n] = '\0';
}

bool SameName(const char* a, const char* b, int n) { return std::strncmp(a, b, size_t(n)) == 0; }

// ---- MachineDefinition --------------------------------------------------

bool MachineDefinition::Serialize(Serializer& s) {
  if (!s.String(name)) return false;
  uint32_t count = entries.size();
  if (s.IsWriting()) {
    if (!s.U32(count)) return false;
  } else {
    if (!s.Count(count, kMinEntryBytes) || !entries.Grow(count, SequenceEntry{})) return false;
  }
  for (uint32_t i = 0; i < count; ++i)
    if (!s.String(entries[i].sequenceName) || !s.String(entries[i].callbackName)) return false;
  return true;
}

int MachineDefinition::FindNextSequenceByName(const char* sequence, int after) const {
  // Passing the last result back in walks through all matches. With the last index the loop has
  // nothing left and gives -1.
  if (sequence == nullptr || after < -1 || after >= int(entries.size())) return -1;
  for (uint32_t i = uint32_t(after + 1); i < entries.size(); ++i)
    if (std::strcmp(entries[i].sequenceName, sequence) == 0) return int(i);
  return -1;
}

bool MachineDefinition::AddEntry(const char* sequenceName, const char* callbackName) {
  SequenceEntry e;
  CopyName(e.sequenceName, sequenceName);
  CopyName(e.callbackName, callbackName);
  return entries.push_back(e);
}

// ---- SequenceDefinition -------------------------------------------------

SequenceDefinition::~SequenceDefinition() {
  // The flat list holds children as well as parents, so each is destroyed through its own slot.
  for (TransitionDefinition* t : transitions) DestroyObject(t);
}

TransitionDefinition* SequenceDefinition::GetTransition(int index) const {
  return index >= 0 && uint32_t(index) < transitions.size() ? transitions[uint32_t(index)] : nullptr;
}

bool SequenceDefinition::AddTransition(TransitionDefinition* transition, int index) {
  // A negative index inserts at the front.
  if (index < 0) index = 0;
  return transitions.insert(uint32_t(index), transition);
}

bool SequenceDefinition::Serialize(Serializer& s) {
  if (!s.String(name)) return false;
  if (s.IsWriting()) {
    uint32_t count = transitions.size();
    if (!s.U32(count)) return false;
    for (uint32_t slot = 0; slot < count;) {
      TransitionDefinition* t = transitions[slot];
      if (t == nullptr || !SerializeTransition(s, t, 0)) return false;
      // A parent is written together with its children, so their slots are skipped: a dual at slot
      // 0 with two leaf children moves on to slot 3.
      slot += 1 + uint32_t(t->GetNumberOfTotalDescendants());
    }
    return true;
  }
  uint32_t count = 0;
  if (!s.Count(count, kMinTransitionBytes)) return false;
  const uint32_t start = transitions.size();
  // Slots are filled from 0, so a sequence that already has transitions refuses to load.
  if (start != 0 || !transitions.Grow(count, nullptr)) return false;
  for (uint32_t slot = 0; slot < count;) {
    TransitionDefinition* t = nullptr;
    if (!SerializeTransition(s, t, 0) || t == nullptr) return false;
    transitions[slot] = t;
    uint32_t next = slot + 1;
    // Children the slots cannot hold would belong to nobody: refuse the file.
    if (uint32_t(t->GetNumberOfTotalDescendants()) > count - next) {
      // The parent already sits in its slot and is freed with the sequence, so just the children
      // need releasing here.
      if (t->GetRunTimeType() == FACTORY_DUAL_DEVICE_TRANSITION)
        static_cast<DualDeviceTransition*>(t)->ReleaseChildren(true);
      return false;
    }
    PlaceChildren(*this, t, next);
    slot = next;
  }
  return true;
}

// ---- managers -------------------------------------------------------------

template <class Definition, int32_t Family>
Definition* DefinitionManager<Definition, Family>::New(const char* n) {
  // Names are unique within a manager; a duplicate gives null, not the existing definition.
  if (FindByName(n) != nullptr) return nullptr;
  FactoryObject* o = nullptr;
  Factory::MakeObject(o, Family);
  if (o == nullptr) return nullptr;
  Definition* d = static_cast<Definition*>(o);
  CopyName(d->name, n);
  if (!definitions.push_back(d)) {
    // A definition that didn't get into the list has no owner, so it is destroyed here.
    DestroyObject(d);
    return nullptr;
  }
  return d;
}

template <class Definition, int32_t Family>
Definition* DefinitionManager<Definition, Family>::FindByName(const char* n) const {
  if (n == nullptr) return nullptr;
  for (Definition* d : definitions)
    if (d != nullptr && SameName(d->name, n, kNameLength - 1)) return d;
  return nullptr;
}

template <class Definition, int32_t Family>
Definition* DefinitionManager<Definition, Family>::GetDefinition(int index) const {
  return index >= 0 && uint32_t(index) < definitions.size() ? definitions[uint32_t(index)] : nullptr;
}

template <class Definition, int32_t Family>
void DefinitionManager<Definition, Family>::Purge() {
  // The list holds plain pointers, so clearing it alone would leak the definitions.
  for (Definition* d : definitions) DestroyObject(d);
  definitions.clear();
}

template <class Definition, int32_t Family>
bool DefinitionManager<Definition, Family>::Serialize(Serializer& s) {
  return SerializeList(s, definitions, Family);
}

// The template's bodies are in this source file, so a new family needs its own instantiation here
// to link.
template class DefinitionManager<MachineDefinition, FACTORY_MACHINE_DEFINITION>;
template class DefinitionManager<SequenceDefinition, FACTORY_SEQUENCE_DEFINITION>;

template <class Manager>
Manager* MakeInstance(Manager*& instance) {
  // A failed allocation leaves the pointer null, so the next call tries again.
  if (instance == nullptr) instance = ZembaNew<Manager>();
  return instance;
}

template <class Manager>
void DestroyManager(Manager*& instance) {
  // Purge must run before the delete, as the manager has no destructor that frees its definitions.
  if (instance != nullptr) instance->Purge();
  ZembaDelete(instance);
  instance = nullptr;
}

MachineDefinitionManager* MachineDefinitionManager::GetInstance() { return MakeInstance(sMachineDefinitions); }
void MachineDefinitionManager::DestroyInstance() { DestroyManager(sMachineDefinitions); }
// Peek doesn't create the manager, so it gives null before the first GetInstance and after
// DestroyInstance.
MachineDefinitionManager* MachineDefinitionManager::Peek() { return sMachineDefinitions; }

SequenceDefinitionManager* SequenceDefinitionManager::GetInstance() { return MakeInstance(sSequenceDefinitions); }
void SequenceDefinitionManager::DestroyInstance() { DestroyManager(sSequenceDefinitions); }
SequenceDefinitionManager* SequenceDefinitionManager::Peek() { return sSequenceDefinitions; }

}  // namespace Vorn::Zemba
