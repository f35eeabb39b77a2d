// The home button menu: a layout of buttons over a dimmed picture, a pointer
// per remote, a choice by A (or HOME for back to the game), a short fade before
// the choice is answered, and a black-out the game can ask for.
#include "sdk/hbm/hbm.h"

#include <cstdio>
#include <cstring>

#include "sdk/hbm/hbmfiles.h"

namespace {

// The menu's whole state sits in one object, so HBMCreate and HBMDelete can reset it by assigning
// a fresh Menu. Layout, messages and config are copies of the files' contents, but the sound banks
// hold pointers into the caller's buffers, which must stay in place as long as the banks are to be
// used.
struct Menu {
  HBMHostState state;
  hbm::Layout layout;
  hbm::Messages messages;
  hbm::Config config;
  hbm::SoundBank speaker, sounds;
  float pointer[HBM_CHANNELS][2] = {};
  bool pointerShown[HBM_CHANNELS] = {};
  // A remote's buttons choose only once they have all been let go since the
  // menu opened: the home press that opened it must not close it again.
  bool released[HBM_CHANNELS] = {};
};

Menu gMenu;

// Position and colour calls must alternate in this order, because HBMDraw describes a vertex as a
// direct position followed by a direct colour and GXBegin announces four of them.
void Quad(float x0, float y0, float x1, float y1, uint32_t rgba) {
  const uint8_t r = uint8_t(rgba >> 24), g = uint8_t(rgba >> 16), b = uint8_t(rgba >> 8), a = uint8_t(rgba);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  GXPosition3f32(x0, y1, 0);
  GXColor4u8(r, g, b, a);
  GXPosition3f32(x1, y1, 0);
  GXColor4u8(r, g, b, a);
  GXPosition3f32(x1, y0, 0);
  GXColor4u8(r, g, b, a);
  GXPosition3f32(x0, y0, 0);
  GXColor4u8(r, g, b, a);
  GXEnd();
}

// Lighter by a quarter of the way to white.
uint32_t Lighter(uint32_t rgba) {
  // Alpha stays as it is; the loop takes the three colour bytes. A byte of 64 becomes 64 + 191 / 4
  // = 111 and 255 stays 255, so no sum carries into the next byte.
  uint32_t out = rgba & 0xFFu;
  for (int shift = 8; shift < 32; shift += 8) {
    const uint32_t c = (rgba >> shift) & 0xFFu;
    out |= (c + (255 - c) / 4) << shift;
  }
  return out;
}

int ButtonAt(float x, float y) {
  for (int i = 0; i < gMenu.layout.count; ++i) {
    const hbm::Button& b = gMenu.layout.buttons[i];
    // Left and bottom edges count as inside, right and top do not, so buttons that merely touch
    // share no point. Where buttons overlap, the lower index wins.
    if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return i;
  }
  return -1;
}

// Starts the closing fade instead of closing at once: HBMCalc counts closeFrames down and answers
// the choice afterwards.
void Choose(int32_t choice) {
  gMenu.state.selected = choice;
  gMenu.state.closeFrames = gMenu.config.closeFrames;
}

}  // namespace

bool HBMCreate(const HBMDataInfo* info) {
  // This also drops sounds loaded earlier and the adjust flag, so HBMCreateMemorySound and
  // HBMSetAdjustFlag must come after this call to have a lasting effect.
  gMenu = Menu();
  if (info == nullptr) return false;
  std::string error;
  bool ok = info->mem != nullptr && info->memSize >= hbm::kWorkMemory;
  if (!ok) error = "the work memory is missing or too small";
  if (ok && !hbm::ReadLayout(info->layoutBuf, info->layoutSize, &gMenu.layout, &error)) ok = false;
  if (ok && !hbm::ReadMessages(info->msgBuf, info->msgSize, &gMenu.messages, &error)) ok = false;
  if (ok && !hbm::ReadConfig(info->configBuf, info->configSize, &gMenu.config, &error)) ok = false;
  if (ok && !hbm::ReadSoundBank(info->spkSeBuf, info->spkSeSize, &gMenu.speaker, &error)) ok = false;
  if (!ok) {
    std::fprintf(stderr, "HBM: the menu cannot be used: %s\n", error.c_str());
    // A reader may fail after earlier ones have filled their parts. The reset drops those and
    // leaves created false, which makes HBMInit do nothing.
    gMenu = Menu();
    return false;
  }
  gMenu.state.created = true;
  gMenu.state.buttonCount = gMenu.layout.count;
  return true;
}

