/*
 * Runs the keyboard's text editing and its opening and closing, one step per calc. setInput stores
 * the pointer and gathers presses; calc consumes them, finds the key through keyAt and keyBox, and
 * applies it in press, which tells the observer. create has to find a layout before a key can be
 * hit.
 */
#include <cstring>

#include "sdk/swkbd/swkbd.h"
#include "sdk/wpad/wpad.h"

namespace textinput {
namespace extend {
namespace memo {

namespace {

// The key grid: rows from the top, each row centred, under the text field.
constexpr float kKeyWidth = 36.0f, kKeyHeight = 40.0f, kGap = 4.0f, kGridTop = 110.0f;
// The default settings record.
constexpr uint8_t kDefaults[8] = {1, 0xFA, 0, 0, 0x84, 5, 0, 0};

}  // namespace

Manager::Manager(const swkbd::Allocator& allocator, swkbd::ArchiveAccessor* accessor, EventObserver* observer)
    : mAllocator(allocator), mAccessor(accessor), mObserver(observer) {}

bool Manager::create() {
  mLayout = mAccessor != nullptr ? mAccessor->GetLayout() : nullptr;
  return mLayout != nullptr;
}

void Manager::setWCString(const char16_t* text) {
  mLength = 0;
  // Null gives an empty text and a long one is cut at the limit. The limit never exceeds kMaxText,
  // so the terminator fits in mText.
  for (; text != nullptr && text[mLength] != 0 && mLength < mLengthLimit; ++mLength) mText[mLength] = text[mLength];
  mText[mLength] = 0;
}

void Manager::configDefault() { std::memcpy(mActive, kDefaults, 8); }
// Only stored here; reflectSaveData puts the record in force.
void Manager::setSaveData(const uint8_t record[8]) {
  if (record != nullptr) std::memcpy(mPending, record, 8);
}
void Manager::setSaveData() { std::memcpy(mSaved, mActive, 8); }
void Manager::reflectSaveData() { std::memcpy(mActive, mPending, 8); }

// A request during a transition is ignored, so each transition runs its full length.
void Manager::changeState(int request) {
  if (request != 1) return;
  if (mState == kClosed) {
    mState = kOpening;
    mFrames = kTransitionFrames;
  } else if (mState == kOpen) {
    mState = kClosing;
    mFrames = kTransitionFrames;
  }
}

void Manager::setInput(int, float x, float y, uint32_t, uint32_t pressed, uint32_t) {
  mX = x;
  mY = y;
  // Gathered with OR, so a press survives several inputs before the next calc, while the position
  // is the latest one.
  mPressed |= pressed;
}

bool Manager::keyBox(int row, int key, float* cx, float* cy, float* hw, float* hh) const {
  if (mLayout == nullptr || row < 0 || row >= mLayout->rows || key < 0 || key >= mLayout->keys[row]) return false;
  const int n = mLayout->keys[row];
  // Ten keys span 10 * 36 + 9 * 4 = 396, so key 0 is centred at x = -180 and key 1 at -140. Row 0
  // is centred at y = 90, row 1 at 46.
  const float rowWidth = float(n) * kKeyWidth + float(n - 1) * kGap;
  *cx = -rowWidth / 2 + kKeyWidth / 2 + float(key) * (kKeyWidth + kGap);
  *cy = kGridTop - kKeyHeight / 2 - float(row) * (kKeyHeight + kGap);
  *hw = kKeyWidth / 2;
  *hh = kKeyHeight / 2;
  return true;
}

char16_t Manager::keyAt(float x, float y) const {
  for (int r = 0; mLayout != nullptr && r < mLayout->rows; ++r) {
    for (int k = 0; k < mLayout->keys[r]; ++k) {
      float cx, cy, hw, hh;
      keyBox(r, k, &cx, &cy, &hw, &hh);
      // The left and top edges belong to the key, the right and bottom do not; a point in a gap
      // hits nothing.
      if (x >= cx - hw && x < cx + hw && y > cy - hh && y <= cy + hh) return mLayout->code[r][k];
    }
  }
  return 0;
}

bool Manager::accepts(char16_t c) const {
  const bool digit = c >= u'0' && c <= u'9';
  switch (mType) {
    case 1: return digit;
    case 6: case 7: return digit || c == u'.';
    case 9: return digit || c == u'-';
    // The upper bound keeps the OK, cancel and back codes out of the text.
    default: return c >= 0x20 && c < 0xE000;
  }
}

void Manager::press(char16_t key) {
  if (key == swkbd::kKeyOK) {
    if (mObserver != nullptr) mObserver->onOK();
  } else if (key == swkbd::kKeyCancel) {
    if (mObserver != nullptr) mObserver->onCancel();
  } else if (key == swkbd::kKeyBack) {
    if (mLength > 0) mText[--mLength] = 0;
    if (mObserver != nullptr) mObserver->onChange();
  } else if (key != 0 && accepts(key) && mLength < mLengthLimit) {
    mText[mLength++] = key;
    mText[mLength] = 0;
    if (mObserver != nullptr) mObserver->onChange();
  }
}

void Manager::calc() {
  const uint32_t pressed = mPressed;
  // Cleared in every state, so a press made during a transition is dropped instead of being typed
  // once the keyboard is open.
  mPressed = 0;
  switch (mState) {
    case kOpening:
      if (--mFrames <= 0) mState = kOpen;
      return;
    case kClosing:
      if (--mFrames <= 0) mState = kClosed;
      return;
    case kOpen:
      if (pressed & WPAD_BUTTON_A) press(keyAt(mX, mY));
      else if (pressed & WPAD_BUTTON_B) press(swkbd::kKeyBack);
      return;
    default:
      return;
  }
}

}  // namespace memo
}  // namespace extend
}  // namespace textinput
