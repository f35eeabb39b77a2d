// The clip properties that scripts read and write as members of a handle, with
// the player's own conversions, and the event members that switch its flags.
#include <cmath>

#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoClipOps.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

namespace {

// The tolerance absorbs rounding left in b and c, so a clip whose axes are off by a hair takes the
// plain path, where a and d are the scales themselves.
bool Unrotated(const VizoMatrix& m) { return std::fabs(m.b) < 0.0001f && std::fabs(m.c) < 0.0001f; }

// These numbers must match the ones SpriteMembersIndex gives for each name, because the switches
// below compare them with e->number. They run from 1 to 29 without a gap; methods are answered
// from 100 to 127 and event members start at 200, so a new property must stay out of those ranges.
enum Member {
  kMX = 1, kMY, kMXScale, kMYScale, kMCurrentFrame, kMTotalFrames, kMAlpha, kMVisible, kMWidth, kMHeight,
  kMRotation, kMTarget, kMFramesLoaded, kMName, kMDropTarget, kMUrl, kMHighQuality, kMFocusRect, kMSoundBufTime,
  kMQuality, kMXMouse, kMYMouse, kMExtern, kMSetInterval, kMClearInterval, kMIsNaN, kMUnescape, kMEscape, kMBoolean,
};

VizoValue* Number(float f) { return VizoFloat::Create(f); }

}  // namespace

// Scale along the x axis. An upright matrix gives a itself with its sign, so a mirrored clip with
// a = -1 yields -1; the square root of the other path is never negative.
float VizoCIH::GetVectorLength(const VizoMatrix* m) {
  if (m->b == 0.0f && m->c == 0.0f) return m->a;
  return std::sqrt(m->a * m->a + m->b * m->b);
}

// Cosine of the x axis angle. An upright clip gives 1 whatever the sign of a, so mirroring shows
// up in the scale and not in the angle.
float VizoCIH::GetCosAngle(const VizoMatrix* m) {
  if (m->b == 0.0f && m->c == 0.0f) return 1.0f;
  return m->a / GetVectorLength(m);
}

// Reads one value in script units: percent for scales and alpha, degrees for rotation. Without an
// instance the answer is -1, except for visibility, which answers 0 for hidden.
float VizoCIH::GetProceduralProperty(int property) const {
  if (mpInst == nullptr) return property == kVisible ? 0.0f : -1.0f;
  const VizoRenderData& r = mpInst->GetRenderData();
  const VizoMatrix& m = r.matrix;
  switch (property) {
    case kX: return m.tx;
    case kY: return m.ty;
    // Dividing a by the cosine restores the length of the axis: a scale of 2 turned by 60 degrees
    // has a = 1 and cosine 0.5, which gives 200. The y scale divides d by the same cosine and so
    // relies on the two axes being perpendicular.
    case kXScale: return Unrotated(m) ? 100.0f * m.a : 100.0f * m.a / GetCosAngle(&m);
    case kYScale: return Unrotated(m) ? 100.0f * m.d : 100.0f * m.d / GetCosAngle(&m);
    case kWidth:
    case kHeight: {
      VizoRect rect;
      // The size is measured from the bounds and not stored, which is why the setter has to work
      // by ratio. An inverted rectangle counts as size 0.
      GetBoundingRect(&rect);
      const float v = property == kWidth ? rect.right - rect.left : rect.bottom - rect.top;
      return v < 0 ? 0.0f : v;
    }
    case kRotation: {
      // An angle written through SetProceduralProperty is returned as it was stored, free of the
      // rounding that acos would add.
      if (mpRotation != nullptr) return *mpRotation;
      if (Unrotated(m)) return 0.0f;
      // Rounding can push the quotient just past 1 or -1, where acos would return NaN.
      float cosine = GetCosAngle(&m);
      if (cosine > 1.0f) cosine = 1.0f;
      if (cosine < -1.0f) cosine = -1.0f;
      const float deg = std::acos(cosine) * 57.29578f;
      // acos only covers 0 to 180 degrees, so the sign of b picks the side: a = 0 with b = -1
      // reads as -90.
      return m.b < 0 ? -deg : deg;
    }
    case kAlpha: return static_cast<float>(r.cx.multiply.GetValue(0)) / 255.0f * 100.0f;
    case kChannel1: case kChannel2: case kChannel3:
      return static_cast<float>(r.cx.add.GetValue(property - kChannel1 + 1));
    case kVisible: return r.IsVisible() ? 1.0f : 0.0f;
    default: return -1.0f;
  }
}

