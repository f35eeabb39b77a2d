// The MAD picture decoder: a 16-bit-word bit reader, the run/level and motion
// code tables, the dequantiser, the 8x8 inverse transform and the macroblock
// reconstruction. Decoder state is module state: one stream decodes at a time.
#pragma once

#include <cstdint>

// One code of the coefficient table: run, level (positive; the sign is an extra
// bit after the code), the code's bits without the sign and their count.
struct MAD_COEFCODE {
  uint8_t run;
  uint8_t level;
  uint16_t code;
  uint8_t length;
};
extern const MAD_COEFCODE MAD_coefcodes[];
extern const int MAD_numcoefcodes;
// The intra quantiser matrix in row-major order, and the zig-zag scan.
extern const uint8_t MAD_quantmatrix[64];
extern const uint8_t MAD_scan[64];

// Prepares decoding of one picture's bit stream of size bytes. Builds the lookup
// tables on the first call.
void MAD_initdecode(const uint8_t* bitstream, int size, bool predicted, int quantiser);

// Decodes the macroblock at luma (x, y) of a width x height picture (multiples of
// 16) into the destination planes. False for a corrupt stream: a coefficient past
// the block, a vector leaving the reference plane, a predicted block without
// reference, or a read past the end of the stream; the macroblock is then left as
// decoded so far.
bool MAD_decodemacroblock(const uint8_t* refY, const uint8_t* refU, const uint8_t* refV, uint8_t* dstY,
                          uint8_t* dstU, uint8_t* dstV, int width, int height, int x, int y);

// The 8-point transform and the two-pass inverse transform, exposed for tests:
// in holds 64 coefficients indexed 8u + v, out the 64 results row-major.
void MAD_idct(const int32_t* in, int32_t* out);
// The dequantisation multiplier of coefficient k for a quantiser.
int32_t MAD_dequant(int k, int quantiser);
