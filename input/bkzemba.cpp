#include "input/bkzemba.h"

bool BKZemba::sCreated = false;
