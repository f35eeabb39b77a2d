// For tests: faults of the flash memory and its quotas.
//
// Calls are counted by kind (an asynchronous call counts as its kind); a fault
// names a kind (or Any) and how many calls of it to let pass first. A failed
// call does nothing and answers the code (a close still gives its handle up;
// an asynchronous call reports it through its callback, as a fault found
// while working would).
#pragma once

#include <cstdint>

enum class NANDTestCall : int32_t {
  Any, Create, Delete, Open, Close, Read, Write, Move, Check, GetStatus, GetLength, ReadDir, Count
};

void NANDTestFailCall(NANDTestCall kind, int32_t skip, int32_t code);
// The write skip writes from now moves only bytes (and answers them).
void NANDTestShortWrite(int32_t skip, uint32_t bytes);
// Ends the process (SIGKILL, as a power cut would) at a call before it does
// anything, or inside the write skip writes from now once bytes have reached the
// host file.
void NANDTestKillAtCall(NANDTestCall kind, int32_t skip);
void NANDTestKillInWrite(int32_t skip, uint32_t bytes);
void NANDTestSetQuotas(uint32_t homeBlocks, uint32_t homeEntries, uint32_t blocks, uint32_t entries);
// Calls of a kind since the last reset.
uint32_t NANDTestCallCount(NANDTestCall kind);
// No faults, counts zero, the default quotas.
void NANDTestReset();
