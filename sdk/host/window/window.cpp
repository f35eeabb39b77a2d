#include "sdk/host/window/window.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "sdk/host/options/options.h"
#include "sdk/host/window/surface_row.h"
#include "sdk/os/os.h"

namespace {

SDL_Window* gWindow = nullptr;
SDL_Renderer* gRenderer = nullptr;
SDL_Texture* gTexture = nullptr;
int gTexW = 0, gTexH = 0;
// Without a renderer that draws on a graphics card the picture goes straight
// into the window's own surface: one nearest-neighbour pass that scales and
// converts, in place of a texture upload, a clear and a stretch.
bool gDirect = false;
const uint8_t* gPicture = nullptr;
int gPictureW = 0, gPictureH = 0;
constexpr int kMaxListeners = 8;
std::atomic<HostEventListener> gListeners[kMaxListeners];
std::atomic<int> gListenerCount{0};

// A title bar and frame the usable area does not count.
constexpr int kDecorationAllowance = 40;

std::string Title() {
  const HostOptions& o = HostGetOptions();
  if (o.discDir == HostDefaultOptions().discDir) return "brisko - test disc";
  std::filesystem::path p(o.discDir);
  if (p.filename().empty()) p = p.parent_path();
  return "brisko - " + p.filename().string();
}

// Full screen is a borderless window over the whole display, made by hand:
// a display without a window manager ignores the request SDL's full-screen
// modes make of one. Leaving it puts the window back where it was.
bool gFull = false;
SDL_Rect gWindowed{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 0, 0};

void SetFullscreen(bool full) {
  if (full == gFull) return;
  if (full) {
    SDL_GetWindowPosition(gWindow, &gWindowed.x, &gWindowed.y);
    SDL_GetWindowSize(gWindow, &gWindowed.w, &gWindowed.h);
    SDL_Rect display{0, 0, 0, 0};
    const int index = SDL_GetWindowDisplayIndex(gWindow);
    if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) == 0) {
      SDL_SetWindowBordered(gWindow, SDL_FALSE);
      SDL_SetWindowPosition(gWindow, display.x, display.y);
      SDL_SetWindowSize(gWindow, display.w, display.h);
    }
  } else {
    SDL_SetWindowBordered(gWindow, SDL_TRUE);
    if (gWindowed.w > 0) SDL_SetWindowSize(gWindow, gWindowed.w, gWindowed.h);
    SDL_SetWindowPosition(gWindow, gWindowed.x, gWindowed.y);
  }
  gFull = full;
}

void ToggleFullscreen() { SetFullscreen(!gFull); }

// SDL's own log lines (and the display libraries it tries) reach standard
// error only with --verbose.
void QuietLog(void*, int, SDL_LogPriority, const char* message) {
  if (HostGetOptions().verbose) std::fprintf(stderr, "SDL: %s\n", message);
}

// The Wayland client library SDL tries first prints its own complaints (no
// XDG_RUNTIME_DIR, no compositor) through its log handler; SDL loads it by
// name, so loading it first and giving it a silent handler keeps them quiet.
// A system without it has nothing to silence.
void SilentWayland(const char*, va_list) {}

void QuietWayland() {
  void* lib = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_GLOBAL);
  if (lib == nullptr) return;
  using SetHandler = void (*)(void (*)(const char*, va_list));
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "wl_log_set_handler_client"))) set(&SilentWayland);
}

// Whether a renderer draws through a GL library that rasterises on the
// processor (a display without direct rendering, such as a virtual or remote
// X server). Its scaled copy of the picture costs several times what SDL's own
// software renderer spends, on threads of its own.
bool DrawsOnProcessor(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
      std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const char* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (std::strstr(name, soft) != nullptr) return true;
  return false;
}

}  // namespace

int HostWindowFitScale(int width, int height, int usableW, int usableH) {
  int scale = 1;
  while (width * (scale + 1) <= usableW && height * (scale + 1) + kDecorationAllowance <= usableH) {
    ++scale;
  }
  return scale;
}

