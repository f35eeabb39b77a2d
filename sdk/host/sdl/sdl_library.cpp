// The SDL 2 functions the host uses, each forwarding to the library opened at
// the first call. SDL and the forty libraries it brings (sound servers, window
// systems, codecs) take several milliseconds to load and start, which every
// program paid at start although most never open a window, a sound device or a
// controller. Without the library each call answers as SDL answers a failure:
// the start of a subsystem fails and SDL_GetError says why.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>

namespace {

// SDL 2 keeps this name for every release of its major version.
constexpr const char kSoname[] = "libSDL2-2.0.so.0";

// Holds the loader's reason once opening has failed, and stays empty otherwise. It is the fallback
// answer of SDL_GetError, so it must outlive the call that filled it: the caller gets a pointer to
// this buffer, not a copy.
char gWhyMissing[256] = "";

// The handle is a function-local static, so the lambda runs once even if two threads make the
// first SDL call together; the second waits for the first. A failure is remembered too: null stays
// null for the rest of the process and dlopen is not tried again. The handle is never closed,
// because the forwarders below keep function pointers into the library.
void* Library() {
  static void* const library = [] {
    // RTLD_NOW resolves the library's undefined functions here, so an incomplete installation
    // fails at this point with a reason instead of stopping the program in some later call.
    // RTLD_LOCAL keeps the library's names out of the global scope, where they would stand beside
    // the forwarders of the same names defined below.
    void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      // dlerror clears the pending error as it returns it, so it is called once and the result
      // kept.
      const char* why = dlerror();
      // The text belongs to the loader and a later dl call may overwrite it, hence the copy. A
      // message over 255 characters is cut short but still terminated. The "%s" keeps a percent
      // sign in the message from being read as a format, and the library's name stands in when the
      // loader gives no text.
      std::snprintf(gWhyMissing, sizeof gWhyMissing, "%s", why != nullptr ? why : kSoname);
    }
    return handle;
  }();
  return library;
}

// F is the full function pointer type and has to be named by the caller, since nothing in the
// arguments lets it be deduced. dlsym cannot check it against the real function.
template <class F>
F Find(const char* name) {
  void* library = Library();
  // Searching through the handle matters: a search of the whole program could find the forwarder
  // of the same name, which would then call itself. Null comes back both when the library did not
  // open and when it lacks the function, and the forwarders treat the two alike.
  return library != nullptr ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

}  // namespace

// Defines one forwarder that returns a value. params and args carry their own parentheses, so
// their commas do not split the macro's arguments and "real args" becomes a call such as
// real(flags). The pointer is looked up on the first call and kept in a static of that forwarder.
// The lookup comes before absent is evaluated, so even a first call to SDL_GetError finds
// gWhyMissing filled in. With no library, SDL_InitSubSystem gives -1, and HostWindowOpen then
// passes that reason on.
#define BRISKO_SDL_CALL(ret, name, params, args, absent)              \
  extern "C" ret SDLCALL name params {                               \
    static const auto real = Find<ret(SDLCALL*) params>(#name);      \
    return real != nullptr ? real args : absent;                     \
  }
// The same for functions without a result, which do nothing when the real one is not found. Output
// parameters then stay untouched: SDL_GetWindowSize leaves w and h as the caller set them, so
// callers need to initialise them.
#define BRISKO_SDL_VOID(name, params, args)                          \
  extern "C" void SDLCALL name params {                              \
    static const auto real = Find<void(SDLCALL*) params>(#name);     \
    if (real != nullptr) real args;                                  \
  }

// Start-up, hints and errors.
BRISKO_SDL_CALL(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
BRISKO_SDL_VOID(SDL_QuitSubSystem, (Uint32 flags), (flags))
BRISKO_SDL_CALL(const char*, SDL_GetError, (void), (), gWhyMissing)
BRISKO_SDL_CALL(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)
BRISKO_SDL_VOID(SDL_LogSetOutputFunction, (SDL_LogOutputFunction callback, void* userdata), (callback, userdata))
BRISKO_SDL_CALL(int, SDL_PollEvent, (SDL_Event * event), (event), 0)

// Windows, surfaces and the renderer.
BRISKO_SDL_CALL(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
                (title, x, y, w, h, flags), nullptr)
BRISKO_SDL_VOID(SDL_DestroyWindow, (SDL_Window * window), (window))
BRISKO_SDL_VOID(SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
BRISKO_SDL_VOID(SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
BRISKO_SDL_VOID(SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
BRISKO_SDL_VOID(SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))
BRISKO_SDL_VOID(SDL_SetWindowBordered, (SDL_Window * window, SDL_bool bordered), (window, bordered))
BRISKO_SDL_CALL(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window), -1)
BRISKO_SDL_CALL(int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect), -1)
BRISKO_SDL_CALL(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect), -1)
BRISKO_SDL_CALL(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)
BRISKO_SDL_CALL(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window), nullptr)
BRISKO_SDL_CALL(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window), -1)
BRISKO_SDL_CALL(int, SDL_LockSurface, (SDL_Surface * surface), (surface), -1)
BRISKO_SDL_VOID(SDL_UnlockSurface, (SDL_Surface * surface), (surface))
BRISKO_SDL_CALL(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags),
                (window, index, flags), nullptr)
