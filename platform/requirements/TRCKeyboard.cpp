// The name keyboard: its data in a memory class of its own while it is open,
// a frame of it each update, its text back through the field's result buffer.
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/system/asyncfile.h"
#include "foundation/system/memalloc.h"
#include "foundation/system/systask.h"
#include "foundation/system/creates.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/singledraw.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/viewport.h"
#include "platform/requirements/TRCUtility.h"
#include "platform/requirements/TRCVizo.h"
#include "platform/requirements/TRCWiiHomeButton.h"
#include "sdk/gx/gx.h"
#include "sdk/sc/sc.h"
#include "sdk/swkbd/swkbd.h"

namespace {

constexpr const char* kLayoutFile = "sofkeybd.arc";
constexpr const char* kFontFile = "WiiBitmapFontType1.brfnt";
// OpenKeyboard keeps the callbacks of at most four fields and ignores those beyond, while only
// fields[0] sets the text, the limits and the result.
constexpr int kMaxFields = 4;
// The largest float. UpdateKeyboard passes it as the position when there is no usable pointer, so
// the pointer lies outside the keyboard.
constexpr float kOffKeyboard = 3.402823466e38f;

class MyEventObserver : public textinput::EventObserver {
 public:
  void onOK() override {
    // The copy reads the manager's text, so it is made while the manager still exists; the close
    // only asks for a change of state.
    TRCUtilityManager::Instance()->CopyStringToTrcBuffer();
    TRCUtilityManager::Instance()->CloseKeyboard(true);
  }
  void onCancel() override { TRCUtilityManager::Instance()->CloseKeyboard(false); }
};

struct Keyboard {
  void (*result)(int) = nullptr;
  void (*pointerDraw)(float, float) = nullptr;
  char16_t* buffer = nullptr;
  int bufferSize = 0;
  int controller = 0;
  bool ok = false;
  bool wide = false;
  // -1 while there is no class. A value of 64 stands for none to be had, and UnloadKbData removes
  // a class only for 0 to 63.
  int memClass = -1;
  void* heap = nullptr;
  uint8_t* layoutFile = nullptr;
  uint8_t* fontFile = nullptr;
  swkbd::ArchiveAccessor* accessor = nullptr;
  swkbd::FontResource* font = nullptr;
  textinput::extend::memo::Manager* manager = nullptr;
  uint8_t settings[8] = {};
  void (*fieldResult[kMaxFields])(int) = {};
  void (*fieldFilter[kMaxFields])(char16_t*) = {};
  VornGL::ViewPort* viewport = nullptr;
  uint8_t* cursorFile = nullptr;
  VornGL::TAR* cursor = nullptr;
  VornGL::DrawTextured* drawer = nullptr;
};

Keyboard sKb;
MyEventObserver sObserver;

// Takes its memory from sKb.memClass, so that class must exist before the first call. The unused
// second parameter gives it the shape swkbd::Allocator wants, which puts the library's own blocks
// in the same class.
void* KbAlloc(uint32_t size, void*) { return MEM_allocalign("KB_ALLOC", int(size), 32, 0, sKb.memClass); }
void KbFree(void* block, void*) {
  if (block != nullptr) MEM_free(block);
}

// A file of the keyboard folder, whole, in the keyboard's class.
uint8_t* LoadKbFile(const char* name, uint32_t* size) {
  char path[256];
  std::snprintf(path, sizeof path, "%s/%s", gInitInfo.keyboardFolder != nullptr ? gInitInfo.keyboardFolder : "",
                name);
  const int n = FILE_size(path);
  *size = 0;
  if (n <= 0) return nullptr;
  // The block is rounded up to a multiple of 32 bytes, so a file of 100 bytes gets 128; only the
  // true size is read and reported.
  auto* block = static_cast<uint8_t*>(KbAlloc(uint32_t((n + 31) & ~31), nullptr));
  if (block == nullptr) return nullptr;
  if (FILE_loadat(path, block, n) != n) {
    KbFree(block, nullptr);
    return nullptr;
  }
  SYNCTASK_run(0);
  *size = uint32_t(n);
  return block;
}

// Builds an object in the keyboard's class, or gives null when the class is full. Such an object
// must go through KbDestroy, since a plain delete would return the block to the wrong heap.
template <typename T, typename... A>
T* KbNew(A&&... args) {
  void* p = KbAlloc(sizeof(T), nullptr);
  return p != nullptr ? new (p) T(static_cast<A&&>(args)...) : nullptr;
}

// Runs the destructor by hand to match the placement new, then clears the caller's pointer, so a
// second call does nothing.
template <typename T>
void KbDestroy(T*& p) {
  if (p == nullptr) return;
  p->~T();
  KbFree(p, nullptr);
  p = nullptr;
}

}  // namespace

