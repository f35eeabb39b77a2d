// The player modules' sample-bank kind: a sample entry names a patch of the
// module bank's first sample bank (or its second, with the entry's third word 1).
#pragma once

#include <cstdint>

#include "audio/engine/krentmodules.h"
#include "audio/engine/sndbank.h"

namespace Snd {

// Play-time options by option number; values outside an option's range clip.
using KrentOptFn = void (*)(SNDPLAYOPTS* options, int32_t value);
constexpr int kKrentOptions = 12;
extern const KrentOptFn SNDKRENToptfn[kKrentOptions];
// Live changes on a playing sound by option number.
using KrentInputFn = void (*)(int handle, int32_t value);
extern const KrentInputFn playerinterfacefn[kKrentOptions];

int SNDKRENTI_playerplaybank(KrentDef::ModuleState* player, const int32_t* entry);
void SNDKRENTI_playerstopbank(KrentDef::ModuleState* player);
void SNDKRENTI_playerpausebank(KrentDef::ModuleState* player);
void SNDKRENTI_playerunpausebank(KrentDef::ModuleState* player);
int SNDKRENTI_playerupdatebank(KrentDef::ModuleState* player);

}  // namespace Snd
