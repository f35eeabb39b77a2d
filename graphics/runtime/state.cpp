/*
 * Packs a primitive's render state into two 32-bit words and sends the graphics processor the
 * groups of settings that differ from the words last applied. Use compares the state's words with
 * gCurrentCompactState, issues the GX calls and then stores the words there. A state may leave its
 * cull side and depth writes to the render context, whose settings SetRenderContextStates sends
 * using the cached words. RestoreStates sends the cached state again, and SetCurrentVertex keeps a
 * similar cache for the vertex description. The loader functions at the end build states from
 * property strings and register them as render objects.
 */
#include "graphics/runtime/state.h"

#include <cstring>

#include "foundation/system/printstr.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/lights.h"
#include "graphics/runtime/property.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/renderobjects.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/tevstage.h"
#include "graphics/runtime/transform.h"
#include "graphics/runtime/viewport.h"

namespace VornGL {

namespace {

// Decoded with the accessors: triangles (index 1), depth test LEQUAL (3), alpha test GREATER (4)
// and enabled, culling off, alpha writes on, both overrides 0, opaque. The second word gives alpha
// reference 16 and depth bias 0.
constexpr uint32_t kDefaultWord0 = 0x2E050000;
constexpr uint32_t kDefaultWord1 = 0x10000000;

// Primitive index to the console's code. Index 7 has no primitive of its own;
// it draws points, like the other codes that mean points.
constexpr uint32_t sPrimTypeXlate[8] = {GX_TRIANGLESTRIP, GX_TRIANGLES, GX_QUADS,  GX_LINES,
                                        GX_TRIANGLEFAN,   GX_LINESTRIP, GX_POINTS, GX_POINTS};

}  // namespace

// The words last applied by Use. Until the first Use they hold the defaults, so
// SetRenderContextStates has something valid to read.
uint32_t GeoPrimStateExtension::gCurrentCompactState[2] = {kDefaultWord0, kDefaultWord1};
bool GeoPrimStateExtension::gStateInitialized = false;
// This and gZWritesEnable count only for states whose matching override field is 0.
bool GeoPrimStateExtension::gCullClockwise = false;
bool GeoPrimStateExtension::gZWritesEnable = true;
bool GeoPrimStateExtension::gColourWritesEnable = true;
unsigned GeoPrimStateExtension::gVertexFormat = 0;
unsigned GeoPrimStateExtension::gVertexDataType = 0;
bool GeoPrimStateExtension::gVertexFormatKnown = false;
bool GeoPrimStateExtension::gVertexDescCleared = false;
bool GeoPrimStateExtension::gCoPlanarZModeEnabled = false;

GeoPrimState::GeoPrimState() : mWord0(kDefaultWord0), mWord1(kDefaultWord1) {}

// Being noexcept, a null from the allocator makes the whole new expression null and the
// constructor is not run; the loader constructor below tests for that.
void* GeoPrimState::operator new(std::size_t size) noexcept {
  return VornGLInternal::VornGLMalloc(static_cast<unsigned>(size), "VornGL::GeoPrimState");
}
void GeoPrimState::operator delete(void* p, std::size_t size) {
  VornGLInternal::VornGLFree(p, static_cast<unsigned>(size));
}

// Bits of value above the field's width are cut off, so neighbouring fields stay intact:
// SetField(12, 3, 9) stores 1. bits must be below 32 for the shift to be defined.
void GeoPrimState::SetField(int shift, int bits, uint32_t value) {
  const uint32_t mask = ((1u << bits) - 1) << shift;
  mWord0 = (mWord0 & ~mask) | ((value << shift) & mask);
}

// The bias is kept as the top 24 bits of a float, sharing the word with the alpha reference. The
// lowest 8 mantissa bits read back as zero: 1.0f is 0x3F800000, stored as 0x3F8000 and restored
// exactly.
float GeoPrimState::DepthBias() const {
  const uint32_t bits = (mWord1 & 0x00FFFFFFu) << 8;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

void GeoPrimState::SetDepthBias(float bias) {
  uint32_t bits;
  std::memcpy(&bits, &bias, 4);
  mWord1 = (mWord1 & 0xFF000000u) | (bits >> 8);
}

// Stores the index of the code in the table, so 0x90 becomes 1. The codes -4 to -1 store points as
// well, although the result is then false. The search ends before index 7, a second entry for
// points.
bool GeoPrimState::SetPrimitiveType(PrimitiveType t) {
  if (t >= -4 && t <= -1) {
    SetField(29, 3, 6);
    return false;
  }
  for (uint32_t i = 0; i < 7; ++i)
    if (sPrimTypeXlate[i] == static_cast<uint32_t>(t)) {
      SetField(29, 3, i);
      return true;
    }
  return true;
}
bool GeoPrimState::GetPrimitiveType(PrimitiveType& t) const {
  t = static_cast<PrimitiveType>(sPrimTypeXlate[PrimitiveIndex()]);
  return true;
}
bool GeoPrimState::SetDepthTestMethod(DepthTestMethod m) {
  SetField(26, 3, static_cast<uint32_t>(m));
  return true;
}
bool GeoPrimState::SetAlphaTestMethod(AlphaTestMethod m) {
  SetField(23, 3, static_cast<uint32_t>(m));
  return true;
}
bool GeoPrimState::SetAlphaBlendMode(AlphaBlendMode m) {
  SetField(12, 3, static_cast<uint32_t>(m));
  return true;
}
bool GeoPrimState::SetAlphaTestEnable(bool on) {
  SetField(18, 1, on);
  return true;
}
bool GeoPrimState::SetCullEnable(bool on) {
  SetField(17, 1, on);
  return true;
}
bool GeoPrimState::SetAlphaCompareValue(int value) {
  mWord1 = (mWord1 & 0x00FFFFFFu) | (static_cast<uint32_t>(value & 0xFF) << 24);
  return true;
}
// Method 2 is refused and leaves the state as it was; for other values the lowest bit decides.
bool GeoPrimState::SetTransparencyMethod(TransparencyMethod m) {
  if (m == 2) return false;
  SetField(15, 1, static_cast<uint32_t>(m) & 1);
  return true;
}
// These four have no field in the two words: nothing is stored and the result is false.
bool GeoPrimState::SetShading(Shading) { return false; }
bool GeoPrimState::SetTextureCoordType(TextureCoordType) { return false; }
bool GeoPrimState::SetTextureEnable(bool) { return false; }
bool GeoPrimState::SetChromaColour(Colour) { return false; }

// The field has three meanings: 0 follows the render context, 1 forces writes on, 2 forces them
// off. Once this is called the state no longer follows the context.
void GeoPrimStateExtension::SetZWritesEnable(bool on) { SetField(19, 2, on ? 1 : 2); }

void GeoPrimStateExtension::GetBlendMode(GXBlendMode& mode, GXBlendFactor& source, GXBlendFactor& destination,
                                         GXLogicOp& op) const {
  op = GX_LO_COPY;
  switch (BlendMode()) {
    case 0: mode = GX_BM_NONE; source = GX_BL_ONE; destination = GX_BL_ZERO; break;
    case 1: mode = GX_BM_BLEND; source = GX_BL_SRCALPHA; destination = GX_BL_INVSRCALPHA; break;
    case 2: mode = GX_BM_BLEND; source = GX_BL_SRCALPHA; destination = GX_BL_ONE; break;
    case 3: mode = GX_BM_BLEND; source = GX_BL_SRCALPHA; destination = GX_BL_ZERO; break;
    case 4: mode = GX_BM_BLEND; source = GX_BL_DSTCLR; destination = GX_BL_ZERO; break;
    case 5: mode = GX_BM_SUBTRACT; source = GX_BL_ONE; destination = GX_BL_ONE; break;
    case 6:
      // Custom blending takes its four parameters from the low 12 bits of the word, which the
      // other modes ignore.
      mode = static_cast<GXBlendMode>((mWord0 >> 10) & 3);
      source = static_cast<GXBlendFactor>((mWord0 >> 7) & 7);
      destination = static_cast<GXBlendFactor>((mWord0 >> 4) & 7);
      op = static_cast<GXLogicOp>(mWord0 & 15);
      break;
    default:
      // Mode 7 defines no blending; it is drawn as opaque rather than with
      // whatever the outputs held.
      mode = GX_BM_NONE; source = GX_BL_ONE; destination = GX_BL_ZERO;
      break;
  }
}

namespace {

struct Derived {
  bool cullClockwise;
  bool depthWrites;
};
// Settles what the state leaves open: an override of 0 takes the context's value, otherwise 2
// means clockwise for the cull side and 1 means on for depth writes.
Derived RenderContextSides(const GeoPrimState& s) {
  Derived d{GeoPrimStateExtension::gCullClockwise, GeoPrimStateExtension::gZWritesEnable};
  if (s.CullSideOverride() != 0) d.cullClockwise = s.CullSideOverride() == 2;
  if (s.DepthWriteOverride() != 0) d.depthWrites = s.DepthWriteOverride() == 1;
  return d;
}
void SendCull(bool enable, bool clockwise) {
  GXSetCullMode(!enable ? GX_CULL_NONE : clockwise ? GX_CULL_FRONT : GX_CULL_BACK);
}

}  // namespace

// Only the words are compared. A change to gCullClockwise or gZWritesEnable alone does not show in
// them, so it takes a call to SetRenderContextStates to send it.
bool GeoPrimStateExtension::Use() const {
  uint32_t* cache = gCurrentCompactState;
  if (!gStateInitialized) {
    // With every bit inverted, each field differs from the cached one, so no comparison below can
    // skip a setting on the first use.
    cache[0] = ~mWord0;
    cache[1] = ~mWord1;
    gStateInitialized = true;
  } else if (cache[0] == mWord0 && cache[1] == mWord1) {
    return true;
  }
  GeoPrimState cached;
  cached.mWord0 = cache[0];
  cached.mWord1 = cache[1];

  if ((mWord0 >> 16) != (cache[0] >> 16) || (mWord1 >> 16) != (cache[1] >> 16)) {
    const Derived d = RenderContextSides(*this);
    SendCull(CullEnable(), d.cullClockwise);
    GXSetZMode(GX_TRUE, static_cast<GXCompare>(DepthTest()), d.depthWrites);
    // Below, the compare is sent only when the enable bit changes. If the test stays on but its
    // reference or function changes, say from 16 to 128, clearing the cached bit makes that check
    // see a change.
    if (AlphaTestEnable() && (AlphaReference() != cached.AlphaReference() || AlphaTest() != cached.AlphaTest()))
      cached.SetField(18, 1, 0);
    if (AlphaTestEnable() != cached.AlphaTestEnable()) {
      if (AlphaTestEnable())
        GXSetAlphaCompare(static_cast<GXCompare>(AlphaTest()), static_cast<uint8_t>(AlphaReference()), GX_AOP_OR,
                          GX_NEVER, 0);
      else
        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
    }
    // The state's own alpha-write bit is sent only if this is still -1 after the call, meaning no
    // override.
    int alphaOverride = -1;
    RenderContextExtensionBase::GetAlphaWritesOverride(alphaOverride);
    if (alphaOverride == -1 && AlphaWrites() != cached.AlphaWrites()) GXSetAlphaUpdate(AlphaWrites());
    // The bias counts in steps of 1/65535 of the depth range: a bias of 65535 gives an offset of
    // 1.0.
    GXSetZScaleOffset(1.0f, DepthBias() / 65535.0f);
  }
  if ((mWord0 & 0xFFFF) != (cache[0] & 0xFFFF)) {
    int mode = static_cast<int>(BlendMode());
    int cachedMode = static_cast<int>(cached.BlendMode());
    // A switch of transparency must send blending even if the mode number is the same. Turning it
    // on makes cachedMode differ from mode; turning it off sets mode to -1, which no cached mode
    // equals and which selects the opaque setting below.
    if (Transparency() != cached.Transparency()) {
      if (Transparency() == 1) cachedMode = mode + 1;
      else mode = -1;
    }
    // Mode 6 is sent even when unchanged, because its parameters may differ under the same mode
    // number. If transparency was off and stays off, neither branch sends anything.
    if (mode != cachedMode || mode == 6) {
      if (Transparency() == 1) {
        GXBlendMode m;
        GXBlendFactor s, d;
        GXLogicOp op;
        GetBlendMode(m, s, d, op);
        GXSetBlendMode(m, s, d, op);
      } else if (mode == -1) {
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
      }
    }
  }
  cache[0] = mWord0;
  cache[1] = mWord1;
  return true;
}

// Sends the context's settings again without a new state: the overrides in the cached words still
// win over the context's cull side and depth writes. Colour writes have no field in a state, so
// they are sent here and not by Use.
void GeoPrimStateExtension::SetRenderContextStates() {
  GeoPrimState cached;
  cached.mWord0 = gCurrentCompactState[0];
  cached.mWord1 = gCurrentCompactState[1];
  const Derived d = RenderContextSides(cached);
  SendCull(cached.CullEnable(), d.cullClockwise);
  GXSetZMode(GX_TRUE, static_cast<GXCompare>(cached.DepthTest()), d.depthWrites);
  GXSetColorUpdate(gColourWritesEnable);
}

void GeoPrimStateExtension::RestoreStates() {
  // The words are saved first because Use, finding gStateInitialized false, overwrites the cache
  // with their inverse. That is what makes it send every group again.
  GeoPrimStateExtension copy;
  copy.mWord0 = gCurrentCompactState[0];
  copy.mWord1 = gCurrentCompactState[1];
  gStateInitialized = false;
  SetRenderContextStates();
  copy.Use();

  const unsigned mask = gVertexFormat, type = gVertexDataType;
  // Zeroing the remembered format stops SetCurrentVertex from taking a saved non-zero mask as
  // already sent, and the false flag makes it empty the processor's description first.
  gVertexFormat = 0;
  gVertexDataType = 0;
  gVertexDescCleared = false;
  SetCurrentVertex(mask, type);

  TevStage::SetAllTevsToDirect();
  TevStage::InvalidateCachedTevStages();
  TevStage::SetHardware();
  TARExtension::RestoreTexCoordGens();

  if (Device::GetCurrentContextStatic() != nullptr) {
    // Destination alpha needs a frame buffer format with an alpha channel, which RGB8 lacks.
    GXSetPixelFmt(RenderContextExtensionBase::GetDestinationAlphaEnable() ? GX_PF_RGBA6_Z24 : GX_PF_RGB8_Z24,
                  GX_ZC_LINEAR);
    VornGLInternal::ViewPortPrivate::ResetHardwareClearColour();
    if (ViewPort* open = Device::GetCurrentContextStatic()->GetCurrentViewPort()) {
      if (open->IsOpen()) {
        open->EndView();
        open->BeginView();
      }
    }
  }
  GXSetClipMode(GX_CLIP_ENABLE);
  static const MATRIX4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  PositionalLightBlock defaults;
  defaults.Use(&kIdentity);
  // The flag is set together with the hardware mode so that the two agree.
  GXSetCoPlanar(GX_FALSE);
  gCoPlanarZModeEnabled = false;
  GXSetScissorBoxOffset(0, 0);
}

// Returns at once when the format is the one recorded. Type 0xFFFFFFFF stands for no known type:
// the format is recorded but nothing is sent.
void GeoPrimStateExtension::SetCurrentVertex(unsigned mask, unsigned type) {
  if (gVertexFormatKnown && mask == gVertexFormat && type == gVertexDataType) return;
  if (type != 0xFFFFFFFFu) {
    // Bits 0-8 are the matrix indexes, then position, normal, the
    // normal-binormal-tangent set, two colours and eight texture coordinates.
    static const GXAttr kAttr[22] = {
        GX_VA_PNMTXIDX, GX_VA_TEX0MTXIDX, GX_VA_TEX1MTXIDX, GX_VA_TEX2MTXIDX, GX_VA_TEX3MTXIDX, GX_VA_TEX4MTXIDX,
        GX_VA_TEX5MTXIDX, GX_VA_TEX6MTXIDX, GX_VA_TEX7MTXIDX, GX_VA_POS, GX_VA_NRM, GX_VA_NBT,
        GX_VA_CLR0, GX_VA_CLR1, GX_VA_TEX0, GX_VA_TEX1, GX_VA_TEX2, GX_VA_TEX3, GX_VA_TEX4, GX_VA_TEX5,
        GX_VA_TEX6, GX_VA_TEX7};
    // Emptying an empty description changes nothing: a primitive's program
    // has often just done it.
    if (!gVertexFormatKnown || !gVertexDescCleared) GXClearVtxDesc();
    // Only set bits are sent, so attributes of an earlier format must already have been emptied.
    // Mask 0x1201 describes the position matrix index, position and first colour; the index is
    // direct data, the other two use the given type.
    for (unsigned bit = 0; bit < 22; ++bit)
      if (mask & (1u << bit)) GXSetVtxDesc(kAttr[bit], bit < 9 ? GX_DIRECT : static_cast<GXAttrType>(type));
    gVertexDescCleared = mask == 0;
  }
  gVertexFormat = mask;
  gVertexDataType = type;
  gVertexFormatKnown = true;
}

// Recording an unknown type makes the next SetCurrentVertex with a real type send its description,
// and the flag spares it a second clear.
void GeoPrimStateExtension::ClearVertexDesc() {
  GXClearVtxDesc();
  SetCurrentVertex(0, 0xFFFFFFFFu);
  gVertexDescCleared = true;
}

// The attribute is not added to gVertexFormat. Clearing the flag makes the next SetCurrentVertex
// that sends a description empty this one first.
void GeoPrimStateExtension::SetVertexDesc(GXAttr attr, GXAttrType type) {
  GXSetVtxDesc(attr, type);
  gVertexDescCleared = false;
}

void GeoPrimStateExtension::GetCurrentVertex(unsigned& mask, unsigned& type) {
  mask = gVertexFormat;
  type = gVertexDataType;
}

void GeoPrimStateExtension::SetAttributeFormat(int format, GXAttr attr, GXCompCnt count, GXCompType type,
                                               unsigned char fraction) {
  GXSetVtxAttrFmt(static_cast<GXVtxFmt>(format), attr, count, type, fraction);
}

}  // namespace VornGL

namespace VornGLInternal {

// Identifiers outside the range are ignored and count as success. The setters' results are ignored
// too, so a value that a setter refuses leaves the earlier setting in place without an error.
bool HandleDefaultStateProp(VornGL::GeoPrimState& state, const Property& property) {
  const int id = property.GetId();
  if (id < 48 || id > 59) return true;
  if (!property.Has(1)) return false;
  const int v = property.mpValues[0].GetDataAsInteger();
  switch (id) {
    case 48: state.SetPrimitiveType(static_cast<VornGL::PrimitiveType>(v)); break;
    case 49: state.SetShading(static_cast<VornGL::Shading>(v)); break;
    case 50: state.SetCullEnable(v != 0); break;
    case 51: state.SetTextureEnable(v != 0); break;
    case 52: state.SetTextureCoordType(static_cast<VornGL::TextureCoordType>(v)); break;
    case 53: state.SetDepthTestMethod(static_cast<VornGL::DepthTestMethod>(v)); break;
    case 54: state.SetTransparencyMethod(static_cast<VornGL::TransparencyMethod>(v)); break;
    case 55: state.SetChromaColour(VornGL::Colour(static_cast<uint32_t>(v))); break;
    case 56: state.SetAlphaBlendMode(static_cast<VornGL::AlphaBlendMode>(v)); break;
    case 57: state.SetAlphaTestEnable(v != 0); break;
    case 58: state.SetAlphaCompareValue(v); break;
    case 59: state.SetAlphaTestMethod(static_cast<VornGL::AlphaTestMethod>(v)); break;
  }
  return true;
}

// Properties are applied in order to a local state, so a later one overrides an earlier one on the
// same field. Memory is taken only after all have passed; a failure returns null with nothing
// allocated or registered and needsDestroy untouched.
void* RuntimeAllocGeoPrimStateConstructor(const char* properties, VornGL::DynamicLoader*, int&, bool& needsDestroy,
                                          const char* symbolName) {
  PropertyList list;
  if (!list.Parse(properties)) return nullptr;
  VornGL::GeoPrimState parsed;
  bool destroy = false;
  for (int i = 0; i < list.Count(); ++i) {
    const Property& p = list[i];
    const int id = p.GetId();
    bool ok = true;
    switch (id) {
      case 0: destroy = true; break;
      case 43:
        ok = p.Has(1);
        // Zero is stored as 2, not 0, since 0 would hand the choice back to the render context.
        // Property 44 does the same for the cull side.
        if (ok) parsed.SetField(19, 2, p.mpValues[0].GetDataAsInteger() != 0 ? 1 : 2);
        break;
      case 44:
        ok = p.Has(1);
        if (ok) parsed.SetField(21, 2, p.mpValues[0].GetDataAsInteger() != 0 ? 1 : 2);
        break;
      case 45:
        ok = p.Has(1);
        if (ok) parsed.SetField(16, 1, p.mpValues[0].GetDataAsInteger() != 0);
        break;
      case 46:
        ok = p.Has(4);
        if (ok) {
          // Selects custom blending, then packs mode, source, destination and logic operation
          // where GetBlendMode reads them. Values 1, 4, 5, 0 make the low 16 bits 0x6650 when
          // transparency is off.
          parsed.SetField(12, 3, 6);
          parsed.SetField(10, 2, static_cast<uint32_t>(p.mpValues[0].GetDataAsInteger()));
          parsed.SetField(7, 3, static_cast<uint32_t>(p.mpValues[1].GetDataAsInteger()));
          parsed.SetField(4, 3, static_cast<uint32_t>(p.mpValues[2].GetDataAsInteger()));
          parsed.SetField(0, 4, static_cast<uint32_t>(p.mpValues[3].GetDataAsInteger()));
        }
        break;
      case 47:
        ok = p.Has(1);
        if (ok) parsed.SetDepthBias(p.mpValues[0].GetDataAsFloat());
        break;
      default: ok = HandleDefaultStateProp(parsed, p); break;
    }
    if (!ok) {
      PRINT_string(PRINT_CH_ALERT, "VornGL: render state %s: property %d is missing its values\n",
                   symbolName ? symbolName : properties, id);
      return nullptr;
    }
  }
  auto* state = new VornGL::GeoPrimState();
  if (state == nullptr) return nullptr;
  *state = parsed;
  needsDestroy = destroy;
  AddRenderObject(state, sizeof(VornGL::GeoPrimState), RenderObjectKind::kState);
  return state;
}

void RuntimeAllocGeoPrimStateDestructor(void* state, int) {
  if (state == nullptr) return;
  // Taken off the register before the memory is freed; otherwise another thread could be given the
  // same address and register it, and this call would remove the new entry.
  RemoveRenderObject(state);
  delete static_cast<VornGL::GeoPrimState*>(state);
}

}  // namespace VornGLInternal