void HBMDelete() { gMenu = Menu(); }

void HBMInit() {
  if (!gMenu.state.created) return;
  HBMHostState& s = gMenu.state;
  s.open = true;
  s.hover = -1;
  s.selected = -1;
  s.blackOutFrames = -1;
  s.closeFrames = -1;
  // Otherwise a draw before the first HBMCalc would show pointers from the last time the menu was
  // open.
  for (bool& shown : gMenu.pointerShown) shown = false;
  for (bool& r : gMenu.released) r = false;
}

int32_t HBMCalc(const HBMControllerData* data) {
  HBMHostState& s = gMenu.state;
  if (!s.open) return -1;
  // A black-out goes before a closing fade and replaces its choice. With blackOutFrames at 30, the
  // next 30 calls return -1 and the 31st answers HBM_SELECT_BLACKOUT.
  if (s.blackOutFrames >= 0) {
    if (--s.blackOutFrames >= 0) return -1;
    s.selected = HBM_SELECT_BLACKOUT;
    s.open = false;
    return s.selected;
  }
  if (s.closeFrames >= 0) {
    if (--s.closeFrames >= 0) return -1;
    s.open = false;
    return s.selected;
  }
  s.hover = -1;
  for (int c = 0; c < HBM_CHANNELS; ++c) {
    const KPADStatus* k = data != nullptr ? data->wiiCon[c].kpad : nullptr;
    gMenu.pointerShown[c] = false;
    if (k == nullptr) continue;
    // Scales to menu coordinates and turns y to point up: (0.5, 0.5) becomes (152, -114).
    const float x = data->wiiCon[c].pos_x * 304.0f, y = -data->wiiCon[c].pos_y * 228.0f;
    // At -2 or less the pointer is hidden and hovers over nothing, but the remote's HOME button
    // still works.
    const bool inView = data->wiiCon[c].pos_x > -2.0f;
    if (inView) {
      gMenu.pointer[c][0] = x;
      gMenu.pointer[c][1] = y;
      gMenu.pointerShown[c] = true;
    }
    const int under = inView ? ButtonAt(x, y) : -1;
    if (under >= 0 && s.hover < 0) s.hover = under;
    // A choice found here was made by a lower channel in this same call, since later calls end in
    // the fade above. The remaining remotes still move their pointers but cannot change the
    // choice.
    if (s.selected >= 0) continue;
    if (!gMenu.released[c]) {
      // The call that first sees both buttons up still skips the choice, so a press counts from
      // the next call on.
      gMenu.released[c] = (k->held & (WPAD_BUTTON_A | WPAD_BUTTON_HOME)) == 0;
      continue;
    }
    if ((k->pressed & WPAD_BUTTON_A) != 0 && under >= 0) {
      Choose(gMenu.layout.buttons[under].choice);
    } else if ((k->pressed & WPAD_BUTTON_HOME) != 0) {
      Choose(HBM_SELECT_HOMEBTN);
    }
  }
  return -1;
}

int32_t HBMGetSelectBtnNum() { return gMenu.state.selected; }
int32_t HBMIsReassignedControllers() { return 0; }
void HBMSetAdjustFlag(int32_t on) { gMenu.state.adjust = on != 0; }

