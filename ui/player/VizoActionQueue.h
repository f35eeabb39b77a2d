// Scripts never run in the middle of placement or input: frame actions, clip
// events and handler calls wait on the action queue, a ring that RunActions
// empties once a frame step. New sprites and buttons wait on the new-instance
// list for their first frame; removed clips that scripts still hold wait on the
// removal list until their remaining references are made undefined.
#pragma once

#include <cstdint>

class VizoValue;
class VizoCIH;
struct VizoInitParmsT;

class VizoActionQueueC {
 public:
  enum Type { kFree = 0, kBlock = 1, kFunction = 2 };
  struct Entry {
    int type = kFree;
    uint32_t input = 0;
    int32_t check = 0;          // block: the target's negated frame, or 0 and above
    VizoValue* thisObject = nullptr;  // function (counted)
    const uint8_t* block = nullptr;   // block
    VizoValue* function = nullptr;    // function (counted)
    VizoCIH* target = nullptr;        // block (counted)
    int argc = 0;
  };

  // Null entries when the pool is exhausted: every add is then dropped.
  explicit VizoActionQueueC(int capacity);
  ~VizoActionQueueC();
  VizoActionQueueC(const VizoActionQueueC&) = delete;
  VizoActionQueueC& operator=(const VizoActionQueueC&) = delete;

  bool AddActionBack(const uint8_t* block, VizoCIH* target, uint32_t input, int32_t check = 0);
  bool AddActionFront(const uint8_t* block, VizoCIH* target, uint32_t input, int32_t check = 0);
  bool AddFunctionBack(VizoValue* thisObject, VizoValue* function, int argc, uint32_t input);
  bool AddFunctionFront(VizoValue* thisObject, VizoValue* function, int argc, uint32_t input);
  void RemoveActionFor(const VizoCIH* handle);
  void ClearActions();
  int GetDequeSize() const;
  const Entry* GetDequeLocation(int i) const;
  void RegisterReferences(VizoValue* owner);
  // Runs every entry, following the tail as it moves.
  void Run();
  // The stage runtime's instance under the pointer, handed to handlers of
  // pointer key input (by default the hit test's; null: none known, undefined is passed).
  static VizoValue* (*spInstanceUnderPointer)();

 private:
  int Next(int i) const { return (i + 1) % mCapacity; }
  int Prev(int i) const { return (i + mCapacity - 1) % mCapacity; }
  bool Full() const { return mCapacity == 0 || Next(mTail) == mHead; }
  static void Free(Entry& e);
  void RunEntry(Entry& e);

  Entry* mpEntries = nullptr;
  int mHead = 0, mTail = 0, mCurrent = -1, mCapacity = 0;
};

// The stage runtime's part in running a frame: its action queue and the lists
// of new and removed instances.
namespace VizoAnimationTarget {

// Slots of the new-instance list and of the removal list (start-up limit 7).
extern int siMaxNewMovieClips;
// The two lists from the start-up limit (false when the pool cannot give them);
// CleanupStaticData lets go of their handles and frees them.
bool SetupStaticData(const VizoInitParmsT& initParams);
void CleanupStaticData();

// Made by the first use, freed by Shutdown.
VizoActionQueueC& Queue();
void Shutdown();
void RunActions();
void TickNewInsts();
void AddNewInst(VizoCIH* handle);
// Clears the slots that hold the handle.
void ForgetNewInst(const VizoCIH* handle);
void AddToRemList(VizoCIH* handle);
void CleanRemList();
int RemListCount();
// One frame step of every level: the display lists' tick, then the actions.
void FrameStep();
// Reports the handle slots (new instances, queued work, the removal list) to
// the collector's callback: marking reads them, a reference replacement
// rewrites them in place.
void RegisterReferences(VizoValue* owner);
void RemoveCIHReferences(VizoValue* owner);

}  // namespace VizoAnimationTarget
