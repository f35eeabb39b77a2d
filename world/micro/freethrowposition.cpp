// Minimal form of the free throw's courts.
#include "world/micro/freethrowposition.h"

// School, park, stadium.
const hmVector3 kFreeThrowPosition[3] = {
    hmVector3(45.63f, 0.02f, -54.87f), hmVector3(27.04f, 0.0f, -13.26f), hmVector3(-54.7745f, 1.14f, 12.539f)};
