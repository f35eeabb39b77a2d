/*
 * Drives the Home button menu library: loads its files and memory, feeds it the remotes, draws it
 * and acts on the choice made. Init has to succeed before StartUpHomeMenu opens the menu;
 * otherwise a press starts a ban icon that fades in and out. While the menu is open, Update reads
 * the remotes through WPAD or KPAD into one shared controller record, lets the library compute,
 * and draws between PreRender and PostRender. The WPAD path converts raw pointer and acceleration
 * data itself, with smoothing per channel. A Classic Controller can move the cursor in place of
 * the pointer.
 */
#include "platform/requirements/TRCWiiHomeButton.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/system/asyncfile.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/viewport.h"
#include "platform/requirements/TRCUtility.h"
#include "sdk/os/os.h"
#include "sdk/sc/sc.h"
#include "sdk/vi/vi.h"
#include "sdk/wpad/wpad.h"

TRCHomeButton* TRCHomeButton::m_pInstance = nullptr;
TRCWiiInit TRCHomeButton::msInitParams;
TRCHomeButton* gpHomeBtnMgr = nullptr;

namespace {

// An x far outside the cursor range of -1 to 1, given while the remote's pointer cannot be worked
// out.
constexpr float kOffScreen = -10000.0f;

// Milliseconds since a time-base stamp.
int64_t MsSince(int64_t start) { return (int64_t(OSGetTime()) - start) / (OS_BUS_CLOCK / 4 / 1000); }

// Languages without a case of their own share the plain layout file.
const char* LayoutName(uint8_t language) {
  switch (language) {
    case SC_LANG_ENGLISH: return "/homeBtn_ENG.arc";
    case SC_LANG_GERMAN: return "/homeBtn_GER.arc";
    case SC_LANG_FRENCH: return "/homeBtn_FRA.arc";
    case SC_LANG_SPANISH: return "/homeBtn_SPA.arc";
    case SC_LANG_ITALIAN: return "/homeBtn_ITA.arc";
    case SC_LANG_DUTCH: return "/homeBtn_NED.arc";
    default: return "/homeBtn.arc";
  }
}

int32_t SoundCallback(int32_t, int32_t) { return 0; }

}  // namespace

// Hands back the existing instance and ignores init if there is one. Otherwise the hooks are kept
// for later loads and frees, and null is returned when there is no alloc hook or it fails.
TRCHomeButton* TRCHomeButton::Create(const TRCWiiInit* init) {
  if (m_pInstance != nullptr) return m_pInstance;
  if (init != nullptr) msInitParams = *init;
  void* p = msInitParams.alloc != nullptr ? msInitParams.alloc("TRC_HOMEBUTTON_NEW", sizeof(TRCHomeButton)) : nullptr;
  if (p == nullptr) return nullptr;
  new (p) TRCHomeButton();
  gpHomeBtnMgr = m_pInstance;
  return m_pInstance;
}

void TRCHomeButton::Destroy() {
  if (m_pInstance == nullptr) return;
  TRCHomeButton* me = m_pInstance;
  me->~TRCHomeButton();
  if (msInitParams.release != nullptr) msInitParams.release(me);
  m_pInstance = gpHomeBtnMgr = nullptr;
}

TRCHomeButton::TRCHomeButton() { m_pInstance = this; }

TRCHomeButton::~TRCHomeButton() { ReleaseAll(); }

// Also runs after an Init that stopped halfway, hence the null checks. The library is shut down
// before the blocks are freed, because it works in mInfo.mem and plays from the sound buffers. The
// pointers are cleared afterwards, so a second call, such as the destructor's, frees nothing
// twice.
void TRCHomeButton::ReleaseAll() {
  if (mMenuOpen) HBMDeleteSound();
  HBMDelete();
  void* blocks[] = {mInfo.layoutBuf, mInfo.spkSeBuf, mInfo.msgBuf, mInfo.configBuf, mInfo.mem,
                    mIconFile,       mSoundBuffer,   mSoundData};
  for (void* b : blocks)
    if (b != nullptr && msInitParams.release != nullptr) msInitParams.release(b);
  mInfo = HBMDataInfo();
  mIconFile = nullptr;
  mSoundBuffer = mSoundData = nullptr;
  mAvailable = false;
  mMenuOpen = mState = 0;
}

