/*
 * Decodes XA ADPCM into float samples for one-shot, looping and packet-fed voices. Init records
 * the sample's data and version in a state built over the node, and the process functions then
 * pull samples through Decode. The version decides how a loop restarts: from 3 on, the loop body
 * is a stream of its own, while before that Rewind returns to a block inside the single stream.
 * That older path depends on the looping init having stopped the decoder exactly at a block edge.
 */
#include "audio/engine/unpack/unpackxa.h"

#include <algorithm>

#include "audio/engine/unpack/sndunpack.h"

namespace Snd {
namespace {

UNPACKXASTATE* State(SFILTERNODE* n) { return reinterpret_cast<UNPACKXASTATE*>(n); }
int Decode(UNPACKXASTATE* s, float* out, int n) { return s->decoder ? s->decoder->Decode(out, n) : 0; }
void Feed(UNPACKXASTATE* s, const uint8_t* data, size_t bytes, int samples) {
  if (s->decoder) s->decoder->Feed(data, bytes, samples);
}
// Reads a signed big-endian 16-bit value: bytes FF 38 make 65336, which as int16_t is -200.
float Be16(const uint8_t* p) { return float(int16_t(uint16_t(p[0] << 8 | p[1]))); }

int OneShot(SFILTERNODE* n, int count, float*, float* out, int) {
  UNPACKXASTATE* s = State(n);
  if (s->pos >= s->length) return -1;
  const int got = Decode(s, out, std::min(count, s->length - s->pos));
  std::fill(out + got, out + count, 0.0f);
  // An empty decode jumps to the end, so the block in hand is silent and the next call returns -1.
  s->pos = got > 0 ? s->pos + got : s->length;
  return count;
}

// Starts the loop again: a second stream, or the block holding the loop start
// with the filter state it had the first time round.
void Rewind(UNPACKXASTATE* s) {
  const int body = s->loopEnd - s->loopStart + 1;
  if (s->version >= 3) {
    s->pos = s->loopStart;
    Feed(s, s->loopData, s->loopBytes, body);
    return;
  }
  // Decoding can only restart at a block edge, so the loop start is rounded down. If a block held
  // 28 samples, a loop start of 100 would give 84.
  const int blockStart = s->loopStart / CVornXABLKDecf::kBlockSamples * CVornXABLKDecf::kBlockSamples;
  const uint8_t* block = s->data + s->loopBlockOffset;
  const size_t left = s->dataBytes > s->loopBlockOffset ? s->dataBytes - s->loopBlockOffset : 0;
  if (!s->haveLoopState) {
    // The first time the decoder stands exactly at the block.
    if (s->decoder) s->loopState = s->decoder->GetState();
    s->haveLoopState = true;
    // On this first pass the samples between the block edge and the loop start have not been heard
    // yet, so they are played, not skipped, and pos already stands at blockStart.
    Feed(s, block, left, s->loopEnd + 1 - blockStart);
    return;
  }
  // The filter works from earlier output, so the state saved at this block has to be back before
  // its data is decoded again.
  if (s->decoder) s->decoder->SetState(s->loopState);
  Feed(s, block, left, s->loopEnd + 1 - blockStart);
  float scratch[CVornXABLKDecf::kBlockSamples];
  // Drops the samples ahead of the loop start, 16 in the example of 84 and 100. That is always
  // less than one block, so scratch is large enough.
  Decode(s, scratch, s->loopStart - blockStart);
  s->pos = s->loopStart;
}

int Looping(SFILTERNODE* n, int count, float*, float* out, int) {
  UNPACKXASTATE* s = State(n);
  int done = 0, dry = 0;
  while (done < count) {
    const int got = Decode(s, out + done, count - done);
    if (got == 0) {
      if (++dry > 1) {
        std::fill(out + done, out + count, 0.0f);
        break;
      }
      Rewind(s);
      continue;
    }
    dry = 0;
    done += got;
    s->pos += got;
  }
  return count;
}

int Packets(SFILTERNODE* n, int count, float*, float* out, int) {
  UNPACKXASTATE* s = State(n);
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
      const uint8_t* d = p.data;
      size_t bytes = SFILTERI_packetbytes(d);
      if (s->version < 3 && bytes >= 4) {
        // Before version 3 a packet opens with two 16-bit filter values, which let it decode
        // without the packet before it. They are stripped here so that the decoder sees just the
        // blocks.
        if (s->decoder) s->decoder->SetState({Be16(d), Be16(d + 2)});
        d += 4;
        bytes -= 4;
      }
      Feed(s, d, bytes, p.length);
      continue;
    }
    const int want = std::min(count - done, p.Left());
    const int got = Decode(s, out + done, want);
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

UNPACKXASTATE* Init(SFILTERNODE* node, UNPACKINITPARAMS* p, SFilterProcess process) {
  const uint8_t arg = node->arg;
  UNPACKXASTATE* s = new (node) UNPACKXASTATE{};
  s->node.process = process;
  s->node.release = Release;
  s->node.arg = arg;
  s->decoder = NewDecoder<CVornXABLKDecf>();
  // The data pointer and size are kept because Rewind feeds from the same stream again.
  s->data = static_cast<const uint8_t*>(p->data);
  s->dataBytes = p->bytes;
  s->length = std::max(p->length, 0);
  s->version = p->version;
  p->frameQuery = Frame;
  return s;
}

}  // namespace

void SFILTER_unpackxafinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  UNPACKXASTATE* s = Init(node, p, OneShot);
  Feed(s, s->data, s->dataBytes, s->length);
}

void SFILTER_unpackxalfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  UNPACKXASTATE* s = Init(node, p, Looping);
  s->loopEnd = std::max(p->loopEnd, 0);
  s->loopStart = std::clamp(p->loopStart, 0, s->loopEnd);
  s->loopData = static_cast<const uint8_t*>(p->data2);
  s->loopBytes = p->bytes2;
  if (s->version >= 3) {
    Feed(s, s->data, s->dataBytes, s->loopStart);
    return;
  }
  const int blocks = s->loopStart / CVornXABLKDecf::kBlockSamples;
  size_t at = 0;
  // Blocks differ in size, and a first byte of 0xEE marks a raw one, so the offset has to be found
  // by walking. Compressed, raw, compressed adds up to two kCompressedBytes and one kRawBytes.
  for (int b = 0; s->data != nullptr && b < blocks && at < s->dataBytes; ++b)
    at += s->data[at] == 0xEE ? CVornXABLKDecf::kRawBytes : CVornXABLKDecf::kCompressedBytes;
  s->loopBlockOffset = at;
  // Feeds whole blocks only, without the part block before the loop start, so that the state
  // Rewind saves belongs to the edge at loopBlockOffset.
  Feed(s, s->data, s->dataBytes, blocks * CVornXABLKDecf::kBlockSamples);
}

void SFILTER_unpackxapfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  UNPACKXASTATE* s = Init(node, p, Packets);
  s->packets.Attach(p);
}

void MIXI_initunpackxa() {
  const int format = MIXI_unpackformat(10);
  MIXI_setunpack(format, kUnpackOneShot, SFILTER_unpackxafinit, int(sizeof(UNPACKXASTATE)));
  MIXI_setunpack(format, kUnpackLooping, SFILTER_unpackxalfinit, int(sizeof(UNPACKXASTATE)));
  MIXI_setunpack(format, kUnpackPacket, SFILTER_unpackxapfinit, int(sizeof(UNPACKXASTATE)));
}

}  // namespace Snd