bool HostWindowOpen(int width, int height, std::string* why) {
  if (gWindow != nullptr) return true;
  // Ctrl+C is the host's to handle (the exit handlers finish files), not a window event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_LogSetOutputFunction(&QuietLog, nullptr);
  if (!HostGetOptions().verbose) QuietWayland();
  // With an X display and no Wayland one, SDL need not try Wayland, whose
  // library prints its own complaint about XDG_RUNTIME_DIR.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("DISPLAY") != nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *why = SDL_GetError();
    return false;
  }
  // Without a display SDL falls back to drivers that draw nowhere; only a person
  // who asks for one by name gets it.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      (asked == nullptr || std::strcmp(asked, driver) != 0)) {
    *why = "neither DISPLAY nor WAYLAND_DISPLAY names a display that can be opened";
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  const HostOptions& o = HostGetOptions();
  SDL_Rect usable{0, 0, width, height};
  const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  int scale = o.scale;
  if (scale <= 0) {
    scale = known ? HostWindowFitScale(width, height, usable.w, usable.h) : 1;
  } else if (known && !o.fullscreen &&
             (width * scale > usable.w || height * scale + kDecorationAllowance > usable.h)) {
    std::fprintf(stderr,
                 "brisko: warning: --scale %d makes a %d x %d window, larger than the "
                 "desktop's usable %d x %d\n",
                 scale, width * scale, height * scale, usable.w, usable.h);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  gWindow = SDL_CreateWindow(Title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             width * scale, height * scale, flags);
  if (gWindow == nullptr) {
    *why = SDL_GetError();
    return false;
  }
  gRenderer = SDL_CreateRenderer(gWindow, -1, SDL_RENDERER_PRESENTVSYNC);
  if (gRenderer != nullptr && DrawsOnProcessor(gRenderer)) {
    SDL_DestroyRenderer(gRenderer);
    gRenderer = nullptr;
    // The window's own frame buffer, not one SDL would make through GL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  gDirect = false;
  if (gRenderer == nullptr) {
    SDL_Surface* surface = SDL_GetWindowSurface(gWindow);
    gDirect = surface != nullptr && surface->format->BytesPerPixel == 4;
  }
  if (gRenderer == nullptr && !gDirect) gRenderer = SDL_CreateRenderer(gWindow, -1, SDL_RENDERER_SOFTWARE);
  if (gRenderer == nullptr && !gDirect) {
    *why = SDL_GetError();
    SDL_DestroyWindow(gWindow);
    gWindow = nullptr;
    return false;
  }
  if (gRenderer != nullptr) SDL_RenderSetLogicalSize(gRenderer, width, height);
  gFull = false;
  if (o.fullscreen) SetFullscreen(true);
  return true;
}

bool HostWindowIsOpen() { return gWindow != nullptr; }

bool HostWindowFit(int width, int height, int windowW, int windowH, int* x, int* y, int* w, int* h) {
  if (width <= 0 || height <= 0 || windowW <= 0 || windowH <= 0) {
    *x = *y = *w = *h = 0;
    return false;
  }
  // The picture's aspect kept: the whole width, or the whole height when the
  // width would make it too tall.
  if (int64_t(windowW) * height <= int64_t(windowH) * width) {
    *w = windowW;
    *h = int(int64_t(height) * windowW / width);
  } else {
    *h = windowH;
    *w = int(int64_t(width) * windowH / height);
  }
  *x = (windowW - *w) / 2;
  *y = (windowH - *h) / 2;
  return true;
}

namespace {

// Scales the picture into the window's surface, nearest neighbour, with black
// bars where the window's shape differs from the picture's.
void DrawDirect() {
  SDL_Surface* s = SDL_GetWindowSurface(gWindow);
  if (s == nullptr || s->format->BytesPerPixel != 4 || gPicture == nullptr) return;
  int x0 = 0, y0 = 0, dw = 0, dh = 0;
  if (!HostWindowFit(gPictureW, gPictureH, s->w, s->h, &x0, &y0, &dw, &dh)) return;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  const SDL_PixelFormat* f = s->format;
  std::vector<int> column(static_cast<size_t>(dw));
  for (int x = 0; x < dw; ++x) column[size_t(x)] = int(int64_t(x) * gPictureW / dw);
  std::vector<uint32_t> line(static_cast<size_t>(gPictureW));
  uint8_t* pixels = static_cast<uint8_t*>(s->pixels);
  const size_t barLeft = size_t(x0) * 4, barRight = size_t(s->w - x0 - dw) * 4;
  int lastSource = -1;
  uint32_t* lastRow = nullptr;
  for (int y = 0; y < s->h; ++y) {
    uint32_t* out = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(s->pitch));
    if (y < y0 || y >= y0 + dh) {
      std::memset(out, 0, size_t(s->w) * 4);
      continue;
    }
    const int source = int(int64_t(y - y0) * gPictureH / dh);
    if (source == lastSource) {
      std::memcpy(out, lastRow, size_t(s->w) * 4);
      continue;
    }
    const uint8_t* in = gPicture + size_t(source) * size_t(gPictureW) * 4;
    // At the picture's own width the row is converted straight into place.
    uint32_t* converted = dw == gPictureW ? out + x0 : line.data();
    HostConvertRgbaRow(in, converted, gPictureW, {f->Rshift, f->Gshift, f->Bshift, f->Amask});
    std::memset(out, 0, barLeft);
    if (converted != out + x0)
      for (int x = 0; x < dw; ++x) out[x0 + x] = line[size_t(column[size_t(x)])];
    std::memset(out + x0 + dw, 0, barRight);
    lastSource = source;
    lastRow = out;
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  SDL_UpdateWindowSurface(gWindow);
}

}  // namespace

void HostWindowPresent(const uint8_t* rgba, int width, int height) {
  if (gDirect) {
    gPicture = rgba;
    gPictureW = width;
    gPictureH = height;
    DrawDirect();
    return;
  }
  if (gRenderer == nullptr) return;
  if (gTexture == nullptr || gTexW != width || gTexH != height) {
    if (gTexture != nullptr) SDL_DestroyTexture(gTexture);
    gTexture = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    gTexW = width;
    gTexH = height;
    SDL_RenderSetLogicalSize(gRenderer, width, height);
  }
  if (gTexture == nullptr) return;
  SDL_UpdateTexture(gTexture, nullptr, rgba, width * 4);
  HostWindowRepresent();
}

void HostWindowRepresent() {
  if (gDirect) {
    DrawDirect();
    return;
  }
  if (gRenderer == nullptr || gTexture == nullptr) return;
  SDL_RenderClear(gRenderer);
  SDL_RenderCopy(gRenderer, gTexture, nullptr, nullptr);
  SDL_RenderPresent(gRenderer);
}

bool HostWindowPumpEvents() {
  if (gWindow == nullptr) return false;
  bool again = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) OSHostExit(OS_EXIT_RETURN_TO_MENU);
    if (e.type == SDL_KEYDOWN && e.key.repeat == 0 &&
        (e.key.keysym.sym == SDLK_F11 ||
         (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT) != 0))) {
      ToggleFullscreen();
      continue;  // the window's key, not the game's
    }
    if (e.type == SDL_KEYDOWN && e.key.repeat == 0 && e.key.keysym.sym == SDLK_F12) {
      OSHostPressPowerButton();  // the console's power button
      continue;
    }
    if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                      e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
      again = true;
    }
    const int n = gListenerCount.load();
    for (int i = 0; i < n; ++i)
      if (HostEventListener l = gListeners[i].load()) l(&e);
  }
  return again;
}

void HostWindowAddEventListener(HostEventListener listener) {
  const int i = gListenerCount.load();
  if (i >= kMaxListeners) return;
  gListeners[i].store(listener);
  gListenerCount.store(i + 1);
}

void HostWindowClose() {
  if (gTexture) SDL_DestroyTexture(gTexture);
  if (gRenderer) SDL_DestroyRenderer(gRenderer);
  if (gWindow) SDL_DestroyWindow(gWindow);
  gTexture = nullptr;
  gRenderer = nullptr;
  gWindow = nullptr;
  gDirect = false;
  gPicture = nullptr;
}