// Reads a whole file from the data folder into a new block aligned to 64 bytes, which the caller
// owns and frees through the release hook. An empty file is treated like a missing one. On failure
// the result is null and the size stays 0.
void* TRCHomeButton::LoadFile(const char* name, const char* label, uint32_t* size) {
  char path[96];
  std::snprintf(path, sizeof path, "%s%s", mDataFolder, name);
  *size = 0;
  const int n = FILE_size(path);
  if (n <= 0) {
    PRINT_string("TRCHomeButton: %s is missing\n", path);
    return nullptr;
  }
  void* block = msInitParams.allocAlign != nullptr ? msInitParams.allocAlign(label, size_t(n), 64) : nullptr;
  if (block == nullptr) {
    PRINT_string("TRCHomeButton: no memory for %s\n", path);
    return nullptr;
  }
  if (FILE_loadat(path, block, n) != n) {
    PRINT_string("TRCHomeButton: %s cannot be read\n", path);
    msInitParams.release(block);
    return nullptr;
  }
  *size = uint32_t(n);
  return block;
}

// Loads the files, then creates the library, and switches the menu on when both worked. On failure
// ReleaseAll frees whatever was already loaded, so the two steps need no cleanup of their own.
bool TRCHomeButton::Init(const char* dataFolder, HomeInputType type) {
  std::snprintf(mDataFolder, sizeof mDataFolder, "%s", dataFolder != nullptr ? dataFolder : "");
  mInputType = type;
  if (InitInfo() && InitHBMLibrary()) {
    for (int c = 0; c < kChannels; ++c) {
      mCursor[c][0] = mCursor[c][1] = 0;
      mControllerData.wiiCon[c].use_devtype = 0;
    }
    mAvailable = true;
    mMenuEnabled = true;
    return true;
  }
  // Without its files the menu is never opened: a press shows the ban icon.
  PRINT_string("TRCHomeButton: the home button menu is not available\n");
  ReleaseAll();
  return false;
}

bool TRCHomeButton::InitInfo() {
  uint8_t language = SCGetLanguage();
  // Values above 6 are replaced by 0, both for the layout file and for the region passed to the
  // library.
  if (language > 6) language = 0;
  mInfo.layoutBuf = LoadFile(LayoutName(language), "HomeBtn_Layout", &mInfo.layoutSize);
  mInfo.spkSeBuf = LoadFile("/SpeakerSe.arc", "HomeBtn_Speaker", &mInfo.spkSeSize);
  mInfo.msgBuf = LoadFile("/home.csv", "HomeBtn_MsgBuf", &mInfo.msgSize);
  mInfo.configBuf = LoadFile("/config.txt", "HomeBtn_ConfigBuf", &mInfo.configSize);
  mInfo.sound_callback = SoundCallback;
  mInfo.backFlag = 0;
  mInfo.region = language;
  mInfo.cursor = 0;
  mInfo.messageFlag = 4;
  mInfo.configBufSize = 256;
  mInfo.frameDelta = 1.0f;
  mInfo.adjustX = 1.3684211f;
  mInfo.adjustY = 1.0f;
  mInfo.allocator = nullptr;
  if (mIconFile == nullptr) {
    mIconFile = static_cast<TPLPalette*>(LoadFile("/homeBtnIcon.tpl", "HomeBtn_Icon", &mIconSize));
    // The palette must be bound before a texture is taken from it. If that fails, the block is
    // freed and the pointer cleared, so RenderBanIcon draws nothing.
    if (mIconFile != nullptr && !TPLBind(mIconFile, mIconSize)) {
      PRINT_string("TRCHomeButton: the ban icon is damaged\n");
      msInitParams.release(mIconFile);
      mIconFile = nullptr;
    }
  }
  // These four files are required; a missing icon does not make Init fail.
  return mInfo.layoutBuf != nullptr && mInfo.spkSeBuf != nullptr && mInfo.msgBuf != nullptr &&
         mInfo.configBuf != nullptr;
}

