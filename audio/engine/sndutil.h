// Small services of the sound engine: the service-client list the sound task
// runs, and growing buffers in the engine heap.
#pragma once

namespace Snd {

struct CHANPUB;

// Appends a service client; its previous count, or -1 when all six places are taken.
int iSNDserveraddclient(void (*fn)());
void iSNDserverremoveclient(void (*fn)());
// Calls every service client in order.
void SNDSYS_service();

namespace Util {
// Grows *buffer (of *capacity elements) to hold `needed`: doubling, or the need
// itself from nothing; the contents move to the new buffer. False, with the old
// buffer kept, when the heap is full.
bool ReallocBuf(void** buffer, int* capacity, int needed, int elementSize);
// Points every channel voice of the sound at `master` where the output layout
// puts that channel of a sound of as many channels (a voice without members is
// the sound's only channel).
void SetDefaultAzimuths(CHANPUB* master);
}  // namespace Util

}  // namespace Snd
