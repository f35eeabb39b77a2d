/*
 * Plays layer-3 data as float samples, with a two-channel sample split over two stages that share
 * one reference-counted record. Channel 0's init leaves the record in gPending and channel 1's
 * init picks it up, so channel 0 must be set up first. While playing, Produce decodes both
 * channels and queues channel 1's samples, and Copy hands them out, so channel 0 must also be
 * processed first in each pass. A stage without a partner decodes for itself, and the last stage
 * released frees the record.
 */
#include "audio/engine/unpack/unpackvornlayer3.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/codec/plim.h"
#include "audio/engine/codec/vornlayer3.h"
#include "audio/engine/sndutil.h"
#include "audio/engine/unpack/sndunpack.h"

namespace Snd {
namespace {

// Channel 0's record waits here for channel 1's init, one place per stage kind.
VORNL3SHARED* gPending[3] = {};

UNPACKVORNL3STATE* State(SFILTERNODE* n) { return reinterpret_cast<UNPACKVORNL3STATE*>(n); }

// Decodes up to n samples of this stage's channel into out; channel 1's samples
// go to the shared buffer when a partner reads them, else are thrown away.
int Produce(UNPACKVORNL3STATE* s, float* out, int n) {
  VORNL3SHARED* r = s->shared;
  if (r == nullptr || r->decoder == nullptr || n <= 0) return 0;
  // With a partner, new samples go behind those already queued: with 300 written and n of 128, the
  // buffer must hold 428 and the new ones start at index 300. Alone, the buffer is scratch and is
  // overwritten from 0 each time.
  const int base = r->users == 2 ? r->written : 0;
  void* buffer = r->buffer;
  if (!Util::ReallocBuf(&buffer, &r->capacity, base + n, int(sizeof(float)))) return 0;
  // Growing may move the block, so the new address is stored before outs points into it.
  r->buffer = static_cast<float*>(buffer);
  float* outs[2];
  // An unpaired channel 1 also decodes here: its own samples go to out and channel 0's to the
  // scratch buffer.
  const int mine = s->channel & 1;
  outs[mine] = out;
  outs[1 - mine] = r->buffer + base;
  if (mine == 1) std::fill(out, out + n, 0.0f);  // a one-channel stream leaves it
  const int got = r->decoder->Decode(outs, n);
  if (r->users == 2) r->written += got;
  r->decoded += got;
  return got;
}

// Channel 1 of a shared pair: what channel 0 has left for it.
int Copy(UNPACKVORNL3STATE* s, float* out, int n) {
  VORNL3SHARED* r = s->shared;
  if (r == nullptr) return 0;
  // With 256 samples queued, three calls for 100 get 100, 100 and 56. An empty queue gives 0,
  // which the callers turn into silence.
  const int k = std::clamp(r->written - r->read, 0, n);
  if (k > 0) Plim::gpMemCpy(out, r->buffer + r->read, sizeof(float) * size_t(k));
  r->read += k;
  // Once the reader has caught up, both indexes go back to 0, which keeps the buffer from growing
  // for as long as the voice plays.
  if (r->read == r->written) r->read = r->written = 0;
  return k;
}

int Take(UNPACKVORNL3STATE* s, float* out, int n) { return s->reader ? Copy(s, out, n) : Produce(s, out, n); }

int OneShot(SFILTERNODE* n, int count, float*, float* out, int) {
  UNPACKVORNL3STATE* s = State(n);
  if (s->pos >= s->length) return -1;
  const int want = std::min(count, s->length - s->pos);
  const int got = Take(s, out, want);
  std::fill(out + got, out + count, 0.0f);
  // The position moves by want, not got, so both channels of a pair reach length after the same
  // number of frames even when data runs short.
  s->pos += want;
  return 1;
}

int Looping(SFILTERNODE* n, int count, float*, float* out, int) {
  UNPACKVORNL3STATE* s = State(n);
  const int body = s->loopEnd - s->loopStart + 1;
  int done = 0, dry = 0;
  while (done < count) {
    const int got = Take(s, out + done, count - done);
    if (got == 0) {
      // A loop that gives nothing twice running is silent from here on.
      if (s->reader || ++dry > 1 || body <= 0 || s->shared == nullptr || s->shared->decoder == nullptr) {
        // The reader stops here at the first empty read, because only the decoding stage may
        // restart the shared decoder.
        std::fill(out + done, out + count, 0.0f);
        break;
      }
      s->pos = s->loopStart;
      s->shared->decoder->Reset();
      s->shared->decoder->Feed(s->loopData, s->loopBytes, body);
      continue;
    }
    dry = 0;
    done += got;
    s->pos += got;
    // The reader never passes through the restart above, so its position is wrapped here. With a
    // loop from 100 to 499, a position of 520 becomes 100 + 20 % 400 = 120.
    if (body > 0 && s->pos > s->loopEnd) s->pos = s->loopStart + (s->pos - s->loopEnd - 1) % body;
  }
  return count;
}

int Packets(SFILTERNODE* n, int count, float*, float* out, int) {
  UNPACKVORNL3STATE* s = State(n);
  UnpackPacketSource& p = s->packets;
  p.Settle();
  CVornLayer3DecF* d = s->shared != nullptr ? s->shared->decoder : nullptr;
  int done = 0;
  while (done < count) {
    if (p.Left() <= 0) {
      bool first = false;
      if (!p.Next(&first)) {
        if (done > 0) std::fill(out + done, out + count, 0.0f);
        break;
      }
      // Both stages of a pair step through the packets with their own cursor, but only the
      // decoding one feeds. Feeding from the reader too would disturb the decoder under channel 0.
      if (!s->reader && d != nullptr) {
        if (first) d->Reset(); else d->Abandon();
        d->Feed(p.data, SFILTERI_packetbytes(p.data), p.length);
      }
      continue;
    }
    const int want = std::min(count - done, p.Left());
    const int got = Take(s, out + done, want);
    // Data that ends before its frames do leaves the rest of the packet silent.
    std::fill(out + done + got, out + done + want, 0.0f);
    if (got < want && !s->reader && d != nullptr) d->Abandon();
    done += want;
    p.pos += want;
    p.taken += want;
    s->pos += want;
  }
  return p.taken;
}

int Frame(SFILTERNODE* n) { return State(n)->pos; }

void Release(SFILTERNODE* n) {
  UNPACKVORNL3STATE* s = State(n);
  VORNL3SHARED* r = s->shared;
  if (r == nullptr) return;
  s->shared = nullptr;
  // A record still waiting for its channel 1 is withdrawn, so that a later init can't pick up one
  // that has been freed.
  for (VORNL3SHARED*& p : gPending)
    if (p == r) p = nullptr;
  if (--r->users > 0) {
    // The stage that stays starts from an empty queue. A remaining reader then finds nothing and
    // plays silence, and a remaining channel 0 goes back to using the buffer as scratch.
    r->read = r->written = 0;
    return;
  }
  delete r->decoder;
  if (r->buffer) SNDI_Delete(r->buffer);
  // The record came from PlimNew, so it goes back through PlimDelete; it has no destructor work to
  // do.
  PlimDelete(r);
}

UNPACKVORNL3STATE* Init(SFILTERNODE* node, UNPACKINITPARAMS* p, int kind, SFilterProcess process) {
  const uint8_t channel = node->arg;
  UNPACKVORNL3STATE* s = new (node) UNPACKVORNL3STATE{};
  s->node.process = process;
  s->node.release = Release;
  s->node.arg = channel;
  s->channel = channel;
  s->length = std::max(p->length, 0);
  p->frameQuery = Frame;
  // Pairs are matched by order and stage kind alone, so the two inits of a sample must follow each
  // other. Taking the record empties the place, and a further channel 1 then gets a record of its
  // own.
  if (p->channels == 2 && channel == 1 && gPending[kind] != nullptr) {
    s->shared = gPending[kind];
    gPending[kind] = nullptr;
    s->shared->users = 2;
    s->reader = 1;
    return s;
  }
  void* block = PlimNew(sizeof(VORNL3SHARED));
  if (block == nullptr) return s;  // no record: the stage plays silence
  VORNL3SHARED* r = new (block) VORNL3SHARED{};
  r->decoder = NewDecoder<CVornLayer3DecF>();
  r->length = s->length;
  r->channels = p->channels;
  if (r->decoder) r->decoder->Reset();
  s->shared = r;
  if (p->channels == 2 && channel == 0) gPending[kind] = r;
  return s;
}

}  // namespace

void SFILTER_unpackvornlayer3init(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  UNPACKVORNL3STATE* s = Init(node, p, kUnpackOneShot, OneShot);
  if (!s->reader && s->shared && s->shared->decoder)
    s->shared->decoder->Feed(static_cast<const uint8_t*>(p->data), p->bytes, s->length);
}

void SFILTER_unpackvornlayer3linit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  UNPACKVORNL3STATE* s = Init(node, p, kUnpackLooping, Looping);
  // The reader needs the loop points as well, to wrap its position.
  s->loopEnd = std::max(p->loopEnd, 0);
  s->loopStart = std::clamp(p->loopStart, 0, s->loopEnd);
  s->loopData = static_cast<const uint8_t*>(p->data2);
  s->loopBytes = p->bytes2;
  if (!s->reader && s->shared && s->shared->decoder)
    s->shared->decoder->Feed(static_cast<const uint8_t*>(p->data), p->bytes, s->loopStart);
}

void SFILTER_unpackvornlayer3pinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  UNPACKVORNL3STATE* s = Init(node, p, kUnpackPacket, Packets);
  s->packets.Attach(p);
  p->frameQuery = nullptr;
}

void SNDSYS_linkvornlayer3() {
  const int format = MIXI_unpackformat(23);
  MIXI_setunpack(format, kUnpackOneShot, SFILTER_unpackvornlayer3init, int(sizeof(UNPACKVORNL3STATE)));
  MIXI_setunpack(format, kUnpackLooping, SFILTER_unpackvornlayer3linit, int(sizeof(UNPACKVORNL3STATE)));
  MIXI_setunpack(format, kUnpackPacket, SFILTER_unpackvornlayer3pinit, int(sizeof(UNPACKVORNL3STATE)));
}

}  // namespace Snd
