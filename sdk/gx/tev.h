// Texture environment: sixteen stages of colour and alpha combiners over
// rasterised colours, texture samples, registers and konstant colours, with
// swap tables and indirect texture-coordinate offsets.
#pragma once

#include <cstdint>

#include "sdk/gx/lanes.h"
#include "sdk/gx/state.h"
#include "sdk/gx/texture_sampler.h"

namespace sdk::gx {

// What the rasteriser hands the environment for one pixel.
struct TevInputs {
  int32_t ras[2][4];  // lit colours 0..255
  float s[8], t[8];   // texture coordinates, normalised (after projection)
  float dsdx[8], dsdy[8], dtdx[8], dtdy[8];
};

// The combined colour (0..255 per channel) of the last active stage.
void RunTev(const PixelState& st, const TevInputs& in, uint8_t out[4]);

// One combiner step, exposed for tests: the result of a colour or alpha unit
// for one channel (a, b, c use their low 8 bits; d is signed).
int32_t TevCombine(int32_t a, int32_t b, int32_t c, int32_t d, uint32_t op, uint32_t bias,
                   uint32_t scale, bool clamp);

struct DecodedTexture;
struct TevLaneInputs;
struct TevLaneScratch;

// The environment of one draw state reduced, once, to what its pixels need:
// konstant colours and swap tables resolved, inputs turned into offsets into a
// scratch table, textures and their sizes looked up. States with indirect or
// comparison stages keep the general path (RunTev).
struct TevProgram {
  // Scratch slots, four values each: registers, this stage's texel and lit
  // colour, the constants, then each stage's konstant colour and alpha.
  static constexpr uint32_t kTex = 4, kRas = 5, kZero = 6, kOne = 7, kHalf = 8, kKonst = 9;
  static constexpr uint32_t kSlots = kKonst + 2 * 16;
  struct Stage {
    const DecodedTexture* tex;  // null: the texel reads as white
    const TexObjState* obj;
    float width, height;        // level-0 size, scales normalised coordinates
    uint8_t coord;
    bool lod;                   // the level of detail needs the derivatives
    bool linear;                // without lod: level 0, bilinear magnification
    bool lodLanes;              // with lod: sampled eight at a time (SampleLodLanes)
    uint8_t ras;                // lit colour 0 or 1; 2: zero
    uint8_t rasSwap[4], texSwap[4];
    bool rasStraight, texStraight;  // the swap tables leave the channels in place
    uint16_t in[4][4];          // offsets into the scratch table, by input and lane
    uint8_t colorOut, alphaOut;
    // The common forms of a unit take shortcuts: kPass gives d (clamped),
    // kCopy d where it cannot need the clamp (not a register), kModulate
    // b * c, kScaled b * c scaled (clamped); kGeneral runs the whole formula.
    enum Form : uint8_t { kGeneral, kPass, kModulate, kCopy, kScaled };
    Form colorForm, alphaForm;
    // Per lane (red, green, blue, alpha): the combiner's sign, bias, scale
    // (multiplier and its log2, rounding, shift) and clamp range, so one
    // formula serves every operation.
    int32_t sign[4], bias[4], mul[4], mulShift[4], round[4], shift[4], lo[4], hi[4];
  };
  // RunTevLanes for this processor.
  using LanesFn = void (*)(const TevProgram&, TevLaneScratch&, const TevLaneInputs&, uint32_t, LaneI*);
  LanesFn runLanes = nullptr;
  bool general = true;         // RunTev must be used
  uint32_t numStages = 0;
  uint8_t rasUsed = 0;         // bit per lit colour some stage reads
  uint8_t coordsUsed = 0;      // bit per texture coordinate some stage samples with
  uint8_t derivUsed = 0;       // bit per texture coordinate whose derivatives are read
  uint16_t regsWritten = 0;    // bit register * 4 + channel per register channel a stage writes
  // Of those, the channels a stage reads before any stage has written them in
  // the same pixel: only these must be given their starting value again.
  uint16_t regsReset = 0;
  bool outInRange = false;     // the last stage's colour needs no final clamp
  // One stage that copies lit colour channels or constants into the output
  // (vertex-coloured draws): each channel is lit channel source[c] (colour *
  // 4 + channel) or, with source 8, the value value[c]; no scratch is used.
  bool direct = false;
  uint8_t directSource[4] = {};
  int32_t directValue[4] = {};
  int32_t konst[16][2][4];
  int32_t reg[4][4];
  Stage stage[16];
};

// What the rasteriser hands the environment for eight pixels.
struct TevLaneInputs {
  LaneI ras[2][4];  // lit colours by channel
  LaneF s[8], t[8];
  LaneF dsdx[8], dsdy[8], dtdx[8], dtdy[8];
};

// The scratch table of a compiled environment for eight pixels: slot * 4 +
// channel, as the program's offsets count.
struct TevLaneScratch {
  LaneI v[TevProgram::kSlots * 4];
  // Per stage: the last derivatives a level of detail was worked out from,
  // the lanes it was for, and the levels it chose.
  struct LodMemo {
    LaneF dsdx, dtdx, dsdy, dtdy;
    LodChoice choice;
    uint32_t live;
  };
  LodMemo lod[16];
  // Per stage: the column blend of the rows its last samples with one t read.
  RowBlend rows[16];
};

void CompileTev(const PixelState& st, TevProgram* prog);
// Fills the constant slots and the registers' starting values; once for each
// program drawn with.
void PrepareTevLanes(const TevProgram& prog, TevLaneScratch* scratch);
// Gives, lane by lane, what RunTev gives for the state the program was
// compiled from: out[channel] 0..255. Lanes outside `live` (bit per lane) may
// give anything.
GX_LANE_INLINE void RunTevLanes(const TevProgram& prog, TevLaneScratch& scratch, const TevLaneInputs& in,
                                uint32_t live, LaneI out[4]) {
  if (prog.direct) {
    GX_UNROLL
    for (int c = 0; c < 4; ++c) {
      const uint32_t src = prog.directSource[c];
      out[c] = src < 8 ? in.ras[src >> 2][src & 3] : SplatI(prog.directValue[c]);
    }
    return;
  }
  prog.runLanes(prog, scratch, in, live, out);
}

}  // namespace sdk::gx