bool TRCHomeButton::InitHBMLibrary() {
  if (msInitParams.allocAlign == nullptr) return false;
  // The library takes its memory from this block, so it must exist before HBMCreate and outlive
  // the library.
  mInfo.mem = msInitParams.allocAlign("HomeBtnInfo_Mem", kWorkMemory, 64);
  mInfo.memSize = mInfo.mem != nullptr ? kWorkMemory : 0;
  if (mInfo.mem == nullptr) PRINT_string("TRCHomeButton: no work memory for the menu\n");
  if (mInfo.mem == nullptr || !HBMCreate(&mInfo)) return false;
  mSoundBuffer = msInitParams.allocAlign("HomeMenu_SoundBuff", kSoundBuffer, 64);
  mSoundData = LoadFile("/HomeButtonSe.brsar", "HomeBtn_SoundData", &mSoundDataSize);
  if (mSoundBuffer == nullptr) PRINT_string("TRCHomeButton: no memory for the menu's sounds\n");
  return mSoundBuffer != nullptr && mSoundData != nullptr;
}

void TRCHomeButton::StartUpHomeMenu(bool wideScreen) {
  // Stored before the ban icon branch, since the icon is drawn through PreRender, which reads it
  // too.
  mWideScreen = wideScreen;
  if (!mMenuEnabled || !mAvailable) {
    TriggerHomeMenuBanIcon();
    return;
  }
  if (mMenuOpen) return;
  mMenuOpen = 1;
  // TRCCoreHandlers looks for this value: it stops checking the remotes and sends a reset press
  // through the menu.
  mState = 1;
  InitHomeMenu();
}

void TRCHomeButton::InitHomeMenu() {
  HBMCreateMemorySound(mSoundData, mSoundDataSize, mSoundBuffer, kSoundBuffer);
  HBMInit();
  mAdjustFlag = mWideScreen ? 1 : 0;
  HBMSetAdjustFlag(mAdjustFlag);
  // Pointer history from the last time the menu was open would pull the cursor toward an old
  // place.
  for (int c = 0; c < kChannels; ++c) ClearSmoothing(c);
}

void TRCHomeButton::ShutDownHomeMenu() {
  if (!mMenuOpen) return;
  mMenuOpen = 0;
  mState = 0;
  HBMDeleteSound();
}

// Just starts the fade to black. The menu closes later, when HBMCalc reports the end to
// ProcessController; the core handlers then no longer see state 1 and carry out the reset.
void TRCHomeButton::ResetSwitchHomeMenu() { HBMStartBlackOut(); }

void TRCHomeButton::TriggerHomeMenuBanIcon() {
  // A press while the icon is up is ignored, so repeated presses do not restart the fade.
  if (mBanIconShowing || mMenuOpen || mState != 0) return;
  mBanIconShowing = 1;
  mBanIconPhase = 0;
  mBanIconAlpha = 0;
  mBanIconStart = int64_t(OSGetTime());
}

// Null for a channel out of range and for a remote without a current record.
const KPADStatus* TRCHomeButton::GetControllerStatus(int channel) const {
  return channel >= 0 && channel < kChannels ? mControllerData.wiiCon[channel].kpad : nullptr;
}

// The remotes are read for the on-screen keyboard as well, even with the menu closed. The menu is
// neither computed nor drawn while the ban icon shows, and the battery indicators appear just when
// the menu is closed.
void TRCHomeButton::Update() {
  const TRCUtilityManager* util = TRCUtilityManager::Instance();
  const bool keyboard = util != nullptr && util->IsActive(TRC_UTIL_KEYBOARD);
  if ((mMenuOpen && !mBanIconShowing) || keyboard) {
    if (mInputType == HOME_INPUT_PAD)
      UpdateControllersWPAD();
    else
      UpdateControllersKPAD();
  }
  if (mMenuOpen && !mBanIconShowing) {
    ProcessController();
    // Checked again because ProcessController may have closed the menu and deleted its sound.
    if (mMenuOpen) {
      PreRender();
      HBMDraw();
      PostRender();
    }
  }
  if (mBanIconShowing) RenderBanIcon();
  if (!mMenuOpen && TRCCoreHandlers::mpInstance != nullptr) TRCCoreHandlers::mpInstance->RenderBatteryLevelIndicators();
}

