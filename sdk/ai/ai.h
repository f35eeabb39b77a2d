// The audio interface: the console's output of finished sound, 32000 stereo
// frames a second in blocks of 96 (3 ms).
//
// The stand-in's audio "interrupt" is a periodic alarm of 3 ms, so it runs holding
// the interrupt lock, from the real clock or, headless, from the virtual clock in
// time order with everything else. Each block the DMA callback (the voice mixer's)
// hands over one block with AIHostSubmitBlock; a block nobody filled is silence.
// Every block goes to the host's sound device (not when headless) and to the WAV
// file of --wav, which is written whether a device exists or not and stays valid
// however the program ends. What the controllers' speakers receive is mixed in at
// a quarter of full level.
#pragma once

#include <cstdint>

constexpr uint32_t kAIHostRate = 32000;
constexpr uint32_t kAIHostBlockFrames = 96;

using AIDCallback = void (*)();

// Starts the output (once; later calls do nothing). The stack is the console's
// DMA-callback stack; the stand-in runs the callback on its alarm and ignores it.
void AIInit(uint8_t* stack);
// Stops the output and closes the WAV file.
void AIReset();
bool AICheckInit();
// Interrupt-level, once per block; returns the callback it replaces.
AIDCallback AIRegisterDMACallback(AIDCallback callback);
uint32_t AIGetDSPSampleRate();

// From the DMA callback: the block's 96 stereo frames (left, right interleaved).
void AIHostSubmitBlock(const int16_t* stereo);
// Blocks put out since AIInit.
uint64_t AIHostBlockCount();