// Converts script units back into the matrix and the colour transform. Visibility is the one
// property that leaves the script-controlled mark untouched.
void VizoCIH::SetProceduralProperty(int property, float v, bool byScript) {
  if (mpInst == nullptr) return;
  if (property != kVisible) SetScriptControlled(byScript);
  VizoRenderData& r = mpInst->GetRenderDataWritable();
  VizoMatrix& m = r.matrix;
  switch (property) {
    case kX: m.tx = v; break;
    case kY: m.ty = v; break;
    case kXScale:
    case kYScale: {
      float s = v / 100.0f;
      // A scale of exactly 0 would erase the direction of the axis and leave nothing to divide by
      // later, so a tiny value stands in and the clip can be scaled up again.
      if (s == 0.0f) s = 0.0001f;
      if (Unrotated(m)) {
        (property == kXScale ? m.a : m.d) = s;
      } else {
        // The length is taken once, before a or b changes. The axis is then brought to length 1
        // and multiplied by the new scale: a = 0, b = 2 set to 50 percent becomes a = 0, b = 0.5.
        const float l = GetVectorLength(&m);
        if (property == kXScale) {
          m.a = s * m.a / l;
          m.b = s * m.b / l;
        } else {
          // The y axis is rebuilt perpendicular to the x axis.
          m.d = s * m.a / l;
          m.c = -s * m.b / l;
        }
      }
      break;
    }
    case kWidth:
    case kHeight: {
      // A negative size is ignored. A clip that measures 0 is also left alone, since no ratio can
      // be formed from it.
      if (v < 0) break;
      if (v == 0) v = 0.0001f;
      const float w = GetProceduralProperty(property);
      if (w == 0) break;
      float ratio = v / w;
      if (ratio < 0.0001f) ratio = 0.0001f;
      if (Unrotated(m)) {
        // The ratio is applied to the present scale: a clip 50 wide at a = 1, set to 100, has
        // ratio 2 and goes to the scale setter as 200 percent.
        float scale = 100.0f * (property == kWidth ? m.a : m.d) * ratio;
        if (scale < 1.1322573f) scale = 1.1322573f;
        SetProceduralProperty(property == kWidth ? kXScale : kYScale, scale, true);
      } else if (property == kWidth) {
        m.a *= ratio;
        m.b *= ratio;
      } else {
        m.c *= ratio;
        m.d *= ratio;
      }
      break;
    }
    case kRotation: {
      // Wraps the angle into -180 to 180. fmod keeps the sign, so 270 stays 270 and then becomes
      // -90, while -450 becomes -90 at once.
      if (v < -180.0f || v > 180.0f) v = std::fmod(v, 360.0f);
      if (v > 180.0f) v -= 360.0f;
      if (v < -180.0f) v += 360.0f;
      // Storage for the angle is taken on the first write. If none can be had, the matrix still
      // turns and the getter works the angle out from it.
      if (mpRotation == nullptr && gpNonGCPoolManager != nullptr)
        mpRotation = static_cast<float*>(gpNonGCPoolManager->Allocate(sizeof(float)));
      if (mpRotation != nullptr) *mpRotation = v;
      // Both scales must be read before the matrix is overwritten. It is then rebuilt from scale
      // and angle alone, which drops any skew: a = 2, d = 1 turned to 90 gives about b = 2, c =
      // -1, with a and d near 0.
      const float cosine = GetCosAngle(&m);
      const float sx = m.a / cosine, sy = m.d / cosine;
      const float t = v * 0.017453292f;
      m.a = sx * std::cos(t);
      m.b = sx * std::sin(t);
      m.c = -sy * std::sin(t);
      m.d = sy * std::cos(t);
      break;
    }
    case kAlpha: r.cx.multiply.SetValue(0, v < 0 ? 0.0f : 255.0f * (v / 100.0f)); break;
    case kChannel1: case kChannel2: case kChannel3: r.cx.add.SetValue(property - kChannel1 + 1, v); break;
    case kVisible: r.SetIsVisible(v > 0.5f); break;
    default: break;
  }
}

