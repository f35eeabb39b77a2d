// Minimal form of the clip handle: the name, the parent link, the function-root
// count and the level table that the value model reads. The character-instance
// handle replaces this file whole.
#pragma once

#include "ui/player/VizoCXForm.h"
#include "ui/player/VizoObject.h"
#include "ui/player/VornString.h"

class VizoCIH : public VizoObject {
 public:
  // Null when the pool is exhausted.
  static VizoCIH* Create(const char* name, VizoCIH* parent);
  VizoCIH(const char* name, VizoCIH* parent);
  // The no-character form (kind 37) is built through this constructor.
  VizoCIH(int kind, CIHOnlyT);

  const VornStringC& GetName() const { return mName; }
  void SetName(const char* name) { mName.InitFromBuffer(name); }
  VizoCIH* GetParent() const { return mpParent; }
  // The clip without a parent at the top of this one's chain.
  VizoCIH* GetRootAnimation();
  bool IsButton() const { return mInstanceKind == 4; }
  // The placed character instance's kind (0 without an instance; 5 sprite, 9 movie).
  int GetInstanceKind() const { return mInstanceKind; }
  void SetInstanceKind(int kind) { mInstanceKind = kind; }
  // A level's root: a clip without a parent.
  bool IsLevelInst() const { return GetKind() == kCIH && mpParent == nullptr; }
  void IncZombieCount() { ++mZombieCount; }
  void DecZombieCount() {
    if (mZombieCount > 0) --mZombieCount;
  }
  int GetZombieCount() const { return mZombieCount; }
  bool GetRunningConstructor() const { return false; }
  // The colour transform of the clip's render item, the writable access (which
  // gives the item its own copy once render items exist) and the flag that marks
  // a display property as set by script.
  const VizoCXForm& GetCXForm() const { return mCXForm; }
  VizoCXForm& GetWritableCXForm() { return mCXForm; }
  void SetScriptControlled() { mScriptControlled = true; }
  bool IsScriptControlled() const { return mScriptControlled; }

  void RegisterReferences() override;
  void DestroyGCPointers() override;

 private:
  VornStringC mName;
  VizoCIH* mpParent = nullptr;  // counted
  int mZombieCount = 0;
  int mInstanceKind = 0;
  VizoCXForm mCXForm;
  bool mScriptControlled = false;
};

// The empty clip handle: stands for no clip; counting never frees it.
class VizoCIHNone : public VizoCIH {
 public:
  static VizoCIHNone* Create();
  VizoCIHNone();
  void AddRef() override {}
  void Release() override {}
};

// The root clip handle of the movie at a level (0-24), or null.
VizoCIH* _VizoGetAnimationAtLevel(int level);
// Puts a root clip at a level (null clears it), holding one reference and a root.
void VizoSetAnimationAtLevel(int level, VizoCIH* clip);
