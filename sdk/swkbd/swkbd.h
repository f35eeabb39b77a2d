// The software keyboard: a name keyboard of our own, drawn through GX, behind
// the calls the requirement library makes of the console's keyboard library.
//
// Its look comes from two small files of its own, which the caller loads and
// hands over: the layout archive (keys row by row) and a bitmap font. The
// keyboard edits one row of UCS-2 text up to a length limit; the caller feeds
// it a pointer (in the keyboard's coordinates: the origin at its centre, y up,
// 608 units across at 4:3) and a remote's button words each frame, so a
// headless run drives it with recorded input. A press of A on a key types it;
// B or the back key removes the last character; the OK and cancel keys tell
// the observer.
//
// Layout archive "SKBD": the magic, a big-endian 16-bit version (1) and row
// count (1 to 8), then per row a 16-bit key count (1 to 16) and the keys'
// 16-bit codes (UCS-2; 0xE000 OK, 0xE001 cancel, 0xE002 back).
// Font "SKBF": the magic, glyph width and height (8-bit, 1 to 32), a 16-bit
// glyph count (at most 512), then per glyph its 16-bit code and the bitmap,
// rows from the top, one bit per pixel, most significant first, each row
// whole bytes.
#pragma once

#include <cstdint>

namespace swkbd {

constexpr char16_t kKeyOK = 0xE000;
constexpr char16_t kKeyCancel = 0xE001;
constexpr char16_t kKeyBack = 0xE002;
constexpr int kMaxRows = 8;
constexpr int kMaxKeys = 16;
constexpr int kMaxText = 64;
constexpr float kWidth = 608.0f;   // the keyboard's extent, in its own units
constexpr float kHeight = 456.0f;

struct Allocator {
  void* (*alloc)(uint32_t size, void* user);
  void (*free)(void* block, void* user);
  void* user;
};

struct Layout {
  int rows = 0;
  int keys[kMaxRows] = {};
  char16_t code[kMaxRows][kMaxKeys] = {};
};

// False (layout untouched) when the data is not a whole layout archive.
bool ParseLayout(const void* data, uint32_t size, Layout* out);

class FontResource {
 public:
  // False when the data is not a whole font; the data must outlive the font.
  bool Set(const void* data, uint32_t size);
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // Whether pixel (x, y) of a character's glyph is set; false for a character
  // the font lacks.
  bool Pixel(char16_t c, int x, int y) const;

 private:
  const uint8_t* Glyph(char16_t c) const;
  const uint8_t* mData = nullptr;
  int mWidth = 0, mHeight = 0, mCount = 0, mRowBytes = 0;
};

// The keyboard's files by name; the archive goes under a root name.
class ArchiveAccessor {
 public:
  bool Attach(const void* data, uint32_t size, const char* root);
  bool RegisterFont(const char* name, FontResource* font);
  const Layout* GetLayout() const { return mAttached ? &mLayout : nullptr; }
  const FontResource* GetFont() const { return mFont; }

 private:
  Layout mLayout;
  bool mAttached = false;
  FontResource* mFont = nullptr;
};

}  // namespace swkbd

namespace textinput {

class EventObserver {
 public:
  virtual ~EventObserver() = default;
  virtual void onOK() {}
  virtual void onCancel() {}
  virtual void onChange() {}
};

namespace extend {
namespace memo {

class CandidateBox {
 public:
  void turnOff() { mOn = false; }
  bool isOn() const { return mOn; }

 private:
  bool mOn = true;
};

class Manager {
 public:
  enum State { kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3 };
  // Frames of the opening and the closing transition.
  static constexpr int kTransitionFrames = 8;

  Manager(const swkbd::Allocator& allocator, swkbd::ArchiveAccessor* accessor, EventObserver* observer);
  // Builds the keys from the accessor's layout; false when it has none.
  bool create();

  void setDistination(int destination) { mDestination = destination; }
  void setLanguage(int language) { mLanguage = language; }
  // 0 to 9; the numeric ones (1, 6, 7, 9) take digits only, 6 and 7 the dot
  // too, 9 the minus sign as a separator.
  void setKeyboardType(int type) { mType = type >= 0 && type <= 9 ? type : 0; }
  CandidateBox* getCandidateBox() { return &mCandidates; }
  void limitRowNum(int rows) { mRowLimit = rows; }
  void limitStringLength(int length) { mLengthLimit = length < 0 ? 0 : length > swkbd::kMaxText ? swkbd::kMaxText : length; }
  void setWCString(const char16_t* text);
  const char16_t* getWCString() const { return mText; }
  int getLength() const { return mLength; }

  void configDefault();
  void setSaveData(const uint8_t record[8]);
  // Keeps the settings in force as the record getSaveData gives.
  void setSaveData();
  void reflectSaveData();
  const uint8_t* getSaveData() const { return mSaved; }

  // Opens a closed keyboard, closes an open one.
  void changeState(int request);
  State getState() const { return mState; }

  void setInput(int controller, float x, float y, uint32_t held, uint32_t pressed, uint32_t released);
  void calc();
  // Draws through GX in the keyboard's coordinates (the caller's viewport).
  void draw() const;

  // The key under a point of the keyboard, or 0.
  char16_t keyAt(float x, float y) const;
  // A key's box: centre and half sizes.
  bool keyBox(int row, int key, float* cx, float* cy, float* hw, float* hh) const;

 private:
  bool accepts(char16_t c) const;
  void press(char16_t key);

  swkbd::Allocator mAllocator;
  swkbd::ArchiveAccessor* mAccessor;
  EventObserver* mObserver;
  const swkbd::Layout* mLayout = nullptr;
  CandidateBox mCandidates;
  int mDestination = 1, mLanguage = 1, mType = 0, mRowLimit = 1, mLengthLimit = 16;
  char16_t mText[swkbd::kMaxText + 1] = {};
  int mLength = 0;
  uint8_t mSaved[8] = {}, mPending[8] = {}, mActive[8] = {};
  State mState = kClosed;
  int mFrames = 0;
  float mX = 1e30f, mY = 1e30f;
  uint32_t mPressed = 0;
};

}  // namespace memo
}  // namespace extend
}  // namespace textinput
