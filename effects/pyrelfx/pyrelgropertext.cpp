// The material-pass text: GROPER sections of GROPER_PASS sections, each with
// GROPER_UV transforms and named WAVEFORM sections, and their key vocabulary.
#include <cstddef>
#include <strings.h>

#include "effects/pyrelfx/particlebehaviour.h"
#include "effects/pyrelfx/pyrelgropers.h"
#include "effects/pyrelfx/pyrelparticles.h"
#include "effects/pyrelfx/pyrelparts.h"
#include "effects/pyrelfx/pyreltext.h"

namespace {
// The row count comes from sizeof, so the argument must be the array itself; a pointer to its rows
// would give a wrong count.
#define PYREL_KEYS(array) cKeyStringTable(sizeof(array) / sizeof(array[0]), array)
// Packs a key table's address into the integer column of a token, where the flag rows keep their
// bit mask instead.
#define NAMES(table) reinterpret_cast<uintptr_t>(&(table))

cKeyStringTable::Entry gUVTypeStrings[] = {{0, "none", 0},   {1, "ROTATE", 0},  {2, "SCALE", 0},
                                           {3, "SCROLL", 0}, {4, "STRETCH", 0}, {5, "TRANSFORM", 0}};
// The numbering differs from the depth-test names below: LESS is 2 here and 5 there, so a value
// read with one table must not be named with the other.
cKeyStringTable::Entry gAlphaTestStrings[] = {{0, "NEVER", 0}, {1, "ALWAYS", 0}, {2, "LESS", 0},
                                              {3, "LEQUAL", 0}, {4, "EQUAL", 0}, {5, "GEQUAL", 0},
                                              {6, "GREATER", 0}, {7, "NOTEQUAL", 0}};
// A pass that gives no ZTESTMODE keeps the default 2 from cGroperMaterialSettings, which is GEQUAL
// here.
cKeyStringTable::Entry gZTestStrings[] = {{0, "NEVER", 0},   {1, "ALWAYS", 0}, {2, "GEQUAL", 0},
                                          {3, "GREATER", 0}, {4, "LEQUAL", 0}, {5, "LESS", 0}};
cKeyStringTable::Entry gCullStrings[] = {
    {0, "DEFAULT", 0}, {1, "DOUBLESIDED", 0}, {2, "BACKFACED", 0}, {3, "FRONTFACED", 0}};
cKeyStringTable::Entry gGropeStrings[] = {{0, "NONE", 0}, {1, "CONST", 0}, {2, "WAVE", 0}};
// These numbers index cGroperPass::mWaveForms, because GroperTextLoad hands the number it finds
// straight to WaveFormAdd. Both orders have to change together: MIPMAPBIAS is 2, the third slot.
cKeyStringTable::Entry gWaveSlotStrings[] = {
    {0, "ALPHA", 0}, {1, "ALPHATEST", 0}, {2, "MIPMAPBIAS", 0}, {3, "RGB", 0}};
cKeyStringTable::Entry gSurfaceStrings[] = {{0, "TEXTURE", 0}, {1, "ENVMAP", 0}};
// The default mTextureMode of 4 stands for BILINEAR_MIPMAPPED, so renumbering these rows would
// also change passes that name no mode.
cKeyStringTable::Entry gTextureModeStrings[] = {
    {0, "POINTSAMPLE", 0},           {1, "BILINEAR", 0},
    {2, "POINTSAMPLE_MIPMAPPED", 0}, {3, "POINTSAMPLE_LINEARMIPMAPPED", 0},
    {4, "BILINEAR_MIPMAPPED", 0},    {5, "TRILINEAR_MIPMAPPED", 0},
    {6, "ANISOTROPIC2_MIPMAPPED", 0}, {7, "ANISOTROPIC4_MIPMAPPED", 0}};

cKeyStringTable gUVTypeTable = PYREL_KEYS(gUVTypeStrings);
cKeyStringTable gAlphaTestTable = PYREL_KEYS(gAlphaTestStrings);
cKeyStringTable gZTestTable = PYREL_KEYS(gZTestStrings);
cKeyStringTable gCullTable = PYREL_KEYS(gCullStrings);
cKeyStringTable gGropeTable = PYREL_KEYS(gGropeStrings);
cKeyStringTable gWaveSlotTable = PYREL_KEYS(gWaveSlotStrings);
cKeyStringTable gSurfaceTable = PYREL_KEYS(gSurfaceStrings);
cKeyStringTable gTextureModeTable = PYREL_KEYS(gTextureModeStrings);

using P = cGroperPass;
// Offsets are taken from the start of the pass even for members inside mSettings, so one table
// fills both the pass and its nested settings.
#define POFF(field) uint32_t(offsetof(P, field))
#define PFLAG(mask, name) {PYREL_MEMBER_FLAG, mask, POFF(mFlags), name, 0}
// One bit per texture slot, bit i for texture i: FLAG_TEXTURE3_BASE is 0x8, or 1 << 3.
#define BFLAG(mask, name) {PYREL_MEMBER_FLAG, mask, POFF(mBaseTextureFlags), name, 0}
#define SFLAG(mask, name) {PYREL_MEMBER_FLAG, mask, POFF(mSettings.mFlags), name, 0}
#define TEX(i) {PYREL_MEMBER_STRING, 0, POFF(mTextureNames[i]), "TEXTURE" #i, 0}
// The key vocabulary of a GROPER_PASS section; the row with the null name closes it. TEXTURECOUNT
// is a key of its own and is not worked out from the TEXTURE names given. The number of UV
// transforms has no key, because the loader counts the GROPER_UV sections.
sPyrelMemberToken gPassTokens[] = {
    TEX(0), TEX(1), TEX(2), TEX(3), TEX(4), TEX(5), TEX(6), TEX(7),
    PFLAG(GP_FLAG_DISABLED, "FLAG_DISABLED"), PFLAG(GP_FLAG_ANIM_PINGPONG, "FLAG_ANIM_PINGPONG"),
    PFLAG(GP_FLAG_INFINITE, "FLAG_INFINITE"), PFLAG(GP_FLAG_INTERFRAMEBLEND, "FLAG_INTERFRAMEBLEND"),
    PFLAG(GP_FLAG_LOOPING, "FLAG_LOOPING"), PFLAG(GP_FLAG_FOG, "FLAG_FOG"),
    BFLAG(0x1, "FLAG_TEXTURE0_BASE"), BFLAG(0x2, "FLAG_TEXTURE1_BASE"), BFLAG(0x4, "FLAG_TEXTURE2_BASE"),
    BFLAG(0x8, "FLAG_TEXTURE3_BASE"), BFLAG(0x10, "FLAG_TEXTURE4_BASE"), BFLAG(0x20, "FLAG_TEXTURE5_BASE"),
    BFLAG(0x40, "FLAG_TEXTURE6_BASE"), BFLAG(0x80, "FLAG_TEXTURE7_BASE"),
    {PYREL_MEMBER_FP32, 0, POFF(mDuration), "DURATION", 0},
    {PYREL_MEMBER_FP32, 0, POFF(mFadeInTime), "FADEINTIME", 0},
    {PYREL_MEMBER_FP32, 0, POFF(mFadeOutTime), "FADEOUTTIME", 0},
    {PYREL_MEMBER_FP32, 0, POFF(mLoopTime), "LOOPTIME", 0},
    {PYREL_MEMBER_FP32, 0, POFF(mPauseTime), "PAUSETIME", 0},
    {PYREL_MEMBER_FP32, 0, POFF(mAnimSpeed), "ANIMSPEED", 0},
    {PYREL_MEMBER_RGBA, 0, POFF(mRGBA0), "RGBA0", 0},
    {PYREL_MEMBER_RGBA, 0, POFF(mRGBA1), "RGBA1", 0},
    {PYREL_MEMBER_U16, NAMES(gCullTable), POFF(mCullType), "CULLTYPE", 0},
    {PYREL_MEMBER_U8, 0, POFF(mTextureCount), "TEXTURECOUNT", 0},
    {PYREL_MEMBER_U8, NAMES(gGropeTable), POFF(mRGBGrope), "RGBGROPE", 0},
    {PYREL_MEMBER_U8, NAMES(gGropeTable), POFF(mAlphaGrope), "ALPHAGROPE", 0},
    {PYREL_MEMBER_U8, NAMES(gGropeTable), POFF(mMipMapBiasGrope), "MIPMAPBIASGROPE", 0},
    {PYREL_MEMBER_U8, NAMES(gGropeTable), POFF(mAlphaTestGrope), "ALPHATESTGROPE", 0},
    SFLAG(GM_FLAG_ALPHATESTENABLE, "FLAG_ALPHATESTENABLE"), SFLAG(GM_FLAG_ALPHAWRITEDISABLE, "FLAG_ALPHAWRITEDISABLE"),
    SFLAG(GM_FLAG_BIND, "FLAG_BIND"), SFLAG(GM_FLAG_LAYERGROUP, "FLAG_LAYERGROUP"),
    SFLAG(GM_FLAG_RGBWRITEDISABLE, "FLAG_RGBWRITEDISABLE"), SFLAG(GM_FLAG_VERTEXMOD, "FLAG_VERTEXMOD"),
    SFLAG(GM_FLAG_WRAPU, "FLAG_WRAPU"), SFLAG(GM_FLAG_WRAPV, "FLAG_WRAPV"), SFLAG(GM_FLAG_ZWRITE, "FLAG_ZWRITE"),
    {PYREL_MEMBER_S32, 0, POFF(mSettings.mLayer), "LAYER", 0},
    {PYREL_MEMBER_FP32, 0, POFF(mSettings.mMipMapBias), "MIPMAPBIAS", 0},
    {PYREL_MEMBER_U32, NAMES(gSurfaceTable), POFF(mSettings.mSurface), "SURFACE", 0},
    {PYREL_MEMBER_S32, 0, POFF(mSettings.mZBias), "ZBIAS", 0},
    {PYREL_MEMBER_STRING, 0, POFF(mSettings.mRenderRegionName), "RENDERREGIONNAME", 0},
    {PYREL_MEMBER_STRING, 0, POFF(mSettings.mLayerGroupName), "LAYERGROUPNAME", 0},
    {PYREL_MEMBER_U16, reinterpret_cast<uintptr_t>(&PyrelBlendModeTable()), POFF(mSettings.mBlendMode), "BLENDMODE",
     0},
    {PYREL_MEMBER_U16, 0, POFF(mSettings.mBindWidth), "BINDWIDTH", 0},
    {PYREL_MEMBER_U16, 0, POFF(mSettings.mBindHeight), "BINDHEIGHT", 0},
    {PYREL_MEMBER_U8, NAMES(gTextureModeTable), POFF(mSettings.mTextureMode), "TEXTUREMODE", 0},
    {PYREL_MEMBER_U8, NAMES(gAlphaTestTable), POFF(mSettings.mAlphaTestMode), "ALPHATESTMODE", 0},
    {PYREL_MEMBER_U8, 0, POFF(mSettings.mAlphaTestValue), "ALPHATESTVALUE", 0},
    {PYREL_MEMBER_U8, NAMES(gZTestTable), POFF(mSettings.mZTestMode), "ZTESTMODE", 0},
    {0, 0, 0, nullptr, 0}};

using U = cGroperUV;
#define UOFF(field) uint32_t(offsetof(U, field))
// No member here is a string, which is why the loader can pass a null allocator when it reads a
// GROPER_UV section. A string key added here would need the real one.
sPyrelMemberToken gUVTokens[] = {{PYREL_MEMBER_MATRIX, 0, UOFF(mMatrix), "MATRIX", 0},
                                 {PYREL_MEMBER_FP32, 0, UOFF(mBaseU), "BASEU", 0},
                                 {PYREL_MEMBER_FP32, 0, UOFF(mBaseV), "BASEV", 0},
                                 {PYREL_MEMBER_FP32, 0, UOFF(mSpeedU), "SPEEDU", 0},
                                 {PYREL_MEMBER_FP32, 0, UOFF(mSpeedV), "SPEEDV", 0},
                                 {PYREL_MEMBER_FP32, 0, UOFF(mQuantiseU), "QUANTISEU", 0},
                                 {PYREL_MEMBER_FP32, 0, UOFF(mQuantiseV), "QUANTISEV", 0},
                                 {PYREL_MEMBER_U32, NAMES(gUVTypeTable), UOFF(mType), "TYPE", 0},
                                 {0, 0, 0, nullptr, 0}};
// The hash has no key of its own: the loader works it out from NAME once the section has been
// read.
sPyrelMemberToken gGroperTokens[] = {{PYREL_MEMBER_STRING, 0, uint32_t(offsetof(cGroper, mName)), "NAME", 0},
                                     {0, 0, 0, nullptr, 0}};

sPyrelMemberToken gStateTokens[] = {
    {PYREL_MEMBER_STRING, 0, uint32_t(offsetof(cGroperState, mGroperName)), "GROPER", 0}, {0, 0, 0, nullptr, 0}};
// The three bind-group tables serve only the string-freeing functions in this file. A new string
// member needs a row here, or its memory is not given back.
sPyrelMemberToken gBindingTokens[] = {
    {PYREL_MEMBER_FLAG, GBIND_FLAG_CROSSFADE, uint32_t(offsetof(cGroperBinding, mFlags)), "FLAG_CROSSFADE", 0},
    {PYREL_MEMBER_FP32, 0, uint32_t(offsetof(cGroperBinding, mCrossFadeTime)), "CROSSFADETIME", 0},
    {PYREL_MEMBER_STRING, 0, uint32_t(offsetof(cGroperBinding, mScubiVar)), "SCUBI_VAR", 0},
    {0, 0, 0, nullptr, 0}};
sPyrelMemberToken gBindGroupTokens[] = {
    {PYREL_MEMBER_STRING, 0, uint32_t(offsetof(cGroperBindGroup, mBaseTexture)), "BASE_TEXTURE", 0},
    {PYREL_MEMBER_STRING, 0, uint32_t(offsetof(cGroperBindGroup, mScubiNode)), "SCUBI_NODE", 0},
    {PYREL_MEMBER_FLAG, GB_FLAG_GLOBAL, uint32_t(offsetof(cGroperBindGroup, mFlags)), "FLAG_GLOBAL", 0},
    {PYREL_MEMBER_FLAG, GB_FLAG_INSTANCING, uint32_t(offsetof(cGroperBindGroup, mFlags)), "FLAG_INSTANCING", 0},
    {PYREL_MEMBER_FLAG, GB_FLAG_BASEMATERIAL, uint32_t(offsetof(cGroperBindGroup, mFlags)), "FLAG_BASEMATERIAL", 0},
    {0, 0, 0, nullptr, 0}};

// The table is built on the first call, not at program start, so it doesn't depend on the order in
// which other source files set up their globals. The same holds for the two functions below.
const cPyrelTokenTable& PassTokens() {
  static const cPyrelTokenTable t(gPassTokens);
  return t;
}
const cPyrelTokenTable& UVTokens() {
  static const cPyrelTokenTable t(gUVTokens);
  return t;
}
const cPyrelTokenTable& GroperTokens() {
  static const cPyrelTokenTable t(gGroperTokens);
  return t;
}

}  // namespace

