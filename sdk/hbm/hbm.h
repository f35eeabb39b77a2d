// The home button menu: drawn over the game's picture through GX, driven by the
// remotes' KPADStatus records, it offers three choices (back to the game, the
// console's menu, reset). The game loads the menu's files and hands them over
// in HBMDataInfo; HBMCalc runs one frame and answers the choice once made. A
// remote chooses only with a press after it has let go of A and HOME since
// the menu opened, so the press that opened the menu does not close it.
//
// The files are the stand-in's own (the formats are in README.md, "Home button
// menu files"): a layout archive of buttons, a message table, a configuration
// text and two sound banks. A file that is missing or damaged makes HBMCreate
// fail, and the menu is then not to be opened.
#pragma once

#include <cstdint>

#include "sdk/gx/gx.h"
#include "sdk/kpad/kpad.h"

constexpr int HBM_CHANNELS = 4;
constexpr int HBM_MAX_BUTTONS = 8;
constexpr int HBM_MAX_MESSAGES = 16;

// The choices (HBMGetSelectBtnNum).
enum HBMSelectBtnNum : int32_t {
  HBM_SELECT_NULL = -1,
  HBM_SELECT_HOMEBTN = 0,   // back to the game
  HBM_SELECT_BTN1 = 1,      // the console's menu
  HBM_SELECT_BTN2 = 2,      // reset
  HBM_SELECT_BLACKOUT = 3,  // a black-out the game asked for has ended
};

struct HBMDataInfo {
  void* layoutBuf = nullptr;
  void* spkSeBuf = nullptr;
  void* msgBuf = nullptr;
  void* configBuf = nullptr;
  void* mem = nullptr;
  int32_t (*sound_callback)(int32_t event, int32_t id) = nullptr;
  int32_t backFlag = 0;
  int32_t region = 0;  // the console language
  int32_t cursor = 0;
  int32_t messageFlag = 4;
  uint32_t configBufSize = 256;
  uint32_t memSize = 0;
  float frameDelta = 1.0f;
  float adjustX = 1.3684211f;
  float adjustY = 1.0f;
  void* allocator = nullptr;
  // The loaded sizes of the four files (the stand-in reads nothing past them).
  uint32_t layoutSize = 0, spkSeSize = 0, msgSize = 0, configSize = 0;
};

struct HBMKPadData {
  KPADStatus* kpad = nullptr;  // null: the channel gives no data
  float pos_x = 0, pos_y = 0;
  uint32_t use_devtype = 0;
};
struct HBMControllerData {
  HBMKPadData wiiCon[HBM_CHANNELS];
};

// The menu's own state, for tests and the game's debug output.
struct HBMHostState {
  bool created = false, open = false;
  int32_t buttonCount = 0;
  int32_t hover = -1;        // button under a pointer, -1 none
  int32_t selected = -1;     // the choice made, -1 none
  int32_t blackOutFrames = -1;  // frames of black-out left, -1 not running
  int32_t closeFrames = -1;     // frames of the closing fade left
  bool adjust = false;
  bool soundCreated = false;
};

// False (with a line on stderr) when a file is missing, damaged, or the work
// memory is smaller than the menu needs.
bool HBMCreate(const HBMDataInfo* info);
void HBMDelete();
void HBMInit();
// -1 while the menu is open and nothing is chosen, else the choice.
int32_t HBMCalc(const HBMControllerData* data);
int32_t HBMGetSelectBtnNum();
int32_t HBMIsReassignedControllers();
void HBMSetAdjustFlag(int32_t on);
void HBMStartBlackOut();
// Draws the menu in the current projection (x -304..304, y -228..228, y up)
// with position matrix GX_PNMTX1.
void HBMDraw();
bool HBMCreateMemorySound(void* soundData, uint32_t dataSize, void* buffer, uint32_t bufferSize);
void HBMDeleteSound();
void HBMUpdateSound();
const HBMHostState& HBMHostGetState();
// The button's rectangle in menu coordinates (left, bottom, width, height).
bool HBMHostGetButton(int32_t index, int16_t rect[4], int32_t* choice);
const char16_t* HBMHostGetMessage(int32_t index);

// ---- the stand-in's image containers -------------------------------------------------
// "BTPL", size, count, then per image: width, height (16-bit), GX texel format,
// offset of its data from the file's start (all big-endian); data in GX layout.
struct TPLPalette;
// Checks the file against its size; false when it is damaged.
bool TPLBind(TPLPalette* file, uint32_t size);
// False when the image does not exist or the file was not bound.
bool TPLGetGXTexObjFromPalette(TPLPalette* file, GXTexObj* obj, uint32_t id);
