// The development host's files ("hd:" names), for the file device. The host side
// lives in sdk; game code reaches it only through this header.
#pragma once

#include "sdk/hostfs/hostfs.h"