// Turns a pointer position of -1 to 1 into keyboard units, centred with y upwards, and into screen
// units of 640 by 448. With x = y = 0.5 and wide set, kx is 208, ky is -114, sx is 581 and sy is
// 348. The offsets 101 and 12 partly cancel the move by (-107, -16) at drawing, which leaves (-6,
// -4).
void TRCKeyboardPointer(float x, float y, bool wide, float* kx, float* ky, float* sx, float* sy) {
  const float w = wide ? 832.0f : 608.0f;
  *kx = x * w / 2;
  *ky = -(y * 456.0f / 2);
  *sx = 320 + 320 * x + 101;
  *sy = 224 + 224 * y + 12;
}

bool TRCUtilityManager::LoadKbData() {
  if (sKb.manager != nullptr) return true;
  const int size = gInitInfo.keyboardHeapSize;
  sKb.heap = TRCAllocAlign(size_t(size), 64);
  // A failed heap allocation is given the number 64 too, so both failures take the one exit below.
  sKb.memClass = sKb.heap != nullptr ? MEMCLASS_getfree() : 64;
  if (sKb.memClass >= 64) {
    gInitInfo.print("TRC: no memory for the keyboard\n");
    TRCDelete(sKb.heap);
    sKb.heap = nullptr;
    return false;
  }
  // From here on KbAlloc works, so this must come before the files and objects below.
  MEMCLASS_create(sKb.memClass, "KeyBoard_class", sKb.heap, size, 32, 32, 0, false, false, false);
  uint32_t layoutSize = 0, fontSize = 0;
  sKb.layoutFile = LoadKbFile(kLayoutFile, &layoutSize);
  sKb.accessor = KbNew<swkbd::ArchiveAccessor>();
  sKb.fontFile = LoadKbFile(kFontFile, &fontSize);
  sKb.font = KbNew<swkbd::FontResource>();
  bool ok = sKb.accessor != nullptr && sKb.font != nullptr &&
            sKb.accessor->Attach(sKb.layoutFile, layoutSize, "arc");
  // A font that cannot be set does not fail the load: ok keeps its value and the manager is still
  // made.
  if (ok && sKb.font->Set(sKb.fontFile, fontSize)) sKb.accessor->RegisterFont(kFontFile, sKb.font);
  const swkbd::Allocator allocator = {KbAlloc, KbFree, nullptr};
  if (ok) sKb.manager = KbNew<textinput::extend::memo::Manager>(allocator, sKb.accessor, &sObserver);
  ok = ok && sKb.manager != nullptr && sKb.manager->create();
  if (!ok) {
    gInitInfo.print("TRC: the keyboard's files in %s cannot be used\n",
                    gInitInfo.keyboardFolder != nullptr ? gInitInfo.keyboardFolder : "");
    // UnloadKbData accepts a half-built keyboard, as each of its steps passes over what was not
    // made.
    UnloadKbData();
    return false;
  }
  // Without a render context the keyboard still loads and takes input, but UpdateKeyboard draws
  // nothing of its own.
  if (gInitInfo.renderContext != nullptr) {
    if (sKb.viewport == nullptr) sKb.viewport = gInitInfo.renderContext->NewViewPort();
    // The pointer image. Its texture reads the shape in place, so the file
    // stays until the keyboard's data goes.
    char name[32];
    // Files are numbered from 1, so controller 0 reads cursor1.gsh. A missing or refused image
    // only leaves the pointer undrawn.
    std::snprintf(name, sizeof name, "cursor%d.gsh", sKb.controller + 1);
    uint32_t cursorSize = 0;
    sKb.cursorFile = LoadKbFile(name, &cursorSize);
    SHAPE* shape = sKb.cursorFile != nullptr && SHAPE_check(sKb.cursorFile, cursorSize) == 1
                       ? SHAPE_image(sKb.cursorFile, 0)
                       : nullptr;
    if (shape != nullptr) sKb.cursor = new VornGL::TAR(shape);
    if (sKb.cursor != nullptr) sKb.cursor->SetClampMode(VornGL::CLAMP);
    // The drawer and the viewport outlive UnloadKbData and are used again at the next opening.
    if (sKb.drawer == nullptr) sKb.drawer = new VornGL::DrawTextured();
    if (sKb.drawer != nullptr) sKb.drawer->Init(512);
  }
  return true;
}

