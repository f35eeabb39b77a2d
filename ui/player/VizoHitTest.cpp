// The pointer: which instance lies under it, press, release, roll and drag
// events for clips and buttons, the buttons drawn by the last render with the
// hit tests against their triangles, and the dragged clip.
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoClipOps.h"
#include "ui/player/VizoImage.h"
#include "ui/player/VizoRenderContext.h"
#include "ui/player/VizoStageInput.h"
#include "ui/player/VizoStageInputState.h"

using namespace vizo_image;

namespace VizoAnimationTarget {

namespace {

// Entries of a button's vertex and triangle arrays, read in place from the image, so field order
// and width must match that data.
struct HitVertex {
  be_f32 x, y;
};
struct HitTriangle {
  be_u16 v[3];
};

// Holds every event bit queued in this file: 0x38 for the three in QueuePointerClipEvents, 0x1FC00
// for the seven in ProcessMouseState, and 0x80000 besides. A clip with none of them is never
// chosen as the one under the pointer.
constexpr uint32_t kPointerEvents = 0x9FC38;

// The slots can still name a clip that is no longer live; such a clip gets no event.
void Queue(VizoCIH* h, uint32_t event, uint32_t word) {
  if (IsLive(h)) h->queueClipEvents(event, word, true);
}

VizoMatrix MatrixOf(const Matrix& m) { return VizoMatrix{m.a, m.b, m.c, m.d, m.tx, m.ty}; }

}  // namespace

void MatrixVecMult(float x, float y, const VizoMatrix& m, float* outX, float* outY) {
  *outX = m.a * x + m.c * y + m.tx;
  *outY = m.b * x + m.d * y + m.ty;
}

// Tests the upright global bounding box, not the drawn outline. Points on the edges count as
// inside, and an empty box is never hit.
bool PointHits(VizoCIH* handle) {
  if (!IsLive(handle)) return false;
  VizoRect r;
  handle->GetGlobalBoundingRect(&r);
  if (r.IsEmpty()) return false;
  return gVizoMouseX >= r.left && gVizoMouseX <= r.right && gVizoMouseY >= r.top && gVizoMouseY <= r.bottom;
}

VizoCIH* GetUnderPointer() { return State().underPointer; }

// Picks one clip from the input set and stores it for ProcessMouseState, which must therefore run
// after it. With no candidate the slot is set to null.
void FindUnderPointer() {
  VizoStageInputState& s = State();
  VizoCIH* choice = nullptr;
  for (int i = 0; i < s.inputSet.count; ++i) {
    VizoCIH* m = s.inputSet.items[i];
    if (!IsLive(m) || IsInputMasked(m) || !m->IsVisible() || !m->HasEvent(kPointerEvents) || !PointHits(m)) continue;
    // Being higher is not enough to replace the current choice: the IsParent test keeps related
    // clips from displacing each other on height alone.
    if (choice == nullptr || (!m->IsParent(choice) && m->CheckIfHigher(choice))) choice = m;
  }
  SetSlot(&s.underPointer, choice);
}

// The member is used without a liveness test, so the caller must pass a live one. Dynamic text
// gets no move event, and other states queue nothing.
void QueuePointerClipEvents(VizoCIH* member, int state, uint32_t word) {
  if (state == kStateDown) {
    member->queueClipEvents(0x10, word, true);
  } else if (state == kStateUp) {
    member->queueClipEvents(0x20, word, true);
  } else if (state == kStateMove && !member->IsDynamicTextInst()) {
    member->queueClipEvents(0x8, word, true);
  }
}

// Turns the pointer state into press, release and roll events, using the pressed and rolled slots
// as memory between calls. A release is settled first, then a press, and rolls are looked at only
// when neither happened.
void ProcessMouseState(bool mouseDown, bool mouseUp, uint32_t word) {
  VizoStageInputState& s = State();
  VizoCIH* under = s.underPointer;
  VizoValue* drag = gVizoDrag.clip;
  if (mouseUp && s.pressed != nullptr) {
    VizoCIH* p = s.pressed;
    // During a drag the release counts as inside when the pressed clip is the dragged one,
    // wherever the pointer is. Otherwise the pointer must be within the clip's box and the clip
    // must still be the topmost choice.
    const bool release = drag != nullptr ? drag == p : (PointHits(p) && p == under);
    Queue(p, release ? 0x800 : 0x1000, word);
    SetSlot(&s.pressed, nullptr);
  }
  // If both flags are set, the old press has already been ended above, so the new one is not lost.
  if (mouseDown) {
    if (under != nullptr) {
      Queue(under, 0x400, word);
      SetSlot(&s.pressed, under);
    }
    return;
  }
  if (mouseUp) return;
  // While a clip is held, only that clip gets roll events. The rolled slot records whether the
  // pointer is inside: leaving queues 0x10000 and empties it, coming back queues 0x8000 and fills
  // it, so each crossing reports once.
  if (s.pressed != nullptr) {
    const bool hit = PointHits(s.pressed);
    if (!hit && s.rolled != nullptr) {
      Queue(s.pressed, 0x10000, word);
      SetSlot(&s.rolled, nullptr);
    } else if (hit && s.rolled == nullptr) {
      Queue(s.pressed, 0x8000, word);
      SetSlot(&s.rolled, s.pressed);
    }
    return;
  }
  // The clip being left is told before the one being entered.
  if (under != s.rolled) {
    if (s.rolled != nullptr && s.rolled != s.pressed) Queue(s.rolled, 0x4000, word);
    SetSlot(&s.rolled, under);
    if (under != nullptr) Queue(under, 0x2000, word);
  } else if (s.rolled != nullptr && !PointHits(s.rolled)) {
    Queue(s.rolled, 0x4000, word);
    SetSlot(&s.rolled, nullptr);
  }
}

// Drives button states from the hit test against the last render's list. With select held the
// focus stays where it is and only toggles between two states; otherwise focus follows the
// pointer.
void ProcessButtonState() {
  VizoStageInputState& s = State();
  VizoCIH* hit = GetButton(gVizoMouseX, gVizoMouseY);
  if (hit != nullptr && IsInputMasked(hit)) hit = nullptr;
  VizoCIH* focus = s.focus;
  if (s.selectHeld) {
    if (IsLive(focus)) {
      // The state test makes each crossing act once: leaving a focused button in state 4 puts it
      // in state 2 with action 0x10, and returning puts it back in 4 with action 0x20.
      if (hit != focus && GetButtonState(focus) == 4) {
        SetButtonState(focus, 2);
        DoButtonActions(focus, 0x10);
      } else if (hit == focus && GetButtonState(focus) == 2) {
        SetButtonState(focus, 4);
        DoButtonActions(focus, 0x20);
      }
    } else if (IsLive(hit)) {
      DoButtonActions(hit, 0x20);
    }
    return;
  }
  if (hit == focus) return;
  // The actions run for the old focus may drop the last other reference to the new button, so one
  // is held until the end. The liveness test is repeated below for the same reason.
  if (hit != nullptr) hit->AddRef();
  if (IsLive(focus)) {
    focus->AddRef();
    SetButtonState(focus, 1);
    DoButtonActions(focus, 0x2);
    focus->Release();
  }
  SetFocusButton(hit);
  if (IsLive(hit)) {
    SetButtonState(hit, 2);
    DoButtonActions(hit, 0x1);
  }
  if (hit != nullptr) hit->Release();
}

// Moves each triangle through the matrix and counts the edges to the right of the point; an odd
// count means inside. For (0,0), (10,0), (0,10) and the point (2,3), only the slanted edge counts,
// crossing at x = 7.
bool IsPointInButtonHitTestRegion(const Button* button, const VizoMatrix& matrix, float x, float y) {
  if (button == nullptr || button->kind != kButton) return false;
  const auto* v = At<HitVertex>(button->vertices);
  const auto* t = At<HitTriangle>(button->triangles);
  if (v == nullptr || t == nullptr) return false;
  const uint32_t vertexCount = button->vertexCount;
  for (uint32_t k = 0; k < button->triangleCount; ++k) {
    float px[3], py[3];
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
      const uint32_t index = t[k].v[i];
      // An index outside the vertex array discards this triangle only; the others are still
      // tested.
      if (index >= vertexCount) {
        ok = false;
        break;
      }
      MatrixVecMult(v[index].x, v[index].y, matrix, &px[i], &py[i]);
    }
    if (!ok) continue;
    bool inside = false;
    for (int i = 0, j = 2; i < 3; j = i++) {
      // The half-open range counts a shared corner once and rejects level edges, which also keeps
      // the division from having a zero divisor.
      if (((py[i] <= y && y < py[j]) || (py[j] <= y && y < py[i])) &&
          x < px[i] + (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]))
        inside = !inside;
    }
    if (inside) return true;
  }
  return false;
}