// Uses the same token table and allocator as the reading side, so the strings MemberBuild can fill
// in for a pass, its texture names and the two names in its settings, are the ones covered here.
// The pass itself is not freed.
void GroperPassStringsFree(cGroperPass* p) { PassTokens().MemberFree(p, GROPERS::mpAllocator); }
void GroperStringsFree(cGroper* g) { GroperTokens().MemberFree(g, GROPERS::mpAllocator); }
void GroperStateStringsFree(cGroperState* s) {
  static const cPyrelTokenTable t(gStateTokens);
  t.MemberFree(s, GROPERS::mpAllocator);
}
void GroperBindingStringsFree(cGroperBinding* b) {
  static const cPyrelTokenTable t(gBindingTokens);
  t.MemberFree(b, GROPERS::mpAllocator);
}
void GroperBindGroupStringsFree(cGroperBindGroup* b) {
  static const cPyrelTokenTable t(gBindGroupTokens);
  t.MemberFree(b, GROPERS::mpAllocator);
}

// Reads line by line with a small state machine: a section header moves one level in, a closing
// brace one level out, and other lines are key values for the object of the current level.
// Sections it doesn't know, or has no room for, are skipped whole. pos is advanced as lines are
// read, so the caller can go on from where this call stopped.
cGroper* GROPERS::GroperTextLoad(const char* text, unsigned int len, unsigned int& pos) {
  // Waveforms have two levels because their closing brace must lead back to different parents, the
  // pass or the UV transform.
  enum Level { kOutside, kGroper, kPass, kUV, kPassWave, kUVWave };
  Level level = kOutside;
  cGroper* g = nullptr;
  cGroperPass* pass = nullptr;
  cGroperUV* uv = nullptr;
  cParticleWaveForm* wave = nullptr;
  unsigned passNext = 0, uvNext = 0;
  cPyrelArgsParser args;
  bool done = false;
  while (!done && pos < len) {
    pos = args.BuildArgs(text, pos, len);
    // Opening braces carry no information, as the header line before them has already changed the
    // level.
    if (args.Empty() || args.FirstIs('{')) continue;
    const bool close = args.FirstIs('}');
    const bool head = args.IsChunkHeader();
    const char* kw = args.Arg(1);
    switch (level) {
      case kOutside:
        if (close) {
          // A closing brace out here belongs to a section around the gropers, so the search ends
          // and the result is null.
          done = true;
        } else if (head && strcasecmp(kw, "GROPER") == 0 && !g) {
          // The passes are counted ahead so that they can be created as one array; passNext then
          // hands them out in text order.
          g = GroperCreate(cPyrelArgsParser::GetChunkCount(text, pos, len, "GROPER_PASS"));
          if (!g) return nullptr;
          passNext = 0;
          level = kGroper;
        } else if (head) {
          pos = args.ChunkSkip(text, pos, len);
        }
        break;
      case kGroper:
        if (close) {
          // The hash waits for the closing brace because NAME may stand anywhere in the section.
          if (g->mName) g->mNameHash = ELFHASH::BuildHash(g->mName);
          level = kOutside;
          done = true;  // one groper a call
        } else if (head && strcasecmp(kw, "GROPER_PASS") == 0 && passNext < g->mPassCount) {
          // The header test above keeps passNext below mPassCount, so this index stays inside the
          // array; a surplus section would be skipped instead.
          pass = &g->mPasses[passNext++];
          pass->UVsAlloc(cPyrelArgsParser::GetChunkCount(text, pos, len, "GROPER_UV"));
          uvNext = 0;
          level = kPass;
        } else if (head) {
          pos = args.ChunkSkip(text, pos, len);
        } else {
          GroperTokens().MemberBuild(args, g, mpAllocator);
        }
        break;
      case kPass:
        if (close) {
          // Build derives the base colour and range from RGBA0 and RGBA1, so it has to wait until
          // all keys of the pass have been read.
          pass->Build();
          level = kGroper;
        } else if (head && strcasecmp(kw, "GROPER_UV") == 0 && uvNext < pass->mUVCount) {
          uv = &pass->mUVs[uvNext++];
          level = kUV;
        } else if (head && strcasecmp(kw, "WAVEFORM") == 0 && gWaveSlotTable.Find(args.Arg(4)) >= 0 &&
                   (wave = pass->WaveFormAdd(unsigned(gWaveSlotTable.Find(args.Arg(4))))) != nullptr) {
          // Reached only if the fifth word of the header, Arg(4), names a known slot and
          // WaveFormAdd gave a waveform. Otherwise the section falls through to the skip below, so
          // its keys can't be taken for keys of the pass.
          level = kPassWave;
        } else if (head) {
          pos = args.ChunkSkip(text, pos, len);
        } else {
          PassTokens().MemberBuild(args, pass, mpAllocator);
        }
        break;
      case kUV:
        if (close) {
          level = kPass;
        } else if (head && strcasecmp(kw, "WAVEFORM") == 0 && (wave = uv->WaveFormAdd()) != nullptr) {
          level = kUVWave;
        } else if (head) {
          pos = args.ChunkSkip(text, pos, len);
        } else {
          UVTokens().MemberBuild(args, uv, nullptr);
        }
        break;
      case kPassWave:
      case kUVWave:
        if (close)
          level = level == kPassWave ? kPass : kUV;
        else if (head)
          pos = args.ChunkSkip(text, pos, len);
        else
          PyrelParticleWaveTokens().MemberBuild(args, wave, nullptr);
        break;
    }
  }
  if (!g) return nullptr;
  // Covers a text that ends before the groper's closing brace, where the hash hasn't been set yet.
  // It must come before GroperAttach, since bind-group states look gropers up by that hash.
  if (g->mName) g->mNameHash = ELFHASH::BuildHash(g->mName);
  GroperAttach(g);
  // Goes from the last pass to the first, so that a removal which moves later passes down can't
  // make the loop miss one. With passes 1 and 2 of three disabled, 2 goes first and 1 is still in
  // its place.
  for (unsigned i = g->mPassCount; i-- > 0;)
    if (g->mPasses[i].mFlags & GP_FLAG_DISABLED) g->PassRemove(&g->mPasses[i]);
  return g;
}


// Only takes the groper off the list; nothing is freed here.
void GROPERS::GroperDetach(cGroper* g) { PyrelListUnlink(&mpGropers, g); }
