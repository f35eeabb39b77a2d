// The host window: an SDL2 window that shows the scanned-out picture, and the
// event pump that feeds keyboard, mouse and controller events to listeners.
//
// SDL wants one thread for its window and events; the video stand-in makes
// every call from the thread that signals retraces.
#pragma once

#include <cstdint>

// Opens the window for a picture of width x height (scaled by --scale, full
// screen with --fullscreen). False when no display is available.
bool HostWindowOpen(int width, int height);
bool HostWindowIsOpen();
// Shows one picture: width x height RGBA8 pixels, row-major.
void HostWindowPresent(const uint8_t* rgba, int width, int height);
// Handles pending events: every event goes to the listeners (with a pointer to
// the SDL_Event); closing the window shuts the console down.
void HostWindowPumpEvents();
using HostEventListener = void (*)(const void* sdlEvent);
void HostWindowAddEventListener(HostEventListener listener);
void HostWindowClose();
