// What the codec source stages share: the packet-data bound, the packet
// player's hand-over of a voice, and a guarded decoder construction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "audio/engine/sfilter.h"

namespace Snd {

// Bytes that may be read from a packet's channel data. A producer that knows its
// chunk sizes installs a lookup; without one, or for data it does not know, the
// bound is that of a memory sample.
using SndPacketBytes = size_t (*)(const void* data);
void SFILTER_setpacketbytes(SndPacketBytes fn);
size_t SFILTERI_packetbytes(const void* data);

// The packet source of a mixer voice: player handle and the sample channel.
struct UnpackPacketSource {
  int handle = -1;
  int channel = 0;
  const uint8_t* data = nullptr;
  int32_t length = 0;  // frames of the current packet
  int32_t pos = 0;
  int32_t taken = 0;   // frames taken in the last call
  void Attach(const UNPACKINITPARAMS* p);
  // Frees what the last call took.
  void Settle();
  // The next packet, or false; `first` is its first-of-request bit.
  bool Next(bool* first);
  int Left() const { return length - pos; }
};

// A decoder from the codec heap, or null when it is full.
template <typename T>
T* NewDecoder() {
  try {
    return new T();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace Snd
