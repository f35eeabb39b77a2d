/*
 * Keeps a short list of client functions and hands them user-data blocks, for a single timbre or
 * for a whole bank. Clients are called in the order they were added, and the used entries stay
 * packed at the front.
 */
#include "audio/engine/snduserdata.h"

#include <algorithm>

namespace Snd {
namespace {

struct Clients {
  SndUserDataClient fn[kMaxUserDataClients] = {};
  int count = 0;
};
Clients& C() {
  static Clients clients;
  return clients;
}

}  // namespace

// Duplicates are accepted: a function added twice is called twice. A null client gives -1.
int SNDSYS_adduserdataclient(SndUserDataClient client) {
  Clients& c = C();
  if (client == nullptr || c.count >= kMaxUserDataClients) return -1;
  c.fn[c.count] = client;
  return c.count++;
}

// Removes the first match and moves later clients down one, so the places they were given on
// adding no longer hold.
void SNDSYS_removeuserdataclient(SndUserDataClient client) {
  Clients& c = C();
  auto* end = c.fn + c.count;
  auto* it = std::find(c.fn, end, client);
  if (it == end) return;
  std::copy(it + 1, end, it);
  c.fn[--c.count] = nullptr;
}

int SNDSYS_userdataclients() { return C().count; }

void SNDI_calluserdata(int mode, const SNDIPATCHHEADER& timbre, int handle) {
  const Clients& c = C();
  for (int i = 0; i < c.count; ++i) c.fn[i](mode, timbre.userData, timbre.userDataCount, handle);
}

void SNDI_calluserdatabank(int mode, const BANKVER5* image) {
  if (C().count == 0 || image == nullptr) return;
  const uint8_t* start = reinterpret_cast<const uint8_t*>(image);
  const uint8_t* end = start + SNDBANKI_headersize(image);
  const int count = SNDBANKI_patchcount(image);
  for (int p = 0; p < count; ++p) {
    const uint8_t* patch = SNDBANKI_getppatch(image, p);
    if (patch == nullptr) continue;
    const uint8_t* timbre = SNDI_firsttimbre(patch, end);
    SNDIPATCHHEADER h;
    for (int more = timbre ? 1 : 0; more == 1;) {
      // A result of 1 means another timbre follows at h.next, 0 that this was the last. A negative
      // one abandons this patch before any client sees the header, and the next patch goes on.
      more = SNDI_parsetimbre(timbre, start, end, &h);
      if (more < 0) break;
      SNDI_calluserdata(mode, h, -1);
      timbre = h.next;
    }
  }
}

}  // namespace Snd