// Searches from the last appended button to the first, so the one drawn on top wins. The returned
// handle carries no new reference.
VizoCIH* GetButton(float x, float y) {
  VizoStageInputState& s = State();
  for (int i = s.bilCount - 1; i >= 0; --i) {
    VizoCIH* h = s.bil[i].handle;
    if (!IsLive(h) || !h->IsButtonInst()) continue;
    const auto* b = static_cast<const Button*>(h->GetInstance()->GetCharacter());
    if (b == nullptr || b->kind != kButton) continue;
    const ButtonRecord* records = At<ButtonRecord>(b->records);
    for (uint32_t k = 0; k < b->recordCount; ++k) {
      const ButtonRecord& r = records[k];
      // Only records with bit 8 in their states form the hit area; 8u is a mask, not a count.
      if ((static_cast<uint32_t>(r.states) & 8u) == 0) continue;
      const VizoMatrix rm = MatrixOf(r.matrix);
      VizoMatrix m;
      VizoRenderingContext::multMatrix(&s.bil[i].matrix, &rm, &m);
      const auto* c = At<Character>(r.character);
      if (c == nullptr) continue;
      if (c->kind == kShape) {
        // The triangles belong to the button, not to the shape; the record contributes only its
        // matrix.
        if (IsPointInButtonHitTestRegion(b, m, x, y)) return h;
      } else if (c->kind == kText || c->kind == kStaticText) {
        const Rect& bounds = c->kind == kText ? static_cast<const Text*>(c)->bounds : static_cast<const StaticText*>(c)->bounds;
        float l, t, rr, bb;
        MatrixVecMult(bounds.left, bounds.top, m, &l, &t);
        MatrixVecMult(bounds.right, bounds.bottom, m, &rr, &bb);
        // Text is tested by its transformed bounds. The comparisons are strict, so a point exactly
        // on an edge misses, unlike in PointHits.
        if (x > l && x < rr && y > t && y < bb) return h;
      }
    }
  }
  return nullptr;
}

