// The runtime state of one placed character: what the drawing needs (placement,
// colour, visibility, depth) and, for clips and movies, the timeline position,
// the clip actions and the display list of children. The handle owns it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/player/VizoCXForm.h"
#include "ui/player/VizoMath.h"
#include "ui/player/VizoRenderData.h"

namespace vizo_image {
struct Character;
struct Root;
struct Timeline;
struct ClipActionList;
}  // namespace vizo_image
class VizoDisplayList;
class VizoCharacterTextInst;
struct VizoCustomControl;
struct VizoFile;

// Extends rectangles; empty is left and top at the largest float, right and
// bottom at the smallest.
struct VizoRect {
  float left, top, right, bottom;
  static VizoRect Empty();
  bool IsEmpty() const { return left > right || top > bottom; }
  // The four corners of (l, t, r, b) mapped by m, added to this rectangle.
  void Expand(const VizoMatrix& m, float l, float t, float r, float b);
};

// compose(A, B): B applied first, then A.
VizoMatrix VizoMatMul(const VizoMatrix& a, const VizoMatrix& b);
inline VizoMatrix VizoIdentityMatrix() { return VizoMatrix{1, 0, 0, 1, 0, 0}; }

class VizoCharacterInst {
 public:
  enum Kind { kNone = 0, kShape = 1, kDynamicText = 2, kButton = 4, kSprite = 5, kMorph = 8, kMovie = 9,
              kStaticText = 10, kLevel = 15, kCustom = 16 };
  // Flags of a sprite-based instance.
  static constexpr uint8_t kPlaying = 0x40, kFirstTick = 0x80;

  // The instance for a character (null: a level root); null for a kind without
  // instances or when the pool is exhausted. A movie root is made by CreateMovie.
  static VizoCharacterInst* CreateCharacterInst(const vizo_image::Character* character);
  static VizoCharacterInst* CreateOfKind(int kind, const vizo_image::Character* character);
  static void Destroy(VizoCharacterInst* inst);
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p, std::size_t size);
  ~VizoCharacterInst();

  int GetKind() const { return mKind; }
  bool IsSpriteInstBase() const { return mKind == kSprite || mKind == kMovie || mKind == kCustom; }
  const vizo_image::Character* GetCharacter() const { return mpCharacter; }
  // The movie owning the character (for a movie root, the root itself).
  const vizo_image::Root* GetMovie() const { return mpMovie; }
  // Script-made empty clips belong to the movie of the clip that made them.
  void SetMovie(const vizo_image::Root* movie) { mpMovie = movie; }
  // The timeline of a sprite or movie, else null.
  const vizo_image::Timeline* GetTimeline() const;
  int GetFrameCount() const;

  VizoRenderData& GetRenderData() { return mRender; }
  const VizoRenderData& GetRenderData() const { return mRender; }
  // The drawing's copy of the render data for a change (marks it changed).
  VizoRenderData& GetRenderDataWritable() {
    mbRenderChanged = true;
    return mRender;
  }
  bool RenderChanged() const { return mbRenderChanged; }
  // Placement, colour, clip depth and visibility of another instance; this
  // one's depth and mask state stay.
  void CopyRenderDataFrom(const VizoCharacterInst& other) { GetRenderDataWritable().CopyRenderDataFrom(other.mRender); }
  // For an instance that takes the other's place: all of its render data, the
  // depth and the mask state included.
  void MoveRenderDataFrom(VizoCharacterInst& other) { GetRenderDataWritable().MoveRenderDataFrom(other.mRender); }

  VizoDisplayList* GetDisplayList() const { return mpList; }
  // A dynamic text field's state, else null.
  VizoCharacterTextInst* GetTextInst() const { return mpText; }
  // A custom control's description, made on first use (null when the pool is exhausted).
  VizoCustomControl* GetCustomControl();
  // The description if the clip has been found to be a custom control, else null.
  const VizoCustomControl* PeekCustomControl() const { return mpCustom; }
  // A movie root keeps its file (counted) while it lives.
  void SetFile(VizoFile* file);
  VizoFile* GetFile() const { return mpFile; }

  // Sprite-based state.
  int mCurrentFrame = -1;  // -1: no frame run yet
  int mLastQueued = -1;
  uint8_t mFlags = kPlaying | kFirstTick;
  uint32_t mEventFlags = 0;  // the OR of the clip actions' events
  const vizo_image::ClipActionList* mpClipActions = nullptr;
  int mButtonState = 0;

 private:
  VizoCharacterInst(int kind, const vizo_image::Character* character);
  int mKind;
  const vizo_image::Character* mpCharacter;
  VizoRenderData mRender;
  bool mbRenderChanged = false;
  VizoDisplayList* mpList = nullptr;
  VizoCharacterTextInst* mpText = nullptr;
  VizoCustomControl* mpCustom = nullptr;
  VizoFile* mpFile = nullptr;
  const vizo_image::Root* mpMovie = nullptr;
};
