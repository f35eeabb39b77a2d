// The fixed tables of layer III decoding: Huffman codes, scale-factor bands,
// the synthesis window and the scale-factor length rules.
#pragma once

#include <cstdint>

namespace Snd::L3 {

// One big-value code table: `size` by `size` pairs, pair (x, y) at x * size + y.
struct HuffCodes {
  int size;
  const uint8_t* lengths;
  const uint16_t* codes;
};

// Code tables 0 to 15 (0, 4 and 14 have no codes: size 0), 16 and 24; the
// others borrow 16's or 24's codes with more linbits.
const HuffCodes& BigValueCodes(int table);
int Linbits(int table);
// The count1 tables A (0) and B (1): values 0..15 as vwxy.
const HuffCodes& QuadCodes(int table);

// Scale-factor band boundaries for a sample-rate number 0..8 (44100, 48000,
// 32000, 22050, 24000, 16000, 11025, 12000, 8000): 23 long, 14 short.
const int16_t* LongBands(int rate);
const int16_t* ShortBands(int rate);

// The synthesis window of 512 taps at unit scale.
const float* SynthesisWindow();

extern const uint8_t kPretab[22];
extern const uint8_t kSlen1[16];
extern const uint8_t kSlen2[16];
// Scale-factor counts of the second standard's four partitions: [table][block kind][partition].
extern const uint8_t kLsfPartitions[6][3][4];

}  // namespace Snd::L3
