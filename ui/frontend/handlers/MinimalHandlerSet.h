// Minimal form shared by the handler sets whose screens are not built yet:
// such a set answers no verb. Whether it exists is kept by name, and so is the
// order in which sets were made and removed ("+Name" and "-Name", the newest
// 64 events), which is all the front-end manager's modes can show of them.
#pragma once

namespace MinimalHandlerSet {

constexpr int kMaxEvents = 64;

// Makes the named set unless it exists (the name must outlive the run).
void Create(const char* name);
// Removes it; nothing when it does not exist.
void Destroy(const char* name);
bool Exists(const char* name);
int GetEventCount();
// "+" or "-" and the name, oldest first; empty past the count.
const char* GetEvent(int i);
void ClearEvents();

}  // namespace MinimalHandlerSet

// The Create and Destroy of one such set.
#define BRISKO_MINIMAL_HANDLER_SET(Name)                         \
  static void Create() { MinimalHandlerSet::Create(#Name); }     \
  static void Destroy() { MinimalHandlerSet::Destroy(#Name); }   \
  static bool Exists() { return MinimalHandlerSet::Exists(#Name); }
