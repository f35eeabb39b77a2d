#include "devtools/highres.h"

unsigned HighResScreenShot::sAcross = 1;
unsigned HighResScreenShot::sDown = 1;

void HighResScreenShot::Init() {
  sAcross = 1;
  sDown = 1;
}
