/*
 * Defines the global scene pointers, which other code fills in.
 */
#include "engine/render/gamescenes.h"

Ren::Scene* s3dScene = nullptr;
Ren::Scene* sSkyDomeScene = nullptr;
Ren::Scene* s2dScene = nullptr;