void VizoCIH::GetPath(VornStringC& out, bool slash) {
  if (slash) {
    VizoActionInterpreter::getName2(this, &out);
  } else {
    VizoActionInterpreter::getName(this, &out);
  }
}

// Returns null for a name that is not built in, and the undefined value for a handle of kind
// kCIHNone. Text fields try their own names first and fall back to the sprite table.
VizoValue* VizoCIH::objectMemberLookup(VizoValue*, const VornStringC* name) {
  if (GetKind() == kCIHNone) return gpUndefinedValue;
  // A removed handle answers as the empty one.
  if (mpInst == nullptr || name == nullptr) return nullptr;
  const bool text = mpInst->GetTextInst() != nullptr;
  if (text) {
    if (VizoValue* v = TextMemberLookup(name)) return v;
  }
  const VizoMemberEntry* e = SpriteMembersIndex::in_word_set(name->c_str(), name->GetLength());
  if (e == nullptr) return nullptr;
  switch (e->number) {
    case kMX: return Number(text ? TextFieldX() : GetProceduralProperty(kX));
    case kMY: return Number(text ? TextFieldY() : GetProceduralProperty(kY));
    case kMXScale: return Number(GetProceduralProperty(kXScale));
    case kMYScale: return Number(GetProceduralProperty(kYScale));
    // Frames are counted from 0 inside and from 1 in scripts.
    case kMCurrentFrame: return Number(static_cast<float>(mpInst->mCurrentFrame + 1));
    case kMTotalFrames:
    case kMFramesLoaded: return Number(static_cast<float>(mpInst->GetFrameCount()));
    case kMAlpha: return Number(GetProceduralProperty(kAlpha));
    case kMVisible: return VizoBoolean::Get(GetProceduralProperty(kVisible) == 1.0f);
    case kMWidth: return Number(GetProceduralProperty(kWidth));
    case kMHeight: return Number(GetProceduralProperty(kHeight));
    case kMRotation: return Number(GetProceduralProperty(kRotation));
    case kMTarget:
    case kMUrl: {
      VornStringC path;
      GetPath(path, e->number == kMTarget);
      return VizoString::Create(path);
    }
    case kMName: return VizoString::Create(mName);
    case kMXMouse:
    case kMYMouse: {
      VizoMatrix m = VizoIdentityMatrix();
      int n = 0;
      // Matrices are joined from the clip outwards, and a handle without an instance adds nothing.
      // The bound ends the walk should the parent links ever form a ring.
      for (const VizoCIH* c = this; c != nullptr && n < 4096; c = c->mpParent, ++n) {
        if (c->mpInst != nullptr) m = VizoMatMul(m, c->mpInst->GetRenderData().matrix);
      }
      const float dx = gVizoMouseX - m.tx, dy = gVizoMouseY - m.ty;
      return Number(e->number == kMXMouse ? m.a * dx + m.b * dy : m.c * dx + m.d * dy);
    }
    case kMSetInterval: return gpCBsetInterval;
    case kMClearInterval: return gpCBclearInterval;
    case kMIsNaN: return gpCBisNaN;
    case kMUnescape: return gpCBunescape;
    case kMEscape: return gpCBescape;
    case kMBoolean: return gpCBboolean;
    default: return e->number >= 100 && e->number < 128 ? GetMethod(e->number) : nullptr;
  }
}

