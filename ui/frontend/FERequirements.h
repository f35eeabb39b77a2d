// What the front end's screens ask of the platform requirement flows, which
// lie beside the front end and build on it: loading the save file and reading
// its summary, the two-button dialog, the console keyboard and the core
// controllers' registration. The game's top installs the flows' functions at
// start-up; until it does a load fails at once, no save file is listed, no
// dialog or keyboard opens and the keyboard's text is empty.
#pragma once

#include <cstdint>

struct FERequirementHooks {
  void (*doLoad)(int file, char* block, void (*done)(bool ok)) = nullptr;
  // The file's header, its summary text first (at most 128 bytes, not always
  // terminated), or null; corrupt reports a damaged header.
  const uint8_t* (*fileHeader)(int file, bool* corrupt) = nullptr;
  int (*numFiles)() = nullptr;
  void (*openMsgDialog)(const char* name, const char16_t* message, const char16_t* first, const char16_t* second,
                        void (*result)(int button), int focus) = nullptr;
  void (*openKeyboard)(int maxLength, void (*done)(bool ok), const char16_t* title, const char16_t* initial) = nullptr;
  const char16_t* (*keyboardOutput)() = nullptr;
  void (*unregisterCoreController)(int channel) = nullptr;
  bool (*isCoreControllerConnected)(int channel) = nullptr;
};

namespace FERequirements {

constexpr int kSummarySize = 128;

void SetHooks(const FERequirementHooks& hooks);
const FERequirementHooks& Hooks();

void DoLoad(int file, char* block, void (*done)(bool ok));
// The summary of the save file copied into out (kSummarySize + 1 bytes,
// always terminated); false when the file has none.
bool GetSummary(int file, char* out);
int GetNumFiles();
void OpenMsgDialog(const char* name, const char16_t* message, const char16_t* first, const char16_t* second,
                   void (*result)(int button), int focus);
void OpenKeyboard(int maxLength, void (*done)(bool ok), const char16_t* title, const char16_t* initial);
// Never null.
const char16_t* GetKeyboardOutput();
void UnregisterCoreController(int channel);
bool IsCoreControllerConnected(int channel);

}  // namespace FERequirements
