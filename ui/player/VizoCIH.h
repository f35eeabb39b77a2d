// The character-instance handle: the script value of a placed clip, button, text
// field, shape or level. It answers the clip properties and event members, keeps
// its place among its siblings, owns its instance and ticks its timeline.
#pragma once

#include "ui/player/VizoCharacterInst.h"
#include "ui/player/VizoObject.h"
#include "ui/player/VornString.h"

class VizoDisplayList;
struct VizoMemberEntry;

class VizoCIH : public VizoObject {
 public:
  enum ProceduralProperty { kX = 0, kY, kXScale, kYScale, kWidth, kHeight, kRotation, kAlpha, kChannel1, kChannel2,
                            kChannel3, kVisible };
  // Event flags of clip actions and event members.
  static constexpr uint32_t kEvLoad = 0x1, kEvEnterFrame = 0x2, kEvUnload = 0x4, kEvInitialize = 0x200,
                            kEvKeyPress = 0x20000, kEvConstruct = 0x40000, kEvMouseWheel = 0x80000,
                            kEvInputMask = 0xBFCF8;

  // A handle with an instance for the character (null: an empty level root,
  // kind 15); null when a pool is exhausted.
  static VizoCIH* Create(const vizo_image::Character* character, VizoCIH* parent);
  // A handle by name for hosts and tests: a level root without parent, else a
  // handle without instance until SetInstanceKind gives it one.
  static VizoCIH* Create(const char* name, VizoCIH* parent);
  VizoCIH(const vizo_image::Character* character, VizoCIH* parent);
  // The no-character form (kind 37) is built through this constructor.
  VizoCIH(int kind, CIHOnlyT);
  ~VizoCIH() override;

  const VornStringC& GetName() const { return mName; }
  void SetName(const char* name) { mName.InitFromBuffer(name); }
  VizoCIH* GetParent() const { return mpParent; }
  VizoCIH* GetPrevSibling() const { return mpPrev; }
  VizoCIH* GetNextSibling() const { return mpNext; }
  VizoCharacterInst* GetInstance() const { return mpInst; }

  // Kind tests over the instance's kind (0 without an instance).
  int GetInstanceKind() const { return mpInst != nullptr ? mpInst->GetKind() : 0; }
  // The handle owns the new instance (null: a fresh empty one); the old one and
  // its children go. keep: the new one takes over the old one's render data.
  void SetCharacterInst(VizoCharacterInst* inst, bool keep);
  // Gives the handle a fresh instance of the kind, without character.
  void SetInstanceKind(int kind);
  bool IsShapeInst() const { return GetInstanceKind() == 1; }
  bool IsDynamicTextInst() const { return GetInstanceKind() == 2; }
  bool IsButtonInst() const { return GetInstanceKind() == 4; }
  bool IsButton() const { return IsButtonInst(); }
  bool IsSpriteInst() const { return GetInstanceKind() == 5 || GetInstanceKind() == 16; }
  bool IsAnimationInst() const { return GetInstanceKind() == 9; }
  bool IsStaticTextInst() const { return GetInstanceKind() == 10; }
  bool IsLevelInst() const { return GetKind() == kCIH && GetInstanceKind() == 15; }
  bool IsSpriteBased() const { return mpInst != nullptr && mpInst->IsSpriteInstBase(); }

  int GetDepth() const { return mpInst != nullptr ? mpInst->GetRenderData().depth : 0; }
  void SetDepth(int depth) {
    if (mpInst != nullptr) mpInst->GetRenderDataWritable().depth = static_cast<int16_t>(depth);
  }
  VizoDisplayList* GetDisplayList() const { return mpInst != nullptr ? mpInst->GetDisplayList() : nullptr; }
  // The children of a sprite-based instance or of a button (the button's record
  // list); null for every other kind.
  VizoDisplayList* GetDisplayListState() const {
    return (IsSpriteBased() || IsButtonInst()) ? GetDisplayList() : nullptr;
  }
  VizoCIH* GetFirstChild() const;
  // The member table of the instance; null without an instance.
  VizoNativeHash* GetNativeHash() { return mpInst != nullptr ? &mHash : nullptr; }
  // Empties the member table, releasing what it holds, and gives its storage back.
  void ForceCleanNativeHash() { mHash.ClearData(); }
  // A script placement at an internal depth of this handle's display list, as a
  // new child: the source (may be null) lends its clip actions; the init
  // object's members (all but __proto__ and prototype) are set on the new clip
  // before it is associated with its class. Null when refused.
  VizoCIH* InsertChild(VizoCIH* source, const vizo_image::Character* character, int depth, const VornStringC* name,
                       VizoValue* initObject);
  // The frame of the parent's timeline at which this one was placed; -1 none.
  int GetPlacementFrame() const { return mPlacementFrame; }
  void SetPlacementFrame(int frame) { mPlacementFrame = frame; }
  // Scripts took the transform over: timeline moves leave it alone.
  bool IsDetached() const { return (mFlags & kScriptControlledBit) != 0; }

