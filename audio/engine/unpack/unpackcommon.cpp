/*
 * Hands packet data of a mixer voice to the codec stages: Attach binds the voice, Next fetches a
 * packet, and Settle gives back the frames counted in `taken`.
 */
#include "audio/engine/unpack/unpackcommon.h"

#include "audio/engine/snddriver.h"
#include "audio/engine/sndpacket.h"

namespace Snd {
namespace {
SndPacketBytes gPacketBytes = nullptr;
}  // namespace

void SFILTER_setpacketbytes(SndPacketBytes fn) { gPacketBytes = fn; }

size_t SFILTERI_packetbytes(const void* data) {
  const size_t bytes = gPacketBytes != nullptr ? gPacketBytes(data) : 0;
  return bytes != 0 ? bytes : kUnboundedBytes;
}

void UnpackPacketSource::Attach(const UNPACKINITPARAMS* p) {
  handle = SNDPKTPLAYI_voicetopackethandle(SNDDRV_getmastervoice(p->voice));
  channel = SNDDRV_getsamplechan(p->voice);
  data = nullptr;
  length = pos = taken = 0;
}

void UnpackPacketSource::Settle() {
  if (taken > 0) SNDPKTPLAYI_freeframes(handle, channel, taken);
  // Zeroed so that a repeated call does not free the same frames twice.
  taken = 0;
}

bool UnpackPacketSource::Next(bool* first) {
  int frames = 0, isFirst = 0;
  const void* d = SNDPKTPLAYI_get(handle, channel, &frames, &isFirst);
  // Without a packet, the previous data, length and position stay unchanged, and `first` is not
  // written.
  if (d == nullptr) return false;
  data = static_cast<const uint8_t*>(d);
  length = frames;
  pos = 0;
  *first = isFirst != 0;
  return true;
}

}  // namespace Snd
