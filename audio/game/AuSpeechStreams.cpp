/*
 * Forwards the speech manager's stream calls to the engine's SNDSTRM functions, adding a guard
 * where the sound system may be down or a query may fail.
 */
#include "audio/game/AuSpeechStreams.h"

#include "audio/engine/sndsys.h"
#include "audio/engine/sndvoice.h"
#include "audio/engine/stream/sndstrm.h"

AuSpeechStreams* AuSpeechStreams::Engine() {
  static AuSpeechEngineStreams engine;
  return &engine;
}

int AuSpeechEngineStreams::Overhead(int requests, int packets) { return Snd::SNDSTRM_overhead(requests, packets); }

int AuSpeechEngineStreams::Create(Snd::SNDPLAYOPTS* options, int requests, int packets, void* memory, int size) {
  // A negative code here leaves the speech manager without a channel.
  if (!Snd::SNDSYS_inited()) return Snd::kErrNoVoice;
  return Snd::SNDSTRM_create(options, requests, packets, memory, size);
}

void AuSpeechEngineStreams::Destroy(int channel) { Snd::SNDSTRM_destroy(channel); }

int AuSpeechEngineStreams::QueueFile(int channel, int hold, const char* file, int offset) {
  return Snd::SNDSTRM_queuefile(channel, hold, file, offset);
}

// A failed status query counts as idle, so status is read only after success.
int AuSpeechEngineStreams::Requests(int channel) {
  Snd::SNDSTRMSTATUS status;
  return Snd::SNDSTRM_status(channel, &status) == 0 ? status.requests : 0;
}
