/*
 * Lets the host call a script function by name and turns elapsed time into whole movie frames. The
 * call leaves the interpreter's stack at its earlier depth, and the frame loop advances the global
 * movie clock.
 */
#include "ui/player/VizoPlayer.h"

#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoString.h"

void VizoCallFunction(const char* function, char* result, unsigned resultSize, const char* targetPath, int count,
                      const char* const* arguments) {
  VizoActionInterpreter& vm = gVizoActionInterpreter;
  VizoValue* level0 = _VizoGetAnimationAtLevel(0);
  VizoValue* target = level0;
  if (targetPath != nullptr && level0 != nullptr) target = vm.getVariable(level0, nullptr, VornStringC(targetPath));
  if (count < 0) count = 0;
  if (count > 32) count = 32;
  if (target == nullptr || function == nullptr || (count > 0 && arguments == nullptr)) {
    if (result != nullptr && resultSize > 0) result[0] = 0;
    return;
  }
  // Held until the end, as the script may drop other references to the target during the call.
  target->AddRef();
  const int base = vm.GetStackCount();
  // Pushed from last to first, so that arguments[0] ends on top.
  for (int i = count - 1; i >= 0; --i) vm.stackPush(VizoString::Create(arguments[i] != nullptr ? arguments[i] : ""));
  const int pushed = vm.GetStackCount() - base;
  VizoValue* f = vm.getVariable(target, nullptr, VornStringC(function));
  f->AddRef();
  const int saved = VizoScriptFunctionBase::PushStaticData();
  vm.callFunction(target, f, pushed);
  VizoScriptFunctionBase::PopStaticData(saved);
  f->Release();
  if (result != nullptr && resultSize > 0) {
    result[0] = 0;
    // The text is copied out before the value is popped, as popping may free it.
    if (vm.GetStackCount() > base) vm.stackTop()->toString(result, resultSize);
  }
  while (vm.GetStackCount() > base) vm.stackPop();
  target->Release();
}

int VizoFrameLoop(uint32_t milliseconds, uint32_t msPerFrame, uint32_t* carried, bool (*runFrame)(void* context),
                  void* context) {
  uint32_t left = milliseconds + (carried != nullptr ? *carried : 0u);
  int frames = 0;
  // A movie of 0 ms a frame would never use its time up.
  while (msPerFrame != 0 && left >= msPerFrame) {
    const bool goOn = runFrame == nullptr || runFrame(context);
    ++frames;
    // The frame that asks to stop is still counted and still moves the clock. 100 ms plus 20
    // carried at 33 ms a frame runs 3 frames and carries 21.
    left -= msPerFrame;
    gnCurTick += msPerFrame;
    if (!goOn) {
      if (carried != nullptr) *carried = 0;
      return frames;
    }
  }
  if (carried != nullptr) *carried = msPerFrame != 0 ? left : 0u;
  return frames;
}
