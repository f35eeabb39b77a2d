// The host window: an SDL2 window that shows the scanned-out picture, and the
// event pump that feeds keyboard, mouse and controller events to listeners.
//
// SDL wants one thread for its window and events; the video stand-in makes
// every call from the thread that signals retraces.
#pragma once

#include <cstdint>
#include <string>

// Opens the window for a picture of width x height: --scale times its size, or
// the largest whole scale that fits the desktop's usable area; full screen with
// --fullscreen. False when no display is available, with the reason in *why.
bool HostWindowOpen(int width, int height, std::string* why);
bool HostWindowIsOpen();
// Shows one picture: width x height RGBA8 pixels, row-major. The pixels stay
// the caller's and must stay valid until the next picture or the window closes
// (the window may draw them again when it is uncovered or resized).
void HostWindowPresent(const uint8_t* rgba, int width, int height);
// Shows the last picture again (the window was uncovered or resized).
void HostWindowRepresent();
// Handles pending events: every event goes to the listeners (with a pointer to
// the SDL_Event). F11 and Alt+Enter switch full screen; closing the window is
// the person quitting (exit 0). True when the window needs its picture again.
bool HostWindowPumpEvents();
using HostEventListener = void (*)(const void* sdlEvent);
void HostWindowAddEventListener(HostEventListener listener);
void HostWindowClose();

// The scale a window gets on a desktop whose usable area is usableW x usableH:
// the largest whole multiple of width x height that fits (room left for the
// window's title bar), at least 1.
int HostWindowFitScale(int width, int height, int usableW, int usableH);

// Where a width x height picture lies in a windowW x windowH window: as large
// as fits with its shape kept, centred. False (and an empty place) for an empty
// picture or window.
bool HostWindowFit(int width, int height, int windowW, int windowH, int* x, int* y, int* w, int* h);
