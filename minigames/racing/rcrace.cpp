/*
 * Holds the running race's pointer and two neighbour searches over a placement order with the
 * leader at index 0.
 */
#include "minigames/racing/rcrace.h"

#include "minigames/racing/rccar.h"

RcRace* RcRace::sRunning = nullptr;

RcCar* RcRace::ClosestInOrder(RcCar* const* order, int count, const RcCar* car, bool ahead) {
  for (int i = 0; i < count; ++i) {
    if (order[i] != car) continue;
    if (ahead) return i > 0 ? order[i - 1] : nullptr;
    return i + 1 < count ? order[i + 1] : nullptr;
  }
  return nullptr;
}

RcCar* RcRace::ClosestPlayerInOrder(RcCar* const* order, int count, const RcCar* car, bool ahead) {
  for (int k = 0; k < count; ++k) {
    // With three cars, searching from behind reads indices 2, 1, 0; reaching car first gives null.
    RcCar* c = order[ahead ? k : count - 1 - k];
    if (c == car) return nullptr;
    if (c != nullptr && c->GetController() >= 0) return c;
  }
  return nullptr;
}
