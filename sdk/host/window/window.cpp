#include "sdk/host/window/window.h"

#include <SDL.h>

#include <atomic>

#include "sdk/host/options/options.h"
#include "sdk/os/os.h"

namespace {

SDL_Window* gWindow = nullptr;
SDL_Renderer* gRenderer = nullptr;
SDL_Texture* gTexture = nullptr;
int gTexW = 0, gTexH = 0;
constexpr int kMaxListeners = 8;
std::atomic<HostEventListener> gListeners[kMaxListeners];
std::atomic<int> gListenerCount{0};

}  // namespace

bool HostWindowOpen(int width, int height) {
  if (gWindow != nullptr) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    OSReport("window: no display (%s); running without a window\n", SDL_GetError());
    return false;
  }
  const HostOptions& o = HostGetOptions();
  const int scale = o.scale > 0 ? o.scale : 1;
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  gWindow = SDL_CreateWindow("brisko", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             width * scale, height * scale, flags);
  if (gWindow == nullptr) {
    OSReport("window: cannot open (%s)\n", SDL_GetError());
    return false;
  }
  gRenderer = SDL_CreateRenderer(gWindow, -1, SDL_RENDERER_PRESENTVSYNC);
  if (gRenderer == nullptr) gRenderer = SDL_CreateRenderer(gWindow, -1, SDL_RENDERER_SOFTWARE);
  if (gRenderer == nullptr) {
    OSReport("window: no renderer (%s)\n", SDL_GetError());
    SDL_DestroyWindow(gWindow);
    gWindow = nullptr;
    return false;
  }
  SDL_RenderSetLogicalSize(gRenderer, width, height);
  return true;
}

bool HostWindowIsOpen() { return gWindow != nullptr; }

void HostWindowPresent(const uint8_t* rgba, int width, int height) {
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
  SDL_RenderClear(gRenderer);
  SDL_RenderCopy(gRenderer, gTexture, nullptr, nullptr);
  SDL_RenderPresent(gRenderer);
}

void HostWindowPumpEvents() {
  if (gWindow == nullptr) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    const int n = gListenerCount.load();
    for (int i = 0; i < n; ++i)
      if (HostEventListener l = gListeners[i].load()) l(&e);
    if (e.type == SDL_QUIT) OSShutdownSystem();
  }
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
}