BRISKO_SDL_VOID(SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
BRISKO_SDL_CALL(int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo* info), (renderer, info), -1)
BRISKO_SDL_CALL(int, SDL_RenderSetLogicalSize, (SDL_Renderer * renderer, int w, int h), (renderer, w, h), -1)
BRISKO_SDL_CALL(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)
BRISKO_SDL_CALL(int, SDL_RenderCopy,
                (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* srcrect, const SDL_Rect* dstrect),
                (renderer, texture, srcrect, dstrect), -1)
BRISKO_SDL_VOID(SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
BRISKO_SDL_CALL(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
                (renderer, format, access, w, h), nullptr)
BRISKO_SDL_VOID(SDL_DestroyTexture, (SDL_Texture * texture), (texture))
BRISKO_SDL_CALL(int, SDL_UpdateTexture, (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
                (texture, rect, pixels, pitch), -1)
BRISKO_SDL_CALL(void*, SDL_GL_GetProcAddress, (const char* proc), (proc), nullptr)

// Keyboard and mouse.
BRISKO_SDL_CALL(const Uint8*, SDL_GetKeyboardState, (int* numkeys), (numkeys), nullptr)
BRISKO_SDL_CALL(SDL_Keycode, SDL_GetKeyFromName, (const char* name), (name), SDLK_UNKNOWN)
BRISKO_SDL_CALL(SDL_Scancode, SDL_GetScancodeFromName, (const char* name), (name), SDL_SCANCODE_UNKNOWN)
BRISKO_SDL_CALL(SDL_Scancode, SDL_GetScancodeFromKey, (SDL_Keycode key), (key), SDL_SCANCODE_UNKNOWN)
BRISKO_SDL_CALL(Uint32, SDL_GetMouseState, (int* x, int* y), (x, y), 0)
BRISKO_SDL_CALL(SDL_Window*, SDL_GetMouseFocus, (void), (), nullptr)

// Controllers.
BRISKO_SDL_CALL(int, SDL_NumJoysticks, (void), (), -1)
BRISKO_SDL_CALL(SDL_bool, SDL_IsGameController, (int joystick_index), (joystick_index), SDL_FALSE)
BRISKO_SDL_CALL(SDL_JoystickID, SDL_JoystickGetDeviceInstanceID, (int device_index), (device_index), -1)
BRISKO_SDL_CALL(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick * joystick), (joystick), -1)
BRISKO_SDL_CALL(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index), nullptr)
BRISKO_SDL_VOID(SDL_GameControllerClose, (SDL_GameController * gamecontroller), (gamecontroller))
BRISKO_SDL_CALL(SDL_bool, SDL_GameControllerGetAttached, (SDL_GameController * gamecontroller), (gamecontroller),
                SDL_FALSE)
BRISKO_SDL_CALL(SDL_Joystick*, SDL_GameControllerGetJoystick, (SDL_GameController * gamecontroller),
                (gamecontroller), nullptr)
BRISKO_SDL_CALL(SDL_GameControllerButton, SDL_GameControllerGetButtonFromString, (const char* str), (str),
                SDL_CONTROLLER_BUTTON_INVALID)
BRISKO_SDL_CALL(Uint8, SDL_GameControllerGetButton,
                (SDL_GameController * gamecontroller, SDL_GameControllerButton button), (gamecontroller, button), 0)
BRISKO_SDL_CALL(Sint16, SDL_GameControllerGetAxis, (SDL_GameController * gamecontroller, SDL_GameControllerAxis axis),
                (gamecontroller, axis), 0)
BRISKO_SDL_CALL(int, SDL_GameControllerRumble,
                (SDL_GameController * gamecontroller, Uint16 low_frequency_rumble, Uint16 high_frequency_rumble,
                 Uint32 duration_ms),
                (gamecontroller, low_frequency_rumble, high_frequency_rumble, duration_ms), -1)
BRISKO_SDL_CALL(SDL_bool, SDL_GameControllerHasSensor, (SDL_GameController * gamecontroller, SDL_SensorType type),
                (gamecontroller, type), SDL_FALSE)
BRISKO_SDL_CALL(int, SDL_GameControllerSetSensorEnabled,
                (SDL_GameController * gamecontroller, SDL_SensorType type, SDL_bool enabled),
                (gamecontroller, type, enabled), -1)
BRISKO_SDL_CALL(int, SDL_GameControllerGetSensorData,
                (SDL_GameController * gamecontroller, SDL_SensorType type, float* data, int num_values),
                (gamecontroller, type, data, num_values), -1)

// Sound.
BRISKO_SDL_CALL(SDL_AudioDeviceID, SDL_OpenAudioDevice,
                (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                 int allowed_changes),
                (device, iscapture, desired, obtained, allowed_changes), 0)
BRISKO_SDL_VOID(SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
BRISKO_SDL_VOID(SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