// The list owns one reference per entry, returned by RemoveFromBIL or ClearBIL. A button that
// finds the list full is not added and so cannot be hit.
void AppendButtonToBIL(VizoCIH* handle, const VizoMatrix& matrix) {
  VizoStageInputState& s = State();
  if (handle == nullptr || s.bilCount >= s.bilCapacity) return;
  handle->AddRef();
  s.bil[s.bilCount++] = VizoBILRecord{handle, matrix};
}

// Removes every entry of the handle and closes the gaps in place, keeping the draw order that
// GetButton depends on.
void RemoveFromBIL(const VizoCIH* handle) {
  VizoStageInputState& s = State();
  int out = 0;
  for (int i = 0; i < s.bilCount; ++i) {
    if (s.bil[i].handle == handle) {
      s.bil[i].handle->Release();
      continue;
    }
    s.bil[out++] = s.bil[i];
  }
  s.bilCount = out;
}

void ClearBIL() {
  VizoStageInputState& s = State();
  const int n = s.bilCount;
  // Emptied before the releases, so code triggered by a release sees no entries that are about to
  // go.
  s.bilCount = 0;
  for (int i = 0; i < n; ++i)
    if (s.bil[i].handle != nullptr) s.bil[i].handle->Release();
}

int GetBILCount() { return State().bilCount; }

void MoveDraggedClip() {
  VizoValue* v = gVizoDrag.clip;
  if (v == nullptr || v->GetKind() != VizoValue::kCIH || !v->IsDefined()) return;
  auto* clip = static_cast<VizoCIH*>(v);
  float x = gVizoMouseX - gVizoDrag.offsetX, y = gVizoMouseY - gVizoDrag.offsetY;
  constexpr float kNone = -9999.0f;
  // Each side is limited on its own, and -9999 means no limit there. With the pointer at 120, an
  // offset of 20 and a right limit of 80, x goes from 100 to 80. Right and bottom are applied
  // last, so they win if the limits cross.
  if (gVizoDrag.left != kNone && x < gVizoDrag.left) x = gVizoDrag.left;
  if (gVizoDrag.right != kNone && x > gVizoDrag.right) x = gVizoDrag.right;
  if (gVizoDrag.top != kNone && y < gVizoDrag.top) y = gVizoDrag.top;
  if (gVizoDrag.bottom != kNone && y > gVizoDrag.bottom) y = gVizoDrag.bottom;
  clip->SetProceduralProperty(VizoCIH::kX, x, true);
  clip->SetProceduralProperty(VizoCIH::kY, y, true);
}

}  // namespace VizoAnimationTarget