void TRCHomeButton::ProcessController() {
  // A negative result means that nothing has been chosen yet.
  if (HBMCalc(&mControllerData) >= 0) {
    const int button = HBMGetSelectBtnNum();
    PRINT_string("Select Btn:%d\n", button);
    PRINT_string("Reassigned:%d\n", HBMIsReassignedControllers());
    if (button == HBM_SELECT_BTN1) {
      PRINT_string("Return to WiiMenu.\n");
      OSReturnToMenu();
    } else if (button == HBM_SELECT_BTN2) {
      PRINT_string("Reset.\n");
      OSRestart(0);
    } else {
      // A choice other than the two buttons means going back to the game.
      ShutDownHomeMenu();
    }
  }
  HBMUpdateSound();
}

// Sets a centred view 608 units wide and 456 high and keeps the old projection for PostRender, so
// the two must be called as a pair. With the normal screen, x = 304 becomes 2 / 608 * 304 = 1, the
// right edge.
void TRCHomeButton::PreRender() {
  TRCCoreHandlers* core = TRCCoreHandlers::mpInstance;
  VornGL::ViewPort* view = core != nullptr ? core->Window().GetViewPort() : nullptr;
  if (view != nullptr) view->BeginView();
  const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(identity, GX_PNMTX1);
  GXGetProjectionv(mSavedProjection);
  float top = 228, bottom = -228, left = -304, right = 304;
  if (mWideScreen) {
    // With the menu disabled, just the ban icon is drawn, and the fixed factor widens the view to
    // about 416 units on each side, which keeps the icon from being stretched.
    const float x = mMenuEnabled ? mWideScaleX : 1.37f;
    if (mMenuEnabled) top *= mWideScaleY, bottom *= mWideScaleY;
    left *= x, right *= x;
  }
  const float n = 0, f = 500;
  // Depth comes out between -1 and 0, the range GX clips to: z = 0 gives -1 and z = -500 gives 0.
  const float m[4][4] = {{2 / (right - left), 0, 0, -(right + left) / (right - left)},
                         {0, 2 / (top - bottom), 0, -(top + bottom) / (top - bottom)},
                         {0, 0, -1 / (f - n), -f / (f - n)},
                         {0, 0, 0, 1}};
  GXSetProjection(m, GX_ORTHOGRAPHIC);
}

void TRCHomeButton::PostRender() {
  // Undoes PreRender in reverse: projection first, then the view. The primitive states follow
  // last, since drawing in between has changed GX state directly.
  GXSetProjectionv(mSavedProjection);
  TRCCoreHandlers* core = TRCCoreHandlers::mpInstance;
  VornGL::ViewPort* view = core != nullptr ? core->Window().GetViewPort() : nullptr;
  if (view != nullptr) view->EndView();
  VornGL::GeoPrimStateExtension::RestoreStates();
}

// Runs through three phases: 250 ms fading in, 1000 ms fully visible, 250 ms fading out. Each
// phase restarts the time stamp, so t counts from the start of the phase. After 125 ms of fading
// in, alpha is 255.9 * 0.5, cut to 127.
void TRCHomeButton::RenderBanIcon() {
  const int64_t t = MsSince(mBanIconStart);
  if (mBanIconPhase == 0) {
    mBanIconAlpha = uint8_t(std::min<int64_t>(255, int64_t(255.9 * double(t) / 250)));
    if (t >= 250) mBanIconPhase = 1, mBanIconAlpha = 255, mBanIconStart = int64_t(OSGetTime());
  } else if (mBanIconPhase == 1) {
    if (t >= 1000) mBanIconPhase = 2, mBanIconStart = int64_t(OSGetTime());
  } else {
    mBanIconAlpha = uint8_t(std::max<int64_t>(0, int64_t(255.9 * double(250 - t) / 250)));
    if (t >= 250) {
      mBanIconAlpha = 0;
      mBanIconShowing = 0;
      return;
    }
  }
  GXTexObj tex;
  // Comes after the timing, so that the phases run out and mBanIconShowing is cleared even without
  // an icon to draw.
  if (mIconFile == nullptr || !TPLGetGXTexObjFromPalette(mIconFile, &tex, 0)) return;
  PreRender();
  GXSetCurrentMtx(GX_PNMTX1);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXLoadTexObj(&tex, GX_TEXMAP0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  // The vertices carry no colour; this register supplies it, and its alpha, multiplied with the
  // texture's, makes the fade.
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, mBanIconAlpha});
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  // No depth test or write, so the icon lies over whatever was drawn before.
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetCullMode(GX_CULL_NONE);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  // A square of 56 by 56 units near the upper left corner. Each position must be followed by its
  // texture coordinate, in the order the vertex description gives.
  GXPosition3f32(-256, 188, 0);
  GXTexCoord2f32(0, 0);
  GXPosition3f32(-200, 188, 0);
  GXTexCoord2f32(1, 0);
  GXPosition3f32(-200, 132, 0);
  GXTexCoord2f32(1, 1);
  GXPosition3f32(-256, 132, 0);
  GXTexCoord2f32(0, 1);
  GXEnd();
  PostRender();
}