void HBMStartBlackOut() {
  HBMHostState& s = gMenu.state;
  // A repeated request does not restart a count that is already running.
  if (!s.open || s.blackOutFrames >= 0) return;
  s.blackOutFrames = gMenu.config.blackOutFrames;
}

void HBMDraw() {
  const HBMHostState& s = gMenu.state;
  if (!s.open) return;
  GXSetCurrentMtx(GX_PNMTX1);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  // With the depth test off, quads cover one another in drawing order, so background, buttons,
  // pointers and darkening must keep this sequence.
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetCullMode(GX_CULL_NONE);

  // The scale widens the background and the darkening, to about 416 either side at 1.37; buttons
  // and pointers keep their coordinates.
  const float halfW = s.adjust ? 304.0f * gMenu.config.wideScale : 304.0f;
  Quad(-halfW, -228.0f, halfW, 228.0f, gMenu.layout.background);
  for (int i = 0; i < gMenu.layout.count; ++i) {
    const hbm::Button& b = gMenu.layout.buttons[i];
    const bool lit = i == s.hover || (s.selected >= 0 && b.choice == s.selected);
    Quad(b.x, b.y, b.x + b.w, b.y + b.h, lit ? Lighter(b.colour) : b.colour);
  }
  for (int c = 0; c < HBM_CHANNELS; ++c) {
    if (!gMenu.pointerShown[c]) continue;
    const float x = gMenu.pointer[c][0], y = gMenu.pointer[c][1];
    Quad(x - 6, y - 6, x + 6, y + 6, gMenu.config.cursorColour[c]);
  }
  // The closing fade and the black-out darken the whole picture.
  int left = -1, total = 1;
  if (s.blackOutFrames >= 0) left = s.blackOutFrames, total = gMenu.config.blackOutFrames + 1;
  else if (s.closeFrames >= 0) left = s.closeFrames, total = gMenu.config.closeFrames + 1;
  if (left >= 0) {
    // The colour bytes are zero, so this is black with a growing alpha. With closeFrames at 10,
    // total is 11: left 10 gives 255 * 1 / 11 = 23 and left 0 gives 255.
    const uint32_t alpha = uint32_t(255 * (total - left) / total);
    Quad(-halfW, -228.0f, halfW, 228.0f, alpha);
  }
}

bool HBMCreateMemorySound(void* soundData, uint32_t dataSize, void* buffer, uint32_t bufferSize) {
  std::string error;
  if (buffer == nullptr || bufferSize < hbm::kSoundBuffer ||
      !hbm::ReadSoundBank(soundData, dataSize, &gMenu.sounds, &error)) {
    // When the buffer test fails, ReadSoundBank is not run and error is empty, so the test is
    // repeated to pick the text.
    std::fprintf(stderr, "HBM: the menu's sounds cannot be used: %s\n",
                 buffer == nullptr || bufferSize < hbm::kSoundBuffer ? "the sound buffer is too small" : error.c_str());
    gMenu.state.soundCreated = false;
    return false;
  }
  gMenu.state.soundCreated = true;
  return true;
}

void HBMDeleteSound() {
  gMenu.sounds = hbm::SoundBank();
  gMenu.state.soundCreated = false;
}

// The menu's sounds are kept ready but not mixed: the stand-in menu is silent.
void HBMUpdateSound() {}

const HBMHostState& HBMHostGetState() { return gMenu.state; }

bool HBMHostGetButton(int32_t index, int16_t rect[4], int32_t* choice) {
  if (index < 0 || index >= gMenu.layout.count) return false;
  const hbm::Button& b = gMenu.layout.buttons[index];
  rect[0] = b.x, rect[1] = b.y, rect[2] = b.w, rect[3] = b.h;
  if (choice != nullptr) *choice = b.choice;
  return true;
}

const char16_t* HBMHostGetMessage(int32_t index) {
  // A number below count that the table did not give yields an empty string, not null.
  if (index < 0 || index >= gMenu.messages.count) return nullptr;
  return gMenu.messages.text[index];
}
