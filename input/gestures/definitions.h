// Machine and sequence definitions, and the two managers that own them.
#pragma once

#include <cstdint>

#include "input/gestures/factory.h"
#include "input/gestures/serializer.h"
#include "input/gestures/zembavector.h"

namespace Vorn::Zemba {

struct ZembaOutput;
class TransitionDefinition;

using GestureCallback = void (*)(const ZembaOutput* output, void* userData);

// Copies at most 63 characters and terminates.
void CopyName(char (&to)[kNameLength], const char* from);
// Equal over the first n characters.
bool SameName(const char* a, const char* b, int n = kNameLength);

class MachineDefinition : public FactoryObject {
 public:
  struct SequenceEntry {
    char sequenceName[kNameLength];
    char callbackName[kNameLength];
  };

  int32_t GetRunTimeType() const override { return FACTORY_MACHINE_DEFINITION; }
  bool Serialize(Serializer& s) override;
  // The first entry after `after` (-1 from the start) naming this sequence; -1 when none.
  int FindNextSequenceByName(const char* name, int after) const;
  bool AddEntry(const char* sequenceName, const char* callbackName);

  char name[kNameLength] = {};
  ZembaVector<SequenceEntry> entries;
  GestureCallback frameCallback = nullptr;  // nothing sets it
  void* frameUserData = nullptr;
};

// A gesture: a flat list of transitions in which a parent's children follow it.
class SequenceDefinition : public FactoryObject {
 public:
  ~SequenceDefinition() override;
  int32_t GetRunTimeType() const override { return FACTORY_SEQUENCE_DEFINITION; }
  bool Serialize(Serializer& s) override;
  TransitionDefinition* GetTransition(int index) const;
  bool AddTransition(TransitionDefinition* transition, int index);
  uint32_t GetTransitionCount() const { return transitions.size(); }

  char name[kNameLength] = {};
  ZembaVector<TransitionDefinition*> transitions;
};

// A singleton list of owned definitions of one family, made on first use.
template <class Definition, int32_t Family>
class DefinitionManager {
 public:
  // Null when the name exists or the list cannot grow.
  Definition* New(const char* name);
  Definition* FindByName(const char* name) const;
  Definition* GetDefinition(int index) const;
  void Purge();
  bool Serialize(Serializer& s);

  ZembaVector<Definition*> definitions;
};

class MachineDefinitionManager : public DefinitionManager<MachineDefinition, FACTORY_MACHINE_DEFINITION> {
 public:
  static MachineDefinitionManager* GetInstance();
  static void DestroyInstance();
  static MachineDefinitionManager* Peek();
};

class SequenceDefinitionManager : public DefinitionManager<SequenceDefinition, FACTORY_SEQUENCE_DEFINITION> {
 public:
  static SequenceDefinitionManager* GetInstance();
  static void DestroyInstance();
  static SequenceDefinitionManager* Peek();
};

}  // namespace Vorn::Zemba