void TRCUtilityManager::UnloadKbData() {
  // The processor may still be sampling the pointer image of the last frame.
  if (sKb.cursor != nullptr) GXDrawDone();
  delete sKb.cursor;
  sKb.cursor = nullptr;
  KbFree(sKb.cursorFile, nullptr);
  sKb.cursorFile = nullptr;
  // Teardown runs against the order of building: the manager before the font and accessor it was
  // given, those before their files, every block before the class, and the class before the heap
  // beneath it.
  KbDestroy(sKb.manager);
  KbDestroy(sKb.font);
  KbDestroy(sKb.accessor);
  KbFree(sKb.layoutFile, nullptr);
  KbFree(sKb.fontFile, nullptr);
  sKb.layoutFile = sKb.fontFile = nullptr;
  if (sKb.memClass >= 0 && sKb.memClass < 64) MEMCLASS_remove(sKb.memClass);
  sKb.memClass = -1;
  TRCDelete(sKb.heap);
  sKb.heap = nullptr;
}

bool TRCUtilityManager::OpenKeyboard(const TRCKeyboardFieldInfo* fields, int count) {
  if (IsActive(TRC_UTIL_KEYBOARD) || fields == nullptr || count < 1) return false;
  sKb.wide = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
  for (int i = 0; i < count && i < kMaxFields; ++i) {
    sKb.fieldResult[i] = fields[i].resultCallback;
    sKb.fieldFilter[i] = fields[i].filter;
  }
  const TRCKeyboardFieldInfo& f = fields[0];
  sKb.result = f.resultCallback;
  sKb.pointerDraw = f.pointerDraw;
  sKb.buffer = f.result;
  sKb.bufferSize = f.resultSize;
  // A controller outside 0 to 3 becomes 0. This must be settled before LoadKbData, which picks the
  // pointer image by it.
  sKb.controller = f.controller >= 0 && f.controller < 4 ? f.controller : 0;
  sKb.ok = false;
  if (!LoadKbData()) return false;
  textinput::extend::memo::Manager* m = sKb.manager;
  m->setDistination(f.destination);
  m->setLanguage(f.language);
  m->setKeyboardType(f.configType);
  m->getCandidateBox()->turnOff();
  m->limitRowNum(f.rowLimit);
  m->limitStringLength(f.lengthLimit);
  m->setWCString(f.initial);
  const uint8_t settings[8] = {1, 0xFA, 0, 0, 0x84, 5, 0, 0};
  // The manager is handed the copy in sKb, which outlives this call, unlike the local array.
  std::memcpy(sKb.settings, settings, 8);
  m->configDefault();
  m->setSaveData(sKb.settings);
  m->reflectSaveData();
  m->changeState(1);
  // The movie's keyboard command writes into the same buffer.
  TRCVizo::sKeyboardBuffer = sKb.buffer;
  TRCVizo::sKeyboardBufferSize = sKb.bufferSize;
  TRCVizo::sKeyboardResult = sKb.result;
  // Started last, so a failed load leaves the utility unstarted and OpenKeyboard can be tried
  // again.
  UtilityStart(TRC_UTIL_KEYBOARD);
  return true;
}

