#include "world/ai/zizizurevor.h"

ZizizurEvor* ZizizurEvor::sInstance = nullptr;

ZizizurEvor* ZizizurEvor::Create() {
  if (sInstance == nullptr) sInstance = new ZizizurEvor();
  return sInstance;
}

void ZizizurEvor::Destroy() {
  delete sInstance;
  sInstance = nullptr;
}
