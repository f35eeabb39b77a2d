// Synthetic sensor readings for hosts without a remote: the two sensor-bar
// points a remote would see when aimed at a place on the screen, and canned
// accelerometer traces of the motions the game's gestures look for.
#pragma once

#include <cstdint>

#include "sdk/host/input/hostinput.h"

// Distance to the sensor bar (the unit the pointer tracking measures in) when
// nothing says otherwise, and the range the back ends allow.
constexpr float kHostPointerDefaultDistance = 2.0f;
constexpr float kHostPointerMinDistance = 0.5f;
constexpr float kHostPointerMaxDistance = 5.0f;

// The sensor objects of a remote aimed at (sx, sy), given as fractions 0..1 of
// the 640 x 480 output picture, from `distance` away and rolled by `roll`
// radians. The points are placed so that the game's pointer tracking, after
// taking the roll out, puts its cursor exactly there on the 854 x 480 design
// frame (whose central 640 columns are the picture on a 4:3 set, and all of it
// on a 16:9 one, per the options' aspect). A point that falls outside the
// sensor's view is left out, as the camera would lose it.
void HostPointerObjects(float sx, float sy, float distance, float roll, bool wide,
                        HostPointerObject out[kHostPointerObjects]);

// The resting accelerometer reading of a remote held level, pointing ahead and
// rolled by `roll` radians, so the accelerometer agrees with the sensor points.
void HostRollToAcc(float roll, int16_t acc[3]);

enum class HostTrace : uint8_t { None = 0, Swing, Shake, Tilt, Thrust };

// Name <-> trace, for scripts and settings ("swing", "shake", "tilt", "thrust").
HostTrace HostTraceFromName(const char* name, int length);
const char* HostTraceName(HostTrace trace);
// Frames a trace lasts.
int HostTraceLength(HostTrace trace);
// The accelerometer reading `frame` steps into the trace, on top of a remote held
// level; false once the trace is over.
bool HostTraceSample(HostTrace trace, int frame, int16_t acc[3]);