  // The parent chain.
  int GetParentCount() const;
  int GetDepthOfParentAt(int i) const;
  bool IsParent(const VizoCIH* other) const;
  bool IsVisible() const;
  // The nearest loaded movie or level from this one up (level 0's for the empty handle).
  VizoCIH* GetRootAnimation();
  bool CheckIfHigher(const VizoCIH* other) const;

  // Rectangles in the parent's space and on the stage (zeros when empty).
  void GetBoundingRect(const VizoMatrix& parentMatrix, VizoRect* rect) const;
  void GetBoundingRect(VizoRect* rect) const;
  void GetGlobalBoundingRect(VizoRect* rect) const;

  // Masks set by script; the pairing is kept as members of both clips.
  void SetMask(VizoCIH* mask);
  VizoCIH* GetMask() const;
  bool HasMask() const { return mpInst != nullptr && mpInst->GetRenderData().HasMask(); }
  bool IsMask() const { return mpInst != nullptr && mpInst->GetRenderData().IsMask(); }

  // Clip properties.
  float GetProceduralProperty(int property) const;
  void SetProceduralProperty(int property, float value, bool byScript);
  static float GetVectorLength(const VizoMatrix* m);
  static float GetCosAngle(const VizoMatrix* m);
  // "_level0/a" (slash) or "_level0.a" (dot).
  void GetPath(VornStringC& out, bool slash);

  void IncZombieCount() {
    if (mRootCount < 0xFFFF) ++mRootCount;
  }
  // At 0 a zombie waiting for its functions may go (VizoUpdateZombieVector).
  void DecZombieCount();
  int GetZombieCount() const { return mRootCount; }
  // Load and unload state: live, a zombie on the zombie list, cleared (or a
  // zombie the full list could not take), waiting for a movie.
  enum LoadState { kLoadNormal = 0, kLoadZombie = 1, kLoadCleared = 2, kLoadWaiting = 3 };
  int GetLoadState() const { return static_cast<int>((mFlags >> kLoadShift) & 3u); }
  void SetLoadState(int state) {
    mFlags = (mFlags & ~(3u << kLoadShift)) | ((static_cast<uint32_t>(state) & 3u) << kLoadShift);
  }
  bool IsZombie() const { return GetLoadState() == kLoadZombie; }
  // A listed zombie's last reference is never given up through its count.
  void Release() override;
  // Puts fresh in the zombie's place (name, render data, siblings); the zombie
  // waits on the delayed-release list. Null without a display list.
  VizoCIH* ReplaceZombieChild(VizoCIH* fresh, VizoCIH* zombie);
  bool GetRunningConstructor() const { return (mFlags & kRunningConstructorBit) != 0; }
  int GetHasClass() const override { return (mFlags & kHasClassBit) ? 1 : 0; }
  void SetHasClass(int on) override { SetFlag(kHasClassBit, on != 0); }

  // The colour transform of the instance, the writable access and the flag that
  // marks a display property as set by script.
  const VizoCXForm& GetCXForm() const;
  VizoCXForm& GetWritableCXForm();
  void SetScriptControlled(bool on = true) { SetFlag(kScriptControlledBit, on); }
  bool IsScriptControlled() const { return (mFlags & kScriptControlledBit) != 0; }

