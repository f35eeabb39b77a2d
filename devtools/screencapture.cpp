#include "devtools/screencapture.h"

VideoCapture::ScreenCapture gScreenCapture;
