// Every object the gesture data file names by number, made by type.
#pragma once

#include <cstdint>

namespace Vorn::Zemba {

class Serializer;

enum FactoryType : int32_t {
  FACTORY_NONE = -1,
  FACTORY_MACHINE_DEFINITION = 0,
  FACTORY_SEQUENCE_DEFINITION = 1,
  FACTORY_MAGNITUDE_PEAK = 2,
  FACTORY_MAGNITUDE_THRESHOLD = 3,
  FACTORY_ACCELEROMETER_AT_REST = 4,
  FACTORY_ACCELEROMETER_ORIENTATION = 5,
  FACTORY_AT_REST_RESET_DELAY = 6,
  FACTORY_DUAL_DEVICE_TRANSITION = 7,
  FACTORY_AT_REST_SET_CRITERIA = 8,
  FACTORY_ACCELEROMETER_AT_REST_IN_PAST = 9,
};

// What the factory makes: it answers its own type and reads or writes its fields.
class FactoryObject {
 public:
  virtual ~FactoryObject() = default;
  virtual int32_t GetRunTimeType() const = 0;
  virtual bool Serialize(Serializer& s) = 0;
};

class Factory {
 public:
  using Maker = FactoryObject* (*)();
  struct FactoryEntry {
    int32_t type;
    char name[64];
    Maker maker;
  };

  // The ten kinds, each under its class name.
  static void FactoryInitialize();
  static void FactoryShutdown();
  // Ignores a type that already has a maker.
  static void Register(int32_t type, const char* name, Maker maker);
  static const FactoryEntry* FindCallbackByType(int32_t type);
  // Null for -1 and for a type without a maker.
  static void MakeObject(FactoryObject*& out, int32_t type);
};

// Frees a factory object through the platform.
void DestroyObject(FactoryObject* object);

}  // namespace Vorn::Zemba
