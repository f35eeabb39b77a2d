// The console's settings: language, aspect ratio, sound mode and progressive scan.
//
// On the console these live in the system's own settings store and are read once
// at start-up. Here they come from the options in force (sdk/host/options: the
// settings file, overridden by the command line), read on every call, so a test
// that replaces the options sees the new values at once.
#pragma once

#include <cstdint>

constexpr uint8_t SC_LANG_JAPANESE = 0;
constexpr uint8_t SC_LANG_ENGLISH = 1;
constexpr uint8_t SC_LANG_GERMAN = 2;
constexpr uint8_t SC_LANG_FRENCH = 3;
constexpr uint8_t SC_LANG_SPANISH = 4;
constexpr uint8_t SC_LANG_ITALIAN = 5;
constexpr uint8_t SC_LANG_DUTCH = 6;

constexpr uint8_t SC_ASPECT_RATIO_4x3 = 0;
constexpr uint8_t SC_ASPECT_RATIO_16x9 = 1;

constexpr uint8_t SC_SOUND_MODE_MONO = 0;
constexpr uint8_t SC_SOUND_MODE_STEREO = 1;
constexpr uint8_t SC_SOUND_MODE_SURROUND = 2;

constexpr uint8_t SC_PROGRESSIVE_MODE_OFF = 0;
constexpr uint8_t SC_PROGRESSIVE_MODE_ON = 1;

constexpr uint32_t SC_STATUS_OK = 0;
constexpr uint32_t SC_STATUS_BUSY = 1;
constexpr uint32_t SC_STATUS_FATAL = 2;
constexpr uint32_t SC_STATUS_PARSE = 3;

// Nothing to load on the host; kept so start-up reads as on the console. The
// getters work without it, and SCCheckStatus never reports busy, because the game
// waits for the settings without starting them itself.
void SCInit();
uint32_t SCCheckStatus();

uint8_t SCGetLanguage();
uint8_t SCGetAspectRatio();
uint8_t SCGetSoundMode();
uint8_t SCGetProgressiveMode();
