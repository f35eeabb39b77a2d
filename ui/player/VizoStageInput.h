// The stage runtime's input side: the queue of input words of a frame, the key
// and pointer events they raise for clips and buttons, the focused button and
// its movement by direction (as scripts say, or by grid positions written in
// instance names), the list of buttons drawn by the last render for pointer hit
// tests, script listeners, dragging and the interval timers.
#pragma once

#include <cstdint>

#include "ui/player/VizoMath.h"

class VizoCIH;
class VizoValue;
struct VizoInitParmsT;
namespace vizo_image {
struct Button;
}  // namespace vizo_image

namespace VizoAnimationTarget {

// Input words: bit 0 set for a key or button, bits 2-9 the controller, 10-16
// the state, 17-31 the input type; a pointer word has bits 0-1 clear, y in
// bits 2-16 and x in bits 17-31.
constexpr int kPointerController = 1;
constexpr int kStateDown = 0, kStateUp = 1, kStateMove = 5;
constexpr int kTypeSelect = 0, kTypeLeft = 1, kTypeRight = 2, kTypeUp = 14, kTypeDown = 15, kTypePointer = 200;
uint32_t PackInput(int type, int state, int controller);
uint32_t PackPointer(int x, int y);
extern const uint32_t gNullInput;

// Sizes from the start-up limits; releases what the runtime holds at shut-down.
void StageInputInitialize(const VizoInitParmsT& parameters);
void StageInputShutdown();
void StageInputRegisterReferences();

// Dropped when the queue is full or the word repeats the last one queued.
bool AddInput(uint32_t word);
bool AddInput(int type, int state, int controller);
int GetInputCount();
void ClearInputs();
// Once a frame step after the actions: the drag, then every queued word.
void ProcessInputs();
void ProcessVizoInput(uint32_t word, bool first);

// Focus.
VizoCIH* GetFocusButton();
// Counted; null clears it.
void SetFocusButton(VizoCIH* handle);
void SetValidFocusButton();
// Only the mask and its descendants take input while it is set (counted; null clears).
void SetInputMask(VizoCIH* handle);
bool IsInputMasked(const VizoCIH* handle);
bool GetCharacterGridPosition(const char* name, int* column, int* row);
VizoCIH* GetBestButton(int type, VizoCIH* container, VizoCIH* current);
// Sets the button's record state (1 up, 2 over, 4 down).
void SetButtonState(VizoCIH* button, int state);
int GetButtonState(const VizoCIH* button);
void DoButtonActions(VizoCIH* button, uint32_t conditions);
uint32_t ActionConditionFlagToActionEventFlags(uint32_t conditions);

// Pointer.
bool PointHits(VizoCIH* handle);
VizoCIH* GetButton(float x, float y);
bool IsPointInButtonHitTestRegion(const vizo_image::Button* button, const VizoMatrix& matrix, float x, float y);
void MatrixVecMult(float x, float y, const VizoMatrix& m, float* outX, float* outY);
void AppendButtonToBIL(VizoCIH* handle, const VizoMatrix& matrix);
void RemoveFromBIL(const VizoCIH* handle);
void ClearBIL();
// A clip being cleared leaves the pressed, rolled-over and under-pointer slots,
// the input and button sets of a pass in progress, the listener sets and the
// button instance list.
void RemoveFromStage(const VizoCIH* handle);
// A text field with its mouse-wheel flag set takes wheel input: it joins the
// mouse listeners (and so the input set); a cleared flag takes it out of both.
void SetMouseWheelMember(VizoCIH* field, bool enabled);
int GetBILCount();
VizoCIH* GetUnderPointer();
void MoveDraggedClip();

// Listeners and timers.
void ProcessListenerEvents(int type, int state, uint32_t word, int controller);
bool AddListenerToQueue(VizoValue* listener, uint32_t eventFlag, uint32_t word);
void TickIntervalTimers(float elapsedMs);
void RemoveTimerFunctions(const VizoCIH* handle);

// A button's record-state change goes through this when set: by default the
// button places the records of the new state; null stores only the state.
extern void (*gpGotoStateHook)(VizoCIH* button, int state);

}  // namespace VizoAnimationTarget
