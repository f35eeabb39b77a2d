// The key vocabulary of particle descriptors, behaviours, materials and
// waveforms, bound to the fields they write.
#include <cstddef>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/particledescriptor.h"
#include "effects/pyrelfx/particlematerial.h"
#include "effects/pyrelfx/pyrelparticles.h"
#include "effects/pyrelfx/pyreltext.h"

namespace {
// Counts entries with sizeof, so the argument must be the array itself and not a pointer. These
// arrays have no closing row, unlike the member token arrays, which are passed without a count and
// end with a null key.
#define PYREL_KEYS(array) cKeyStringTable(sizeof(array) / sizeof(array[0]), array)
// A row records where a field lies inside its struct, so one table serves any object of that type.
// The row's kind has to match the field's type and width.
#define OFF(type, field) uint32_t(offsetof(type, field))
// Puts the address of a name table into a row's second column, which holds the bit mask in flag
// rows. Only the address is kept, so the table must live as long as the rows.
#define NAMES(table) reinterpret_cast<uintptr_t>(&(table))

// The leading number is the value that goes with the name, and here it equals the position: MESH
// is entry 5 with value 5.
cKeyStringTable::Entry gShapeStrings[] = {{0, "SPRITE", 0}, {1, "QUAD", 0}, {2, "BOX", 0},
                                          {3, "TILT", 0},   {4, "AXIS", 0}, {5, "MESH", 0}};
cKeyStringTable::Entry gRGBVarStrings[] = {{0, "NONE", 0}, {1, "INDEPENDENT", 0}, {2, "LINEAR", 0}};
cKeyStringTable::Entry gWaveTypeStrings[] = {{0, "null", 0},     {1, "NOISE", 0},    {2, "NOISE_SMOOTH", 0},
                                             {3, "SQUARE", 0},   {4, "SAW", 0},      {5, "SAW_INV", 0},
                                             {6, "SIN", 0},      {7, "TRIANGLE", 0}};
// The largest value is 25, which fits the one-byte BLEND_MODE row of materials; the
// post-processing tint keeps the same values in a 32-bit field.
cKeyStringTable::Entry gBlendModeStrings[] = {
    {0, "COPYRGB", 0},           {1, "SRCALPHA", 0},           {2, "SRCALPHA_KEEP", 0},
    {3, "COPYALPHA", 0},         {4, "DESTALPHA", 0},          {5, "DESTALPHA_KEEP", 0},
    {6, "SRCALPHA_ADD", 0},      {7, "DESTALPHA_ADD", 0},      {8, "SRCALPHA_SUB", 0},
    {9, "DESTALPHA_SUB", 0},     {10, "SRCDEST_5050", 0},      {11, "SRCALPHA_ADD_KEEP", 0},
    {12, "DESTALPHA_ADD_KEEP", 0}, {13, "COPYRGB_KEEP", 0},    {14, "SRCINVALPHA", 0},
    {15, "SRCINVALPHA_KEEP", 0}, {16, "DESTINVALPHA", 0},      {17, "DESTINVALPHA_KEEP", 0},
    {18, "SRCALPHA_LIGHTMAP", 0}, {19, "SRCALPHA_LIGHTMAP_KEEP", 0}, {20, "ADD_SRCALPHA", 0},
    {21, "ADD_SRCALPHA_KEEP", 0}, {22, "ZWRITE_ONLY", 0},      {23, "SRCMINUSDEST", 0},
    {24, "DESTMINUSSRC", 0},     {25, "SRCADDDEST", 0}};
cKeyStringTable::Entry gAlphaTestStrings[] = {{0, "NEVER", 0}, {1, "ALWAYS", 0}, {2, "LESS", 0},
                                              {3, "LEQUAL", 0}, {4, "EQUAL", 0}, {5, "GEQUAL", 0},
                                              {6, "GREATER", 0}, {7, "NOTEQUAL", 0}};
// The order differs from that of the alpha tests: LESS is 2 there and 5 here, GEQUAL is 5 there
// and 2 here. The two tables can't be merged or swapped.
cKeyStringTable::Entry gZTestStrings[] = {{0, "NEVER", 0},   {1, "ALWAYS", 0}, {2, "GEQUAL", 0},
                                          {3, "GREATER", 0}, {4, "LEQUAL", 0}, {5, "LESS", 0}};
// Position 0 is taken by null, so the four real heads have values 1 to 4. The waveform list after
// it has no such entry and gives 0 to WAVEFORM_ALPHA.
cKeyStringTable::Entry gSectionStrings[] = {
    {0, "null", 0}, {1, "DESCRIPTOR", 0}, {2, "BEHAVIOUR", 0}, {3, "MATERIAL", 0}, {4, "WAVEFORM", 0}};
cKeyStringTable::Entry gBehWaveStrings[] = {{0, "WAVEFORM_ALPHA", 0}, {1, "WAVEFORM_RGB", 0},
                                            {2, "WAVEFORM_X", 0},     {3, "WAVEFORM_Y", 0},
                                            {4, "WAVEFORM_Z", 0}};

// The token rows below store the addresses of these six tables through NAMES, so the tables have
// to be objects that last for the whole run.
cKeyStringTable gShapeTable = PYREL_KEYS(gShapeStrings);
cKeyStringTable gRGBVarTable = PYREL_KEYS(gRGBVarStrings);
cKeyStringTable gWaveTypeTable = PYREL_KEYS(gWaveTypeStrings);
cKeyStringTable gBlendModeTable = PYREL_KEYS(gBlendModeStrings);
cKeyStringTable gAlphaTestTable = PYREL_KEYS(gAlphaTestStrings);
cKeyStringTable gZTestTable = PYREL_KEYS(gZTestStrings);

using D = cParticleDescriptor;
// Columns are kind, mask or name table, offset, key and a zero. The six flag rows share mFlags and
// differ by mask, while EMITTER_LIFE_INFINITE is a whole 32-bit field. The row with the null key
// must stay last.
sPyrelMemberToken gDesTokens[] = {
    {PYREL_MEMBER_FP32, 0, OFF(D, mPauseTime), "PAUSE_TIME", 0},
    {PYREL_MEMBER_FP32, 0, OFF(D, mPauseTimeVariance), "PAUSE_TIME_VARIANCE", 0},
    {PYREL_MEMBER_FP32, 0, OFF(D, mRepeatTime), "REPEAT_TIME", 0},
    {PYREL_MEMBER_FP32, 0, OFF(D, mRepeatTimeVariance), "REPEAT_TIME_VARIANCE", 0},
    {PYREL_MEMBER_FP32, 0, OFF(D, mEmitterLifeBase), "EMITTER_LIFE_BASE", 0},
    {PYREL_MEMBER_FP32, 0, OFF(D, mEmitterLifeVariance), "EMITTER_LIFE_VARIANCE", 0},
    {PYREL_MEMBER_U32, 0, OFF(D, mEmitterLifeInfinite), "EMITTER_LIFE_INFINITE", 0},
    {PYREL_MEMBER_FLAG, PD_DO_REPEAT, OFF(D, mFlags), "DO_REPEAT", 0},
    {PYREL_MEMBER_FLAG, PD_CELL_RENDER_FLAG, OFF(D, mFlags), "CELL_RENDER_FLAG", 0},
    {PYREL_MEMBER_FLAG, PD_DYNAMIC_PLACEMENT_FLAG, OFF(D, mFlags), "DYNAMIC_PLACEMENT_FLAG", 0},
    {PYREL_MEMBER_FLAG, PD_DO_IGNORE_ROT, OFF(D, mFlags), "DO_IGNORE_ROT", 0},
    {PYREL_MEMBER_FLAG, PD_DO_PREFORM, OFF(D, mFlags), "DO_PREFORM", 0},
    {PYREL_MEMBER_FLAG, PD_DISABLED_FLAG, OFF(D, mFlags), "DISABLED_FLAG", 0},
    {PYREL_MEMBER_U32, 0, OFF(D, mLodGroup), "LODGROUP", 0},
    {PYREL_MEMBER_U32, 0, OFF(D, mRenderGroup), "RENDERGROUP", 0},
    {PYREL_MEMBER_U32, NAMES(gShapeTable), OFF(D, mShape), "SHAPE", 0},
    {PYREL_MEMBER_STRING, 0, OFF(D, mName), "NAME", 0},
    {0, 0, 0, nullptr, 0},
};

using B = cParticleBehaviour;
// The four macros fix the struct and the kind. Pick the one that matches the field: a BRGBA row on
// a vector would still compile, as offsetof takes a field of any type.
#define BFLAG(mask, key) {PYREL_MEMBER_FLAG, mask, OFF(B, mFlags), key, 0}
#define BVEC(field, key) {PYREL_MEMBER_VECTOR, 0, OFF(B, field), key, 0}
#define BRGBA(field, key) {PYREL_MEMBER_RGBA, 0, OFF(B, field), key, 0}
#define BFP(field, key) {PYREL_MEMBER_FP32, 0, OFF(B, field), key, 0}
// The key is the word in the text, and the field name may differ: SIZEXYZ_BASE goes with
// mSizeBase. Changing a key cuts off files that use the old word. The colour-step flags are shifts
// of PB_DO_COLOURSTEP0, DO_COLOURSTEP2 being that mask moved up by 2, so the three positions above
// it must stay reserved for them. The DO_WAVE rows are only switches; the waveform numbers have
// their own rows in gWaveTokens.
sPyrelMemberToken gBehTokens[] = {
    BFLAG(PB_DO_ROTATE, "DO_ROTATE"), BFLAG(PB_DO_REVERSE, "DO_REVERSE"), BFLAG(PB_DO_RADIAL, "DO_RADIAL"),
    BFLAG(PB_DO_OFFSETROT, "DO_OFFSETROT"), BFLAG(PB_DO_ROTXYZ, "DO_ROTXYZ"), BFLAG(PB_DO_SIZEXYZ, "DO_SIZEXYZ"),
    BFLAG(PB_DO_DRAG, "DO_DRAG"), BFLAG(PB_DO_BURST, "DO_BURST"), BFLAG(PB_DO_INHERITVEL, "DO_INHERITVEL"),
    BFLAG(PB_DO_CLONE, "DO_CLONE"), BFLAG(PB_DO_WAVEALPHA, "DO_WAVEALPHA"), BFLAG(PB_DO_WAVERGB, "DO_WAVERGB"),
    BFLAG(PB_DO_WAVEX, "DO_WAVEX"), BFLAG(PB_DO_WAVEY, "DO_WAVEY"), BFLAG(PB_DO_WAVEZ, "DO_WAVEZ"),
    BFLAG(PB_DO_COLOURSTEP0, "DO_COLOURSTEP0"), BFLAG(PB_DO_COLOURSTEP0 << 1, "DO_COLOURSTEP1"),
    BFLAG(PB_DO_COLOURSTEP0 << 2, "DO_COLOURSTEP2"), BFLAG(PB_DO_COLOURSTEP0 << 3, "DO_COLOURSTEP3"),
    BVEC(mAccBase, "ACC_BASE"), BVEC(mAccVariance, "ACC_VARIANCE"), BVEC(mAxisBase, "AXIS_BASE"),
    BVEC(mOffsetRotBase, "OFFSETROTXYZ_BASE"), BVEC(mOffsetRotVariance, "OFFSETROTXYZ_VARIANCE"),
    BVEC(mOffsetRotVelBase, "OFFSETROTXYZ_VEL_BASE"), BVEC(mOffsetRotVelVariance, "OFFSETROTXYZ_VEL_VARIANCE"),
    BVEC(mOffsetRotAccBase, "OFFSETROTXYZ_ACC_BASE"), BVEC(mOffsetRotAccVariance, "OFFSETROTXYZ_ACC_VARIANCE"),
    BVEC(mRotBase, "ROTXYZ_BASE"), BVEC(mRotVariance, "ROTXYZ_VARIANCE"), BVEC(mRotVelBase, "ROTXYZ_VEL_BASE"),
    BVEC(mRotVelVariance, "ROTXYZ_VEL_VARIANCE"), BVEC(mRotAccBase, "ROTXYZ_ACC_BASE"),
    BVEC(mRotAccVariance, "ROTXYZ_ACC_VARIANCE"), BVEC(mPivotPoint, "PIVOT_POINT"), BVEC(mPosBase, "POS_BASE"),
    BVEC(mPosVariance, "POS_VARIANCE"), BVEC(mRingRadius, "RING_RADIUS"), BVEC(mSizeBase, "SIZEXYZ_BASE"),
    BVEC(mSizeVariance, "SIZEXYZ_VARIANCE"), BVEC(mSizeVelBase, "SIZEXYZ_VEL_BASE"),
    BVEC(mSizeVelVariance, "SIZEXYZ_VEL_VARIANCE"), BVEC(mSizeAccBase, "SIZEXYZ_ACC_BASE"),
    BVEC(mSizeAccVariance, "SIZEXYZ_ACC_VARIANCE"), BVEC(mVelBase, "VEL_BASE"), BVEC(mVelVariance, "VEL_VARIANCE"),
    BRGBA(mRGBA0, "RGBA0"), BRGBA(mRGBA1, "RGBA1"), BRGBA(mColour[0], "COLOUR0"), BRGBA(mColour[1], "COLOUR1"),
    BRGBA(mColour[2], "COLOUR2"), BRGBA(mColour[3], "COLOUR3"),
    BFP(mColourTime[0], "COLOUR_TIME0"), BFP(mColourTime[1], "COLOUR_TIME1"), BFP(mColourTime[2], "COLOUR_TIME2"),
    BFP(mColourTime[3], "COLOUR_TIME3"), BFP(mAlphaFadeIn, "ALPHA_FADEIN"), BFP(mAlphaFadeOut, "ALPHA_FADEOUT"),
    BFP(mCellSize, "CELL_SIZE"), BFP(mCloneScaleInTime, "CLONE_SCALEIN_TIME"), BFP(mDragFactor, "DRAG_FACTOR"),
    BFP(mMass, "MASS"), BFP(mEmissionRateBase, "EMISSION_RATE_BASE"),
    BFP(mEmissionRateVariance, "EMISSION_RATE_VARIANCE"), BFP(mLifeBase, "LIFE_BASE"),
    BFP(mLifeVariance, "LIFE_VARIANCE"), BFP(mRadius, "RADIUS"), BFP(mScale, "SCALE"),
    {PYREL_MEMBER_U32, NAMES(gRGBVarTable), OFF(B, mRGBAVarianceMode), "RGBA_VARIANCE_MODE", 0},
    {PYREL_MEMBER_U32, 0, OFF(B, mEmissionCountClamp), "EMISSION_COUNT_CLAMP", 0},
    {0, 0, 0, nullptr, 0},
};

using M = cParticleMaterial;
// One-byte rows must stay on one-byte fields: a 32-bit write at the offset of mBlendMode would
// spill into what follows it. Each test is split in two, an ENABLE flag in mFlags and a mode in
// its own field, so a text that wants a test has to deal with both.
sPyrelMemberToken gMatTokens[] = {
    {PYREL_MEMBER_STRING, 0, OFF(M, mTextureName), "TEXTURE", 0},
    {PYREL_MEMBER_STRING, 0, OFF(M, mMeshName), "MESH", 0},
    {PYREL_MEMBER_STRING, 0, OFF(M, mLayerGroupName), "LAYERGROUPNAME", 0},
    {PYREL_MEMBER_FLAG, PM_FLAG_MULTIFRAME, OFF(M, mFlags), "FLAG_MULTIFRAME", 0},
    {PYREL_MEMBER_FLAG, PM_FLAG_INTERFRAMEBLEND, OFF(M, mFlags), "FLAG_INTERFRAMEBLEND", 0},
    {PYREL_MEMBER_FLAG, PM_ALPHA_TEST_ENABLE, OFF(M, mFlags), "ALPHA_TEST_ENABLE", 0},
    {PYREL_MEMBER_FLAG, PM_Z_TEST_ENABLE, OFF(M, mFlags), "Z_TEST_ENABLE", 0},
    {PYREL_MEMBER_FLAG, PM_Z_WRITE_ENABLE, OFF(M, mFlags), "Z_WRITE_ENABLE", 0},
    {PYREL_MEMBER_FLAG, PM_FLAG_LAYERGROUP, OFF(M, mFlags), "FLAG_LAYERGROUP", 0},
    {PYREL_MEMBER_FLAG, PM_FLAG_WRAP_U, OFF(M, mFlags), "FLAG_WRAP_U", 0},
    {PYREL_MEMBER_FLAG, PM_FLAG_WRAP_V, OFF(M, mFlags), "FLAG_WRAP_V", 0},
    {PYREL_MEMBER_S32, 0, OFF(M, mFrameBase), "FRAME_BASE", 0},
    {PYREL_MEMBER_S32, 0, OFF(M, mFrameVariance), "FRAME_VARIANCE", 0},
    {PYREL_MEMBER_U8, 0, OFF(M, mXFrames), "XFRAMES", 0},
    {PYREL_MEMBER_U8, 0, OFF(M, mYFrames), "YFRAMES", 0},
    {PYREL_MEMBER_U8, 0, OFF(M, mFps), "FPS", 0},
    {PYREL_MEMBER_U8, NAMES(gBlendModeTable), OFF(M, mBlendMode), "BLEND_MODE", 0},
    {PYREL_MEMBER_U8, NAMES(gAlphaTestTable), OFF(M, mAlphaTestMode), "ALPHA_TEST_MODE", 0},
    {PYREL_MEMBER_U8, 0, OFF(M, mAlphaTestValue), "ALPHA_TEST_VALUE", 0},
    {PYREL_MEMBER_U8, NAMES(gZTestTable), OFF(M, mZTestMode), "Z_TEST_MODE", 0},
    {0, 0, 0, nullptr, 0},
};

using W = cParticleWaveForm;
// Each of the six numbers has a variance partner. The clamp keys are spelled CLAMP_MIN but
// CLAMPMIN_VARIANCE, and the text has to use them that way.
sPyrelMemberToken gWaveTokens[] = {
    {PYREL_MEMBER_U32, NAMES(gWaveTypeTable), OFF(W, mType), "TYPE", 0},
    {PYREL_MEMBER_FP32, 0, OFF(W, mBase), "BASE", 0},
    {PYREL_MEMBER_FP32, 0, OFF(W, mPhase), "PHASE", 0},
    {PYREL_MEMBER_FP32, 0, OFF(W, mFreq), "FREQ", 0},
    {PYREL_MEMBER_FP32, 0, OFF(W, mAmp), "AMP", 0},
    {PYREL_MEMBER_FP32, 0, OFF(W, mClampMin), "CLAMP_MIN", 0},
    {PYREL_MEMBER_FP32, 0, OFF(W, mClampMax), "CLAMP_MAX", 0},
    {PYREL_MEMBER_FP32, 0, OFF(W, mBaseVariance), "BASE_VARIANCE", 0},
    {PYREL_MEMBER_FP32, 0, OFF(W, mPhaseVariance), "PHASE_VARIANCE", 0},
    {PYREL_MEMBER_FP32, 0, OFF(W, mFreqVariance), "FREQ_VARIANCE", 0},
    {PYREL_MEMBER_FP32, 0, OFF(W, mAmpVariance), "AMP_VARIANCE", 0},
    {PYREL_MEMBER_FP32, 0, OFF(W, mClampMinVariance), "CLAMPMIN_VARIANCE", 0},
    {PYREL_MEMBER_FP32, 0, OFF(W, mClampMaxVariance), "CLAMPMAX_VARIANCE", 0},
    {0, 0, 0, nullptr, 0},
};
}  // namespace

