// The mutex wrapper over the OS mutex.
#include "foundation/system/mutex.h"

int MUTEX_create(MUTEX* m) {
  m->marker = 0;
  OSInitMutex(&m->mutex);
  return 1;
}

void MUTEX_lock(MUTEX* m) { OSLockMutex(&m->mutex); }

void MUTEX_unlock(MUTEX* m) { OSUnlockMutex(&m->mutex); }

void MUTEX_destroy(MUTEX* m) { m->marker = MUTEX_DESTROYED; }
