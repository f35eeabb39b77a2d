/*
 * Turns speech-codec data into float samples, one block per call, with three process functions
 * sharing one state layout. Each init function has Init build that state in the node's own memory
 * and then feeds the decoder or attaches the packet source. The process function later pulls
 * samples through Decode and pads what is missing with zeros. If no decoder could be made, Decode
 * gives 0 samples and the stages play silence.
 */
#include "audio/engine/unpack/unpackmt.h"

#include <algorithm>

#include "audio/engine/unpack/sndunpack.h"

namespace Snd {
namespace {

UNPACKMTSTATE* State(SFILTERNODE* n) { return reinterpret_cast<UNPACKMTSTATE*>(n); }
int Decode(UNPACKMTSTATE* s, float* out, int n) { return s->decoder ? s->decoder->Decode(out, n) : 0; }
// A new stream: empty bit buffer and frame, header to read.
void Restart(UNPACKMTSTATE* s) {
  if (s->decoder) s->decoder->SetState({0, 0, 1});
}
void Feed(UNPACKMTSTATE* s, const uint8_t* data, size_t bytes, int samples) {
  if (s->decoder) s->decoder->Feed(data, bytes, samples);
}

// With length 1000 and blocks of 256, the fourth call asks for the last 232 samples and zeroes 24,
// and the fifth returns -1. A decode that gives nothing moves pos to length, so a stream cut short
// ends at the next call.
int OneShot(SFILTERNODE* n, int count, float*, float* out, int) {
  UNPACKMTSTATE* s = State(n);
  if (s->pos >= s->length) return -1;
  const int got = Decode(s, out, std::min(count, s->length - s->pos));
  std::fill(out + got, out + count, 0.0f);
  s->pos = got > 0 ? s->pos + got : s->length;
  return 1;
}

int Looping(SFILTERNODE* n, int count, float*, float* out, int) {
  UNPACKMTSTATE* s = State(n);
  int done = 0, dry = 0;
  while (done < count) {
    const int got = Decode(s, out + done, count - done);
    if (got == 0) {
      // One empty decode just means the current stream is used up. A second one straight after
      // feeding the loop body means the body holds nothing, and without this exit the while would
      // never end.
      if (++dry > 1) {
        std::fill(out + done, out + count, 0.0f);
        break;
      }
      s->pos = s->loopStart;
      Restart(s);
      // loopEnd is the last sample played, so 100 to 499 is a body of 400.
      Feed(s, s->loopData, s->loopBytes, s->loopEnd - s->loopStart + 1);
      continue;
    }
    dry = 0;
    done += got;
    s->pos += got;
  }
  return 1;
}

int Packets(SFILTERNODE* n, int count, float*, float* out, int) {
  UNPACKMTSTATE* s = State(n);
  UnpackPacketSource& p = s->packets;
  p.Settle();
  int done = 0;
  while (done < count) {
    if (p.Left() <= 0) {
      bool first = false;
      if (!p.Next(&first)) {
        if (done > 0) std::fill(out + done, out + count, 0.0f);
        break;
      }
      if (s->decoder) {
        if (first) {
          Restart(s);
        } else {
          // A later packet continues the stream, so the rest of the decoder state is kept and just
          // the header flag is cleared.
          MTFSTATE st = s->decoder->GetState();
          st.header = 0;
          s->decoder->SetState(st);
        }
      }
      const size_t bytes = SFILTERI_packetbytes(p.data);
      if (bytes > 1) Feed(s, p.data + 1, bytes - 1, p.length);
      continue;
    }
    const int want = std::min(count - done, p.Left());
    const int got = Decode(s, out + done, want);
    // Positions move by want even when fewer samples came, so a short packet still fills its time.
    std::fill(out + done + got, out + done + want, 0.0f);
    done += want;
    p.pos += want;
    p.taken += want;
    s->pos += want;
  }
  return p.taken;
}

int Frame(SFILTERNODE* n) { return State(n)->pos; }
void Release(SFILTERNODE* n) {
  delete State(n)->decoder;
  State(n)->decoder = nullptr;
}

UNPACKMTSTATE* Init(SFILTERNODE* node, UNPACKINITPARAMS* p, SFilterProcess process, int version) {
  // The state is built over the node itself, so arg must be read before the placement new clears
  // it.
  const uint8_t arg = node->arg;
  UNPACKMTSTATE* s = new (node) UNPACKMTSTATE{};
  s->node.process = process;
  s->node.release = Release;
  s->node.arg = arg;
  s->decoder = NewDecoder<CMTBLKDecf>();
  s->length = std::max(p->length, 0);
  s->version = version;
  if (s->decoder) s->decoder->SetCodecVersion(version);
  Restart(s);
  p->frameQuery = Frame;
  return s;
}

}  // namespace

void SFILTER_unpackmtfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  UNPACKMTSTATE* s = Init(node, p, OneShot, p->version > 2 ? 1 : 0);
  Feed(s, static_cast<const uint8_t*>(p->data), p->bytes, s->length);
}

void SFILTER_unpackmtlfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  UNPACKMTSTATE* s = Init(node, p, Looping, 1);
  s->loopEnd = std::max(p->loopEnd, 0);
  // loopEnd is made non-negative first because std::clamp needs its lower bound not to exceed the
  // upper.
  s->loopStart = std::clamp(p->loopStart, 0, s->loopEnd);
  s->loopData = static_cast<const uint8_t*>(p->data2);
  s->loopBytes = p->bytes2;
  Feed(s, static_cast<const uint8_t*>(p->data), p->bytes, s->loopStart);
}

void SFILTER_unpackmtpfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  UNPACKMTSTATE* s = Init(node, p, Packets, p->version > 2 ? 1 : 0);
  s->packets.Attach(p);
  p->frameQuery = nullptr;
}

void MIXI_initunpackmt() {
  for (const int codec : {4, 22}) {
    const int format = MIXI_unpackformat(codec);
    MIXI_setunpack(format, kUnpackOneShot, SFILTER_unpackmtfinit, int(sizeof(UNPACKMTSTATE)));
    MIXI_setunpack(format, kUnpackLooping, SFILTER_unpackmtlfinit, int(sizeof(UNPACKMTSTATE)));
    MIXI_setunpack(format, kUnpackPacket, SFILTER_unpackmtpfinit, int(sizeof(UNPACKMTSTATE)));
  }
}

}  // namespace Snd
