// The serial interface the GameCube controller ports sit on: what is plugged
// into each port, and the sampling rate (kept, but the host samples once per
// retrace in which a pad is read; see sdk/host/input/hostinput.h).
#pragma once

#include <cstdint>

constexpr int32_t SI_MAX_CHAN = 4;

// Device types SIProbe reports.
constexpr uint32_t SI_ERROR_NO_RESPONSE = 0x00000008;
constexpr uint32_t SI_GC_CONTROLLER = 0x09000000;
constexpr uint32_t SI_GC_WAVEBIRD = 0x8B100000;

uint32_t SIProbe(int32_t chan);
void SISetSamplingRate(uint32_t msec);
uint32_t SIGetSamplingRate();
