// Animation banks: asset objects of loader type "AnimationBank" holding many
// serialised animations under names sorted by their bytes.
//
// The linker runs AnimBank::Constructor on every bank of a linked file. It holds
// each map against the file image (a map that points outside the file, names a
// kind that has no map, or breaks its kind's limits is dropped: its slot reads
// as null) and prepares the maps. Nothing in the file is written: what was
// found sound is kept beside the bank, so no later write through one map can
// change another after it was checked. The game reaches a bank through an
// FnAnimBank.
#pragma once

#include <cstdint>

#include "animation/FnAnim.h"

namespace VornGL {
class DynamicLoader;
}

namespace VornGLAnim {

struct AnimBank {
  be_u32 mUnused0;
  be_s32 mNumAnims;
  be_u32 mAttributeDictionary;
  be_u32 mUnused1;
  be_ptr32<be_ptr32<AnimMemoryMap>> mAnims;
  be_ptr32<be_ptr32<const char>> mNames;

  static void Constructor(void* bank, VornGL::DynamicLoader* loader, const char* name);
  // Ends the bank's persistent function objects.
  static void Destructor(void* bank);
  // The same two over a bank in a known image, for callers without a loader.
  static bool Prepare(AnimBank* bank, const void* image, unsigned imageSize, const char* name);
  static void Unprepare(AnimBank* bank);

  // What Prepare found sound: a bank it refused (or never saw) has no
  // animations, a map it dropped reads as null.
  int GetNumAnims() const;
  AnimMemoryMap* GetAnim(int i) const;
  const char* GetAnimName(int i) const;
  void* GetAttributeDictionary() const { return MEMHostFromWord<void>(mAttributeDictionary); }
  // Binary search of the sorted names; -1 when absent.
  int GetAnimIndex(const char* name) const;
};
static_assert(sizeof(AnimBank) == 24);

class FnAnimBank {
 public:
  virtual void Init(AnimBank* bank) = 0;
  virtual int GetNumAnims() const = 0;
  virtual AnimMemoryMap* GetAnim(int index) = 0;
  virtual const char* GetAnimName(int index) const = 0;
  virtual AnimMemoryMap* GetAnim(const char* name) = 0;
  virtual int GetAnimIndex(const char* name) = 0;
  virtual void* GetAttributeDictionary() const = 0;
  virtual ~FnAnimBank() = default;
};

class FnDefaultAnimBank : public FnAnimBank {
 public:
  void Init(AnimBank* bank) override { mBank = bank; }
  int GetNumAnims() const override { return mBank->GetNumAnims(); }
  AnimMemoryMap* GetAnim(int index) override { return mBank->GetAnim(index); }
  const char* GetAnimName(int index) const override { return mBank->GetAnimName(index); }
  AnimMemoryMap* GetAnim(const char* name) override;
  int GetAnimIndex(const char* name) override { return mBank->GetAnimIndex(name); }
  void* GetAttributeDictionary() const override { return mBank->GetAttributeDictionary(); }
  AnimBank* GetBank() const { return mBank; }

 private:
  AnimBank* mBank = nullptr;
};

}  // namespace VornGLAnim
