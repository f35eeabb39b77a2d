// The SDL back end of the controllers: keyboard, mouse and game controllers
// turned into up to four remotes.
//
// Player 0 is the keyboard and mouse together with the first game controller;
// players 1 to 3 are the further game controllers. The mouse aims player 0's
// pointer (the wheel sets the distance to the sensor bar), a controller's right
// stick aims its player's. Keys and buttons map to the remote's buttons, the
// left stick and two buttons are the Nunchuk, and motion comes from a
// controller's accelerometer when SDL reports one, otherwise from canned traces
// bound to keys and buttons. The window and its event pump belong to
// sdk/host/window; this back end listens to its events and reads SDL's state
// after each pump.
//
// Mappings come from the settings file's [input] section, one line per action
// and device, each a comma-separated list that replaces the default:
//   key.<action>   SDL key names         (key.a = Space, Return)
//   mouse.<action> left, middle, right, x1, x2
//   pad.<action>   SDL controller button names, lefttrigger, righttrigger
//   nunchuk        on or off: whether the remotes start with a Nunchuk
// Actions: a b 1 2 plus minus home up down left right c z stick_up stick_down
// stick_left stick_right swing shake tilt thrust roll_left roll_right nunchuk
// (plugs or pulls the Nunchuk) connect (connects or drops the remote).
#pragma once

#include "sdk/host/input/hostinput.h"
#include "sdk/host/options/settings.h"

// The back end, once a window is open; null before, when headless, or in a
// build without a window.
HostInputSource* HostSdlInputSource();

// Reads the [input] bindings once to warn about names that are not SDL's.
void HostInputCheckBindings();