bool VizoCIH::StoresSpriteMembers() const {
  const int kind = GetInstanceKind();
  return IsSpriteBased() || kind == 4 || kind == 2 || kind == 15;
}

// Returns 1 when the write was taken and 0 when it was not. TextMemberSet answers below 0 for a
// name it does not handle, and the sprite table then gets its turn.
int VizoCIH::objectMemberSet(VizoValue*, const VornStringC* name, VizoValue* value) {
  if (GetKind() == kCIHNone || mpInst == nullptr || name == nullptr) return 0;
  if (mpInst->GetTextInst() != nullptr) {
    const int consumed = TextMemberSet(name, value);
    if (consumed >= 0) return consumed;
    // Setting a text member can detach the instance, so it is tested again before use.
    if (mpInst == nullptr) return 0;
  }
  const int kind = GetInstanceKind();
  if (!StoresSpriteMembers()) return 0;
  const VizoMemberEntry* e = SpriteMembersIndex::in_word_set(name->c_str(), name->GetLength());
  if (e == nullptr) return 0;
  // Event members come before the undefined test because an undefined value is how a script
  // switches a handler off.
  if (e->number >= 200) return StoreEventMember(name, e->number, value) ? 1 : 0;
  if (value == nullptr || !value->IsDefined()) return 0;
  // For kind 2 the position is stored 2 units further on: writing 10 puts 12 into tx.
  const float offset = kind == 2 ? 2.0f : 0.0f;
  switch (e->number) {
    case kMX: SetProceduralProperty(kX, value->toFloat() + offset, true); return 1;
    case kMY: SetProceduralProperty(kY, value->toFloat() + offset, true); return 1;
    case kMXScale: SetProceduralProperty(kXScale, value->toFloat(), true); return 1;
    case kMYScale: SetProceduralProperty(kYScale, value->toFloat(), true); return 1;
    case kMAlpha: SetProceduralProperty(kAlpha, value->toFloat(), true); return 1;
    case kMVisible: SetProceduralProperty(kVisible, value->toFloat(), true); return 1;
    case kMWidth: SetProceduralProperty(kWidth, value->toFloat(), true); return 1;
    case kMHeight: SetProceduralProperty(kHeight, value->toFloat(), true); return 1;
    case kMRotation: SetProceduralProperty(kRotation, value->toFloat(), true); return 1;
    case kMName: {
      VornStringC fresh;
      value->toString(fresh);
      VizoNativeHash* parent = mpParent != nullptr ? mpParent->GetNativeHashVirtual() : nullptr;
      if (parent == nullptr) {
        mName = fresh;
        return 1;
      }
      // The parent's table is keyed by name, so a rename has to move the entry. The extra
      // reference keeps the handle alive between Unset and Set, when the table may have held the
      // last one. An entry of the same name that belongs to another object stays in place.
      AddRef();
      if (parent->Lookup(&mName) == this) parent->Unset(&mName);
      mName = fresh;
      parent->Set(&mName, this);
      Release();
      return 1;
    }
    default: return 0;
  }
}

// Stores the handler and mirrors its presence in a flag bit, which lets HasEventMember answer
// without a name lookup. False means the name was not handled here.
bool VizoCIH::StoreEventMember(const VornStringC* name, int number, VizoValue* value) {
  // A text field leaves its event members to the member table; focus and
  // wheel handlers are ordinary members.
  if (IsDynamicTextInst()) return false;
  const uint32_t flag = VizoSpriteEventFlag(number);
  if (flag == 0 || flag == 0x80000) return false;
  mHash.Set(name, value);
  const bool clear = value == nullptr || !value->IsDefined() || value->GetKind() == kUndefined;
  const uint32_t old = mHash.GetMethodFlags();
  mHash.SetMethodFlags(clear ? (old & ~flag) : (old | flag));
  // A clip that is not dirty is skipped by tick, so a new enter-frame handler has to wake it and
  // its ancestors.
  if (flag == kEvEnterFrame && !clear) SetDirtyState(true, true);
  return true;
}