// ---- reading the remotes ----------------------------------------------------------------

void TRCHomeButton::ClearSmoothing(int channel) { mSmooth[channel] = Smoothing(); }

// Adds value to the history of x, y pairs and replaces it with the smoothed result. The newest
// sample weighs 1 and each older one weight times less. The sum is divided by the number of
// samples, not by the weights: with weight 0.5, an old 4 and a new 8 give (8 + 2) / 2 = 5.
void TRCHomeButton::CalcWeightedAverage(float* samples, int* count, int capacity, float weight, float* value) {
  if (*count == capacity) {
    // A full history drops its oldest pair; with a capacity of 5, the other four pairs, eight
    // floats, move down.
    std::memmove(samples, samples + 2, sizeof(float) * 2 * size_t(capacity - 1));
    --*count;
  }
  samples[2 * *count] = value[0];
  samples[2 * *count + 1] = value[1];
  ++*count;
  float sx = 0, sy = 0, w = 1;
  for (int i = *count - 1; i >= 0; --i) {
    sx += w * samples[2 * i];
    sy += w * samples[2 * i + 1];
    w *= weight;
  }
  value[0] = sx / float(*count);
  value[1] = sy / float(*count);
}

// Builds one KPAD record per channel from the pad layer's raw data, for games that do not read
// through KPAD. The record stays in mKpads, and the menu library gets a pointer to it.
void TRCHomeButton::UpdateControllersWPAD() {
  for (int c = 0; c < kChannels; ++c) {
    uint32_t type = WPAD_DEV_NOT_FOUND;
    const int32_t probe = WPADProbe(c, &type);
    mProbe[c] = probe;
    mDevType[c] = type;
    mControllerData.wiiCon[c].use_devtype = type;
    KPADStatus* k = &mKpads[c][0];
    mReadCount[c] = 0;
    if (PAD_active(c) && type != WPAD_DEV_NOT_FOUND) {
      // ConvertWPadToKPad returns early for a missing or unsuitable record, which then stays all
      // zero instead of holding old input.
      std::memset(k, 0, sizeof *k);
      ConvertWPadToKPad(PAD_getdataptr(c), probe, c, k);
      mControllerData.wiiCon[c].kpad = k;
      mReadCount[c] = 1;
      ProcessClassicController(c);
      if (k->pressed == WPAD_BUTTON_1) {
        VISetBlack(0);
        VIFlush();
      }
    } else if (probe == WPAD_ERR_BUSY) {
      const _WiiPadStatus* r = PAD_getdataptr(c);
      // Drops buttons and position while the remote is busy, but keeps its device type and error
      // for the library.
      std::memset(k, 0, sizeof *k);
      if (r != nullptr) k->devType = r->wpad.devType, k->error = r->wpad.error;
    } else if (probe == -1 || probe == -5 || probe == -6 || probe < -7 || probe > 0) {
      // Takes the remote away from the menu. Codes outside the condition, such as -4 and -7, leave
      // the record of the last update in place.
      ClearSmoothing(c);
      mControllerData.wiiCon[c].kpad = nullptr;
    }
    if (mControllerData.wiiCon[c].kpad != nullptr) {
      mControllerData.wiiCon[c].pos_x = mControllerData.wiiCon[c].kpad->pos.x;
      mControllerData.wiiCon[c].pos_y = mControllerData.wiiCon[c].kpad->pos.y;
    }
  }
  for (int c = 0; c < kChannels; ++c) {
    const KPADStatus* k = mControllerData.wiiCon[c].kpad;
    // The probe may report a Classic Controller while the record read still comes from another
    // device. The library is then told to treat the channel as a bare remote.
    if (mProbe[c] == WPAD_ERR_NONE && mReadCount[c] > 0 && k != nullptr && mDevType[c] == WPAD_DEV_CLASSIC &&
        k->devType != WPAD_DEV_CLASSIC)
      mControllerData.wiiCon[c].use_devtype = WPAD_DEV_CORE;
  }
}

