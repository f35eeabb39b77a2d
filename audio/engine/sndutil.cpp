/*
 * Runs the service clients from one static list, grows engine-heap buffers and gives a sound's
 * voices their default directions.
 */
#include "audio/engine/sndutil.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/sndclients.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndspeakers.h"
#include "audio/engine/sndvoice.h"

namespace Snd {
namespace {

SndClientList& Clients() {
  static SndClientList clients;
  return clients;
}

}  // namespace

int iSNDserveraddclient(void (*fn)()) { return Clients().Add(fn); }
void iSNDserverremoveclient(void (*fn)()) { Clients().Remove(fn); }
void SNDSYS_service() { Clients().CallAll(); }

bool Util::ReallocBuf(void** buffer, int* capacity, int needed, int elementSize) {
  if (*capacity >= needed) return true;
  // Doubles until the need fits: from 8 elements, a need of 20 gives 32. An empty buffer gets
  // exactly what is needed, which also keeps the doubling from starting at 0.
  int grown = *capacity ? *capacity : needed;
  while (grown < needed) grown *= 2;
  void* fresh = SNDMEMI_allocz(grown * elementSize);
  if (!fresh) return false;
  if (*buffer) {
    // The old capacity is copied, not just the part in use; the rest of the new buffer stays zero.
    std::memcpy(fresh, *buffer, static_cast<size_t>(*capacity) * static_cast<size_t>(elementSize));
    SNDMEMI_free(*buffer);
  }
  *buffer = fresh;
  *capacity = grown;
  return true;
}

void Util::SetDefaultAzimuths(CHANPUB* master) {
  if (master == nullptr) return;
  const int channels = std::max<int>(master->memberCount, 1);
  for (int c = 0; c < channels; ++c) {
    const int v = master->memberCount ? master->members[c] : -1;
    // A negative member stands for the master itself, and an index past the voice table is
    // skipped. The channel number still counts the skipped one, so the others keep their
    // directions.
    CHANPUB* voice = v < 0 ? master : (v < sndvoices().count ? &sndvoices().voices[v] : nullptr);
    if (voice != nullptr) voice->azimuth = SNDI_defaultazimuth(channels, c);
  }
}

}  // namespace Snd
