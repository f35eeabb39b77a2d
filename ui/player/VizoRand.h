// The player's random numbers: the Mersenne Twister MT19937 with the original
// linear-congruential seeding of its state.
#pragma once

#include <cstdint>

// Seeds the generator; an even seed acts as the next odd one.
void VizoSeedRand(uint32_t seed);
// The next tempered output; seeds itself with 4357 when never seeded.
uint32_t VizoRand();

extern uint32_t s_RandState[624];
extern int s_RandLeft;  // -1 before the first seeding
extern uint32_t* s_RandNext;
