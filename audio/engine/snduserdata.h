// User-data clients: up to four functions told of the user-data blocks (tag 0x14)
// of every timbre when its bank is added, when it plays and when its bank is
// removed, and of a stream header's attribute blocks.
#pragma once

#include "audio/engine/sndbank.h"

namespace Snd {

enum : int { kUserDataAdded = 0, kUserDataPlayed = 1, kUserDataRemoved = 2, kUserDataStream = 3 };
constexpr int kMaxUserDataClients = 4;

// `handle` is the played sound's handle for mode 1, else -1.
using SndUserDataClient = void (*)(int mode, const SNDIPATCHHEADER::Block* blocks, int count, int handle);

// The client's place, or -1 when all four are taken.
int SNDSYS_adduserdataclient(SndUserDataClient client);
void SNDSYS_removeuserdataclient(SndUserDataClient client);
int SNDSYS_userdataclients();

// Every client with one timbre's blocks.
void SNDI_calluserdata(int mode, const SNDIPATCHHEADER& timbre, int handle);
// Every client with every timbre of every patch of a checked bank.
void SNDI_calluserdatabank(int mode, const BANKVER5* image);

}  // namespace Snd
