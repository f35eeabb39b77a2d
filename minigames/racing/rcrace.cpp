#include "minigames/racing/rcrace.h"

RcRace* RcRace::sRunning = nullptr;