// Runs one frame: set up the view, place the pointer, draw and advance the manager, pass it input,
// draw the pointer on top, then finish if the manager has closed.
void TRCUtilityManager::UpdateKeyboard(int) {
  textinput::extend::memo::Manager* m = sKb.manager;
  if (m == nullptr) return;
  const KPADStatus* pad = gpHomeBtnMgr != nullptr ? gpHomeBtnMgr->GetControllerStatus(sKb.controller) : nullptr;
  VornGL::ViewPort* view = sKb.viewport;
  if (view != nullptr) {
    view->SetOrthographicScreenSpace(1, 10);
    view->SetShape(0, 0, 640, 448, 0, 10);
    view->BeginView();
  }
  float kx = kOffKeyboard, ky = kOffKeyboard, sx = 0, sy = 0;
  // The pointer counts only with an error-free pad, a valid position and a home button manager
  // that is not in state 1.
  const bool pointer = pad != nullptr && pad->error == 0 && pad->pointerValid > 0 &&
                       !(gpHomeBtnMgr != nullptr && gpHomeBtnMgr->GetState() == 1);
  if (pointer) TRCKeyboardPointer(pad->pos.x, pad->pos.y, sKb.wide, &kx, &ky, &sx, &sy);
  // While a dialog is up the keyboard stands still: it is neither drawn nor advanced and gets no
  // input.
  if (IsActive(TRC_UTIL_DIALOG)) {
    if (view != nullptr) view->EndView();
    return;
  }
  if (view != nullptr) {
    view->ClearViewPort(VornGL::CLEAR_DEPTH);
    m->draw();
    // The keyboard programs the hardware itself.
    VornGL::GeoPrimStateExtension::RestoreStates();
  }
  m->calc();
  // Buttons are passed on even when the position is kOffKeyboard.
  m->setInput(sKb.controller, kx, ky, pad != nullptr ? pad->held : 0, pad != nullptr ? pad->pressed : 0,
              pad != nullptr ? pad->released : 0);
  if (pointer && sKb.pointerDraw != nullptr) {
    // The field's own drawing replaces the built-in image. The sign of ky is turned back, so the
    // 114 units below the centre that the keyboard sees as -114 arrive as 114.
    sKb.pointerDraw(kx, -ky);
  } else if (pointer && view != nullptr && sKb.cursor != nullptr && sKb.drawer != nullptr) {
    VornGL::DrawTextured& d = *sKb.drawer;
    d.SetTexture(sKb.cursor);
    VornGL::GeoPrimState* state = d.GetState();
    state->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
    state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
    // Depth is ignored so that the pointer covers the keyboard drawn before it.
    state->SetDepthTestMethod(VornGL::DEPTH_ALWAYS);
    // The pointer image is drawn with the view moved by (-107, -16, -5).
    const MATRIX4 moved = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-107, -16, -5, 1}}};
    d.SetModelMatrix(moved);
    const VornGL::Colour white(0xFFFFFFFFu);
    d.Begin(VornGL::PRIM_TRIANGLE_STRIP);
    d.AddVertex(COORD3(sx, sy, 0), white, COORD2{0, 0});
    d.AddVertex(COORD3(sx + 53, sy, 0), white, COORD2{1, 0});
    d.AddVertex(COORD3(sx, sy + 58, 0), white, COORD2{0, 1});
    d.AddVertex(COORD3(sx + 53, sy + 58, 0), white, COORD2{1, 1});
    d.End();
  }
  if (m->getState() == textinput::extend::memo::Manager::kClosed) {
    // The data goes first, then the utility stops, then the filter edits the caller's buffer in
    // place, and the result callback comes last, so it sees the final text. The filter runs after
    // a cancel as well.
    UnloadKbData();
    UtilityStop(TRC_UTIL_KEYBOARD);
    if (sKb.fieldFilter[0] != nullptr && sKb.buffer != nullptr) sKb.fieldFilter[0](sKb.buffer);
    sKb.fieldFilter[0] = nullptr;
    if (sKb.result != nullptr) sKb.result(sKb.ok ? 1 : 0);
  }
  if (view != nullptr) {
    view->EndView();
    VornGL::GeoPrimStateExtension::RestoreStates();
  }
}

// Only records the outcome and asks the manager to change state. The data must stay until
// UpdateKeyboard sees kClosed, which is where it is freed and the result reported.
bool TRCUtilityManager::CloseKeyboard(bool ok) {
  if (sKb.manager == nullptr) return false;
  sKb.manager->setSaveData();
  std::memcpy(sKb.settings, sKb.manager->getSaveData(), 8);
  sKb.manager->changeState(1);
  sKb.ok = ok;
  return true;
}

bool TRCUtilityManager::CopyStringToTrcBuffer() {
  if (!IsActive(TRC_UTIL_KEYBOARD) || sKb.manager == nullptr || sKb.buffer == nullptr || sKb.bufferSize <= 0)
    return false;
  const char16_t* text = sKb.manager->getWCString();
  int i = 0;
  // One place is kept for the terminator and the rest is zeroed. With a bufferSize of 4, "HELLO"
  // is stored as H, E, L, 0; with 8, "AB" is followed by six zeros.
  for (; i < sKb.bufferSize - 1 && text[i] != 0; ++i) sKb.buffer[i] = text[i];
  for (; i < sKb.bufferSize; ++i) sKb.buffer[i] = 0;
  return true;
}
