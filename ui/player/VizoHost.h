// Minimal form of the player's host callback table and start-up parameters: only
// the slots and limits the value model calls. The player API replaces this file
// whole when it lands.
#pragma once

// The host's side of the player. Slots 0 to 2 are its allocator; every block the
// player owns comes through them.
struct VizoUserFunctions {
  void* (*pAlloc)(unsigned size);                   // slot 0: null when exhausted
  void (*pFree)(void* block);                       // slot 1
  void (*pFreeSize)(void* block, unsigned size);    // slot 2
  // Slot 15: a script assigned a member of `extern` (name text, value text).
  void (*pSetExternVariable)(const char* name, const char* value);
};

extern VizoUserFunctions gVizoFuncs;

// Until the front end fills the table, the allocator slots take their blocks from
// the UI player's memory pool ("VIZO FE Pl"), with the label the front end uses.
void VizoSetupDefaultMemoryFuncs();

// The start-up limits by position; only those the value model reads are named.
struct VizoInitParmsT {
  enum {
    kValuesToReleaseCapacity = 10,
    kStringPoolBuckets = 11,
    kRegisterBlockSize = 12,
    kLookupTableSize = 13,
    kZombieVectorCapacity = 14,
    kLimitCount = 15,
  };
  int limits[kLimitCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 1024, 128, 128, 8};
};

extern VizoInitParmsT gVizoInitParms;

// The version digit of the loaded movie image (the text-to-boolean rule depends on 7).
void VizoSetSwfVersion(int version);
int VizoGetSwfVersion();
