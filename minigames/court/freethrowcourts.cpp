/*
 * Defines the position and rotation tables; one index selects the same court in both.
 */
#include "minigames/court/freethrowcourts.h"

const hmVector3 kFreeThrowPosition[kNumFreeThrowCourts] = {
    hmVector3(45.63f, 0.02f, -54.87f), hmVector3(27.04f, 0.0f, -13.26f), hmVector3(-54.7745f, 1.14f, 12.539f)};
const float kFreeThrowRotation[kNumFreeThrowCourts] = {5.81f, 0.86f, 2.43f};