// Here KPAD has done the conversion and smoothing, so its first record is used directly.
void TRCHomeButton::UpdateControllersKPAD() {
  for (int c = 0; c < kChannels; ++c) {
    uint32_t type = WPAD_DEV_NOT_FOUND;
    const int32_t probe = WPADProbe(c, &type);
    mProbe[c] = probe;
    mDevType[c] = type;
    mControllerData.wiiCon[c].use_devtype = type;
    const int32_t n = KPADRead(c, mKpads[c], kRecords);
    mReadCount[c] = n > 0 ? n : 0;
    // Busy and transfer errors keep the record, so a short fault does not remove the cursor.
    if (probe == 0 || probe == WPAD_ERR_BUSY || probe == WPAD_ERR_TRANSFER) {
      KPADStatus* k = &mKpads[c][0];
      if (probe == WPAD_ERR_BUSY) {
        const uint8_t dev = k->devType;
        const int8_t err = k->error;
        std::memset(k, 0, sizeof *k);
        k->devType = dev, k->error = err;
      }
      mControllerData.wiiCon[c].kpad = k;
      mControllerData.wiiCon[c].pos_x = k->pos.x;
      mControllerData.wiiCon[c].pos_y = k->pos.y;
      ProcessClassicController(c);
      if (k->pressed == WPAD_BUTTON_1) {
        VISetBlack(0);
        VIFlush();
      }
    } else {
      mControllerData.wiiCon[c].kpad = nullptr;
    }
  }
  for (int c = 0; c < kChannels; ++c) {
    const KPADStatus* k = mControllerData.wiiCon[c].kpad;
    if (mProbe[c] == WPAD_ERR_NONE && mReadCount[c] > 0 && k != nullptr && mDevType[c] == WPAD_DEV_CLASSIC &&
        k->devType != WPAD_DEV_CLASSIC)
      mControllerData.wiiCon[c].use_devtype = WPAD_DEV_CORE;
  }
}

