// Interns the string constants of loaded byte code, keeps the free list of dead
// string values, and holds the 88 predefined names.
#pragma once

#include "ui/player/VornString.h"

class VizoString;

class StringPool {
 public:
  enum { kConstantCount = 88 };
  // Indexes of the predefined names the value model uses by number.
  enum Constant {
    k__proto__ = 0,
    kArray = 31,
    kColor = 36,
    kDate = 38,
    kError = 39,
    kFalse = 40,
    kLoadvars = 47,
    kMovieclip = 48,
    kObject = 52,
    kPrototype = 70,
    kSound = 76,
    kString = 77,
    kSuper = 78,
    kTextformat = 79,
    kThis = 80,
    kTrue = 81,
    kXML = 85,
  };

  // False when the bucket array could not be had.
  static bool Initialize(int buckets);
  // The interned value with one more collector root; null when the pool is out of memory.
  static VizoString* GetFromPool(const char* text);
  static void RemoveFromPool(VizoString* string);
  static void ClearTemporaryPool();
  static void Teardown();

  static VizoString** spPool;
  static int spPoolSize;
  static VizoString* spFirstFree;
  static VornStringC saConstant[kConstantCount];
  static VornStringC::StaticStringHelperT sStringPoolData[kConstantCount];
};
