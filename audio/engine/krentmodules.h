// The event engine's module functions. A sound class is a graph of modules; each
// engine update walks an instance's modules in graph order, copies each module's
// inputs from the words that feed it and calls the module's function with its
// state record, keeping the 32-bit result as the module's output.
//
// A state record is a run of 32-bit words (floats kept as their bit patterns),
// laid out per kind as listed with each function. Every read and write of a
// record is bounded by its length, so a record from a bank file that is too short
// for its own counts reads zeros rather than its neighbours.
#pragma once

#include <cstdint>

namespace KrentDef {

struct KrentInstance;  // the running class instance a module belongs to

struct ModuleState {
  int32_t* words = nullptr;
  int count = 0;
  KrentInstance* instance = nullptr;  // null for a module run on its own
  int module = 0;                     // its index in the instance's graph

  int32_t Get(int i) const { return i >= 0 && i < count ? words[i] : 0; }
  void Set(int i, int32_t v) {
    if (i >= 0 && i < count) words[i] = v;
  }
  float GetF(int i) const;
  void SetF(int i, float v);
};

using UpdateFn = int32_t (*)(ModuleState* state);
constexpr int kModuleKinds = 40;
enum ModuleKind : int {
  kClassDestructor = 0,
  kClassData = 1,
  kGlobalVariable = 2,
  kCreate = 3,
  kDestroy = 4,
  kCallFunction = 5,
  kPlayer = 27,
  kFunction = 37,
  kControlClass = 38,
  kSetGlobalVariable = 39,
};

// Player record: list count, then three words per sample entry (kind, patch or
// stream entry, one further word), then the fixed part, then three words per
// option input (option number, last applied, value), then the position and
// remaining-time outputs when present, then the extra outputs.
struct PlayerLayout {
  int samples = 0, entries = 0, fixed = 0, options = 0, position = -1, extras = 0;
  int optionCount = 0;
  bool valid = false;
};
enum PlayerField : int {
  kPlayerHandle = 0,
  kPlayerState,
  kPlayerPrevState,
  kPlayerOptionCount,
  kPlayerHasPosition,
  kPlayerActiveKind,
  kPlayerExtraCount,
  kPlayerSampleInput,
  kPlayerStateInput,
  kPlayerFixedWords,
};
PlayerLayout PlayerLayoutOf(const ModuleState& s);

}  // namespace KrentDef

namespace Snd {

// The time one update represents, in milliseconds.
float SNDKRENTI_period();
void SNDKRENT_setperiod(float milliseconds);

extern const KrentDef::UpdateFn sndkrentfuncs[KrentDef::kModuleKinds];

// Player kinds: 0 sample bank, 1 and 2 the stream players; the others stay empty.
// play returns a handle (negative when nothing started); update returns 1 while
// the sound lives.
using PlayerPlayFn = int (*)(KrentDef::ModuleState* player, const int32_t* entry);
using PlayerFn = void (*)(KrentDef::ModuleState* player);
using PlayerUpdateFn = int (*)(KrentDef::ModuleState* player);
constexpr int kPlayerKinds = 4;
extern PlayerPlayFn SNDKRENTplayerplayfn[kPlayerKinds];
extern PlayerFn SNDKRENTplayerstopfn[kPlayerKinds];
extern PlayerFn SNDKRENTplayerpausefn[kPlayerKinds];
extern PlayerFn SNDKRENTplayerunpausefn[kPlayerKinds];
extern PlayerUpdateFn SNDKRENTplayerupdatefn[kPlayerKinds];

void SNDKRENTI_playerresetoutputs(KrentDef::ModuleState* player);
// Stops whatever the player plays (teardown of its instance).
void SNDKRENTI_playerstop(KrentDef::ModuleState* player);

}  // namespace Snd