  // The tick and the timeline.
  bool IsDirty() const { return (mFlags & kDirtyBit) != 0; }
  void SetDirtyState(bool dirty, bool propagate);
  void SetIsPlaying(bool playing);
  bool IsPlaying() const { return mpInst != nullptr && (mpInst->mFlags & VizoCharacterInst::kPlaying) != 0; }
  bool tick();
  void jumpToFrame(int frame);
  int GetCurrentFrame() const { return mpInst != nullptr ? mpInst->mCurrentFrame : -1; }
  // A clip with a "_type" or "_CustomControlType" member is drawn by the host:
  // its description is brought up to date. False for any other clip.
  bool ProcessCustomControls();
  // Buttons: shows the records of a state (1 up, 2 over, 4 down, 8 hit test).
  void gotoState(int state);
  bool HasEvent(uint32_t flags) const;
  bool HasEventMember(uint32_t flags) const;
  // After a class constructor ran: the clip events whose handler names are now
  // found (own members, prototype chain, globals) are switched on. True when an
  // input event was among them.
  bool FindAndSetEvents();
  bool queueClipEvents(uint32_t event, uint32_t input, bool withMembers);
  // A new clip whose character is exported under a registered class name
  // becomes an object of that class: its constructor runs on it once.
  void AssociateInstToClass();

  // Removal by the display list: unload, empty, and let scripts see a dead clip.
  void Remove(bool keep);
  void ClearCIH(bool keep);
  bool IsOnRemovalList() const { return (mFlags & kRemovalListBit) != 0; }
  void SetOnRemovalList(bool on) { SetFlag(kRemovalListBit, on); }

  // Text fields: brings the layout up to date through the host (the parent's
  // movie names the font); releases laid-out text down the display lists.
  void EnsureStringAllocated(VizoCIH* parent);
  void DeallocAssetStringRecursive();
  // A field made by createTextField: at (x, y) with the box width by height.
  void InitScriptTextField(float x, float y, float width, float height);

  // The shared method object of a movie-clip member number (100-127), or null.
  static VizoValue* GetMethod(int number);
  // Releases the method objects; at player shut-down.
  static void CleanNativeFunctions();
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  int objectMemberSet(VizoValue* target, const VornStringC* name, VizoValue* value) override;
  // False where objectMemberSet of a name returns 0 whatever the value: a store
  // of it is not the clip's own. The name is given as whether it is a sprite
  // member's (SpriteMembersIndex), which a string value knows once. In line: a
  // store from a function to a clip's variable asks first.
  bool MayTakeMemberStore(bool spriteMemberName) const {
    if (GetKind() == kCIHNone || mpInst == nullptr) return false;
    return mpInst->GetTextInst() != nullptr || (spriteMemberName && StoresSpriteMembers());
  }
  void RegisterReferences() override;
  void DestroyGCPointers() override;

 private:
  friend class VizoDisplayList;
  static constexpr int kLoadShift = 29;
  static constexpr uint32_t kScriptControlledBit = 1u << 31, kHasClassBit = 1u << 28,
                            kRunningConstructorBit = 1u << 27, kRemovalListBit = 1u << 26, kDirtyBit = 1u << 25;
  void SetFlag(uint32_t bit, bool on) { mFlags = on ? (mFlags | bit) : (mFlags & ~bit); }
  void Unmask();
  bool BecomeZombie();
  bool StoreEventMember(const VornStringC* name, int number, VizoValue* value);
  // The text-member table of a field: null (lookup) or -1 (store) pass the name on.
  VizoValue* TextMemberLookup(const VornStringC* name);
  int TextMemberSet(const VornStringC* name, VizoValue* value);
  // Whether the clip's kind stores sprite members.
  bool StoresSpriteMembers() const;
  void LayOutIfPending();
  float TextFieldX();
  float TextFieldY() const;

  VornStringC mName;
  uint32_t mFlags = 0;
  int mRootCount = 0;
  int mPlacementFrame = -1;
  VizoCIH* mpPrev = nullptr;
  VizoCIH* mpNext = nullptr;
  VizoCIH* mpParent = nullptr;  // counted
  VizoCharacterInst* mpInst = nullptr;
  float* mpRotation = nullptr;  // the last rotation stored by script
};

// The empty clip handle: stands for no clip; counting never frees it.
class VizoCIHNone : public VizoCIH {
 public:
  static VizoCIHNone* Create();
  VizoCIHNone();
  void AddRef() override {}
  void Release() override {}
};

// Lets go of the zombies whose functions are all gone (force: every zombie).
void VizoUpdateZombieVector(bool force);
// Whether a zombie's count reached 0 while it could not be let go at once.
bool VizoZombieUpdatePending();

// The root clip handle of the movie at a level (0-24), or null.
VizoCIH* _VizoGetAnimationAtLevel(int level);
// Puts a root clip at a level (null clears it), holding one reference and a root.
void VizoSetAnimationAtLevel(int level, VizoCIH* clip);