// Fills a KPAD record from raw WPAD data: roll from acceleration, pointer from the first camera
// point, then the buttons. Smoothing works on the change since the last update, and the smoothed
// change is added to the previous value.
void TRCHomeButton::ConvertWPadToKPad(const _WiiPadStatus* record, int32_t, int channel, KPADStatus* out) {
  if (record == nullptr || record->type < 2 || record->type > 5) return;
  const WPADStatus& w = record->wpad;
  Smoothing& s = mSmooth[channel];
  const float ax = float(w.accX), az = float(w.accZ);
  const float m = std::sqrt(ax * ax + az * az);
  const WPADPointObject& p = w.points[0];
  // The point must lie strictly inside the 1024 by 768 camera image. A length of 0 is refused
  // because the roll is divided by it.
  const bool valid = p.x > 0 && p.x < 1024 && p.y > 0 && p.y < 768 && m != 0;
  if (!valid) {
    out->pos = {kOffScreen, 0};
    // Forgets the history, so that a pointer coming back does not start from where it was lost.
    ClearSmoothing(channel);
  } else {
    // az / m and ax / m are the cosine and sine of the roll; a level remote with accX 0 and a
    // positive accZ gives (1, 0).
    float h[2] = {az / m - s.prevHorizon[0], ax / m - s.prevHorizon[1]};
    CalcWeightedAverage(&s.horizon[0][0], &s.horizonCount, 5, 0.5f, h);
    const float nh[2] = {s.prevHorizon[0] + h[0], s.prevHorizon[1] + h[1]};
    out->horizon = {nh[0], nh[1]};
    out->horizonVec = {s.prevHorizon[0], s.prevHorizon[1]};
    s.prevHorizon[0] = nh[0], s.prevHorizon[1] = nh[1];
    // Maps the camera image to 1 at one edge and -1 at the other, mirrored: x = 256 gives 0.5.
    const float xp = 1 - 2 * float(p.x) / 1024, yp = 1 - 2 * float(p.y) / 768;
    // Turns the point by the roll and enlarges it by 4/3, so the cursor reaches the screen edge
    // before the point leaves the image. For a level remote, 0.5 becomes about 0.67 and 0.75
    // becomes 1.
    float d[2] = {4.0f / 3 * (xp * nh[0] - yp * nh[1]) - s.prevPointer[0],
                  4.0f / 3 * (xp * nh[1] + yp * nh[0]) - s.prevPointer[1]};
    CalcWeightedAverage(&s.pointer[0][0], &s.pointerCount, 2, 0.5f, d);
    const float np[2] = {s.prevPointer[0] + d[0], s.prevPointer[1] + d[1]};
    out->pos = {np[0], np[1]};
    out->vec = {s.prevPointer[0], s.prevPointer[1]};
    s.prevPointer[0] = np[0], s.prevPointer[1] = np[1];
  }
  uint32_t buttons = w.buttons;
  if (record->type == WIIPAD_KIND_CLASSIC) {
    buttons = ConvertClassicWPadToKPad(record, out);
  } else {
    out->pointerValid = valid ? 2 : 0;
  }
  out->held = buttons;
  // Just buttons not held last time: held 0x3 after 0x1 gives 0x2. The comparison uses converted
  // buttons, so a Classic Controller press counts as new once as well.
  out->pressed = buttons & ~mPrevButtons[channel];
  out->released = 0;
  out->dataFormat = uint8_t(WPADGetDataFormat(channel));
  out->error = w.error;
  out->devType = w.devType;
  mPrevButtons[channel] = buttons;
}

// Maps Classic Controller buttons to those of the remote that the menu understands. The four face
// buttons all become A, so X with Plus gives A and Plus. Buttons not listed are dropped.
uint32_t TRCHomeButton::ConvertButtonToCore(uint32_t classic) {
  uint32_t out = 0;
  if (classic & WPAD_CL_BUTTON_HOME) out |= WPAD_BUTTON_HOME;
  if (classic & WPAD_CL_BUTTON_PLUS) out |= WPAD_BUTTON_PLUS;
  if (classic & (WPAD_CL_BUTTON_X | WPAD_CL_BUTTON_A | WPAD_CL_BUTTON_Y | WPAD_CL_BUTTON_B)) out |= WPAD_BUTTON_A;
  if (classic & 0x2000) out |= WPAD_BUTTON_1;  // L
  if (classic & 0x0200) out |= WPAD_BUTTON_2;  // R
  return out;
}

// Stores the Classic Controller's state and decides whether its input or the remote's pointer
// leads. The pointer is switched off by Classic Controller input and returns after 1500 ms without
// any, so the two do not fight over the cursor.
uint32_t TRCHomeButton::ConvertClassicWPadToKPad(const _WiiPadStatus* record, KPADStatus* out) {
  const WPADCLStatus& cl = record->cl;
  out->ext.cl.held = cl.clButtons;
  // The scaled stick is later used as the cursor step per update: a raw 100 moves it by 0.25.
  out->ext.cl.leftStick = {float(cl.clLeftStickX) / 400, float(cl.clLeftStickY) / 400};
  uint32_t buttons = cl.buttons;
  const bool classicInput = cl.clButtons != 0 || cl.clLeftStickX != 0 || cl.clLeftStickY != 0;
  bool valid = true;
  if (classicInput) {
    // The remote's own buttons win; the Classic Controller's are mapped just when none of those is
    // held.
    if (cl.clButtons != 0 && cl.buttons == 0) buttons = ConvertButtonToCore(cl.clButtons);
    mLastClassicInput = int64_t(OSGetTime());
    valid = false;
  }
  if (mLastClassicInput != 0 && mClassicCursorEnabled) {
    if (!classicInput && MsSince(mLastClassicInput) >= 1500) {
      mLastClassicInput = 0;
      valid = true;
    } else {
      valid = false;
    }
  } else if (!mClassicCursorEnabled) {
    // Ignored while the Classic Controller cursor is off.
    buttons = cl.buttons;
    valid = true;
  }
  out->error = cl.error;
  out->pointerValid = valid ? 2 : 0;
  if (!valid) out->devType = cl.devType;
  return buttons;
}

