/*
 * Keeps a table of the names of existing handler sets and a short log of their changes. Create and
 * Destroy look the name up first and log only a real change, so repeated calls leave no event.
 * Clearing the log leaves the table alone.
 */
#include "ui/frontend/handlers/MinimalHandlerSet.h"

#include <cstdio>
#include <cstring>

namespace MinimalHandlerSet {

namespace {

constexpr int kMaxSets = 32;
constexpr int kEventSize = 40;
const char* gExisting[kMaxSets] = {};
char gEvents[kMaxEvents][kEventSize] = {};
int gEventCount = 0;

int Find(const char* name) {
  for (int i = 0; i < kMaxSets; ++i)
    if (gExisting[i] != nullptr && std::strcmp(gExisting[i], name) == 0) return i;
  return -1;
}

void Note(char sign, const char* name) {
  if (gEventCount == kMaxEvents) {
    // A full log drops its oldest row: rows 1 to 63 move down to 0 to 62 and the new event takes
    // row 63.
    std::memmove(gEvents[0], gEvents[1], sizeof gEvents - sizeof gEvents[0]);
    --gEventCount;
  }
  std::snprintf(gEvents[gEventCount++], kEventSize, "%c%s", sign, name);
}

}  // namespace

void Create(const char* name) {
  if (Find(name) >= 0) return;
  for (const char*& slot : gExisting) {
    if (slot == nullptr) {
      slot = name;
      Note('+', name);
      return;
    }
  }
}

void Destroy(const char* name) {
  const int i = Find(name);
  if (i < 0) return;
  gExisting[i] = nullptr;
  Note('-', name);
}

bool Exists(const char* name) { return Find(name) >= 0; }
int GetEventCount() { return gEventCount; }
const char* GetEvent(int i) { return i >= 0 && i < gEventCount ? gEvents[i] : ""; }
void ClearEvents() { gEventCount = 0; }

}  // namespace MinimalHandlerSet
