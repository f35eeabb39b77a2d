// The remote part of the pad layer: the driver's callbacks, the choice of each
// channel's mode handler and the slow polling of the remotes' info.
#pragma once

#include <cstdint>

#include "input/pad.h"

class IPadModeHandler;

void WII_PAD_init();
void* WII_PAD_walloc(unsigned long size);
int32_t WII_PAD_wfree(void* block);
bool WII_PAD_isconnected(long channel);
IPadModeHandler* WII_PAD_getrequiredhandlerforchannel(long channel);
bool WII_PAD_checkchannelhandler(long channel);
void WII_PAD_updatehandler(long channel);

void WII_PAD_connectCallback(int32_t channel, int32_t result);
void WII_PAD_extensionCallback(int32_t channel, int32_t type);
void WII_PAD_samplingCallback(int32_t channel);

// Info polling, once per frame per channel.
void WII_PAD_updateinfo(long channel);
// -2 while a request is open or when a finished one was taken over, else the
// driver's answer to a new request (0 accepted).
long WII_PAD_getinfo(long channel);
void WII_PAD_processinfo(long channel);
void WII_PAD_getinfocallback(int32_t channel, int32_t result);
void WII_PAD_setinfopolling(bool on, int frames);

// For tests: back to the state before WII_PAD_init.
void WII_PAD_hostreset();