// Moves the cursor one step per update in the direction of the pad and keeps it within -1 to 1; up
// lowers y. Crossing the full width of 2 takes 57 steps.
void TRCHomeButton::CalcDigitalCursorPos(uint32_t buttons, float* pos) {
  // diag is step divided by the square root of 2, so a diagonal move covers the same distance as a
  // straight one.
  const float step = 0.03515625f, diag = 0.024858983f;
  float dx = 0, dy = 0;
  switch (buttons & (WPAD_CL_BUTTON_UP | WPAD_CL_BUTTON_LEFT | WPAD_CL_BUTTON_DOWN | WPAD_CL_BUTTON_RIGHT)) {
    case WPAD_CL_BUTTON_UP: dy = -step; break;
    case WPAD_CL_BUTTON_LEFT: dx = -step; break;
    case WPAD_CL_BUTTON_DOWN: dy = step; break;
    case WPAD_CL_BUTTON_RIGHT: dx = step; break;
    case WPAD_CL_BUTTON_UP | WPAD_CL_BUTTON_LEFT: dx = -diag, dy = -diag; break;
    case WPAD_CL_BUTTON_UP | WPAD_CL_BUTTON_RIGHT: dx = diag, dy = -diag; break;
    case WPAD_CL_BUTTON_DOWN | WPAD_CL_BUTTON_LEFT: dx = -diag, dy = diag; break;
    case WPAD_CL_BUTTON_DOWN | WPAD_CL_BUTTON_RIGHT: dx = diag, dy = diag; break;
    // Nothing held, or opposite directions together: the cursor stays and mClassicMoved is not
    // set.
    default: return;
  }
  pos[0] = std::fmax(-1.0f, std::fmin(1.0f, pos[0] + dx));
  pos[1] = std::fmax(-1.0f, std::fmin(1.0f, pos[1] + dy));
  mClassicMoved = true;
}

void TRCHomeButton::CalcAnalogCursorPos(float x, float y, float* pos) {
  if (x == 0 && y == 0) return;
  pos[0] = std::fmax(-1.0f, std::fmin(1.0f, pos[0] + x));
  // y is subtracted because the cursor's y grows downward, opposite to the stick's: from 0, a
  // stick value of 0.25 gives -0.25.
  pos[1] = std::fmax(-1.0f, std::fmin(1.0f, pos[1] - y));
  mClassicMoved = true;
}

// Returns whether the Classic Controller moved the cursor in this update. The position is kept per
// channel and follows the remote's pointer while that is valid, so the Classic Controller carries
// on from where the pointer last was.
bool TRCHomeButton::ProcessClassicController(int channel) {
  mClassicMoved = false;
  if (!mClassicCursorEnabled) return false;
  KPADStatus* k = mControllerData.wiiCon[channel].kpad;
  if (k == nullptr) return false;
  float* pos = mCursor[channel];
  if (k->devType == WPAD_DEV_CLASSIC) {
    CalcDigitalCursorPos(k->ext.cl.held, pos);
    // The stick is read just when the pad did not move the cursor, so the two never add up.
    if (!mClassicMoved) CalcAnalogCursorPos(k->ext.cl.leftStick.x, k->ext.cl.leftStick.y, pos);
  }
  if (!mClassicMoved) {
    // The remote's own pointer, off the screen included.
    if (k->pointerValid > 0) pos[0] = k->pos.x, pos[1] = k->pos.y;
    mControllerData.wiiCon[channel].pos_x = k->pos.x;
    mControllerData.wiiCon[channel].pos_y = k->pos.y;
    return false;
  }
  mControllerData.wiiCon[channel].pos_x = pos[0];
  mControllerData.wiiCon[channel].pos_y = pos[1];
  return true;
}