// Another file takes the address of this table while its own token rows are initialised. That
// needs only the address of a file-scope object, so it works whichever file is initialised first.
const cKeyStringTable& PyrelBlendModeTable() { return gBlendModeTable; }

// The table is built on the first call and the same object is returned from then on, so callers
// may keep the reference.
const cPyrelTokenTable& PyrelParticleDescriptorTokens() {
  static const cPyrelTokenTable t(gDesTokens);
  return t;
}
const cPyrelTokenTable& PyrelParticleBehaviourTokens() {
  static const cPyrelTokenTable t(gBehTokens);
  return t;
}
const cPyrelTokenTable& PyrelParticleMaterialTokens() {
  static const cPyrelTokenTable t(gMatTokens);
  return t;
}
// Offsets here count from the start of a cParticleWaveForm, so the object used with this table
// must be the waveform itself, not whatever holds it.
const cPyrelTokenTable& PyrelParticleWaveTokens() {
  static const cPyrelTokenTable t(gWaveTokens);
  return t;
}
// This one can be a function static, unlike the name tables above, since no token row holds its
// address.
const cKeyStringTable& PyrelParticleSectionTable() {
  static const cKeyStringTable t = PYREL_KEYS(gSectionStrings);
  return t;
}
// The value is the position, in the same order as the flags DO_WAVEALPHA to DO_WAVEZ: 0 for alpha,
// 1 for RGB, 2 to 4 for X, Y and Z.
const cKeyStringTable& PyrelParticleBehWaveTable() {
  static const cKeyStringTable t = PYREL_KEYS(gBehWaveStrings);
  return t;
}
