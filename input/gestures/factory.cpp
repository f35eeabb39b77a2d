/*
 * Keeps a table from type number to maker function and builds gesture objects from it.
 * FactoryInitialize creates the table in platform memory and fills it through Register; MakeObject
 * then finds a number's entry with FindCallbackByType and runs its maker. Before FactoryInitialize
 * and after FactoryShutdown there is no table, so lookups find nothing and Register does nothing.
 */
#include "input/gestures/factory.h"

#include "input/gestures/definitions.h"
#include "input/gestures/platform.h"
#include "input/gestures/transitions.h"
#include "input/gestures/zembavector.h"

namespace Vorn::Zemba {

namespace {

ZembaVector<Factory::FactoryEntry>* sLookupTable = nullptr;

// Gives each class a plain function that fits Maker. The result is null when the platform has no
// memory, so MakeObject can yield null even for a registered type.
template <class T>
FactoryObject* Make() {
  return ZembaNew<T>();
}

}  // namespace

void DestroyObject(FactoryObject* object) { ZembaDelete(object); }

void Factory::FactoryInitialize() {
  // A second call keeps the existing table, and Register skips the types already in it, so no
  // entry is doubled.
  if (sLookupTable == nullptr) {
    sLookupTable = ZembaNew<ZembaVector<FactoryEntry>>();
    if (sLookupTable == nullptr) return;
    sLookupTable->Reserve(20);
  }
  Register(FACTORY_MACHINE_DEFINITION, "MachineDefinition", &Make<MachineDefinition>);
  Register(FACTORY_SEQUENCE_DEFINITION, "SequenceDefinition", &Make<SequenceDefinition>);
  Register(FACTORY_MAGNITUDE_PEAK, "MagnitudePeak", &Make<MagnitudePeak>);
  Register(FACTORY_MAGNITUDE_THRESHOLD, "MagnitudeThreshold", &Make<MagnitudeThreshold>);
  Register(FACTORY_ACCELEROMETER_AT_REST, "AccelerometerAtRest", &Make<AccelerometerAtRest>);
  Register(FACTORY_ACCELEROMETER_ORIENTATION, "AccelerometerOrientation", &Make<AccelerometerOrientation>);
  Register(FACTORY_AT_REST_RESET_DELAY, "AtRestResetDelay", &Make<AtRestResetDelay>);
  Register(FACTORY_DUAL_DEVICE_TRANSITION, "DualDeviceTransition", &Make<DualDeviceTransition>);
  Register(FACTORY_AT_REST_SET_CRITERIA, "AtRestSetCriteria", &Make<AtRestSetCriteria>);
  Register(FACTORY_ACCELEROMETER_AT_REST_IN_PAST, "AccelerometerAtRestInPast", &Make<AccelerometerAtRestInPast>);
}

void Factory::FactoryShutdown() {
  ZembaDelete(sLookupTable);
  sLookupTable = nullptr;
}

void Factory::Register(int32_t type, const char* name, Maker maker) {
  if (sLookupTable == nullptr || FindCallbackByType(type) != nullptr) return;
  FactoryEntry e;
  e.type = type;
  CopyName(e.name, name);
  e.maker = maker;
  sLookupTable->push_back(e);
}

// The result points into the table itself, so it must not be kept past FactoryShutdown.
const Factory::FactoryEntry* Factory::FindCallbackByType(int32_t type) {
  if (sLookupTable == nullptr) return nullptr;
  for (const FactoryEntry& e : *sLookupTable)
    if (e.type == type) return &e;
  return nullptr;
}

void Factory::MakeObject(FactoryObject*& out, int32_t type) {
  // Cleared first, so that each early way out leaves null and not the caller's old pointer.
  out = nullptr;
  if (type == FACTORY_NONE) return;
  const FactoryEntry* e = FindCallbackByType(type);
  if (e != nullptr && e->maker != nullptr) out = e->maker();
}

}  // namespace Vorn::Zemba
