// Minimal form of the platform requirement flows. The start-up calls make the
// core handlers and the home-button driver, the boot check ends at once, and no
// disconnect dialog shows: a lost remote is only reported. A save is taken over
// (body copied, summary and callback kept) and stays pending until
// CompletePendingSave reports a result, as the flash write's end does. The
// finished start-up opens the root movie "main"; the console language is read
// from the settings.
#pragma once

class TRC {
 public:
  // Makes the core handlers and installs the requirement checks that input,
  // the world and the sound ask of these flows.
  static void InitCoreHandlers();
  static void InitHomeMenu();
  static void StartInitTRC() { sStarted = true; }
  // Opens the root movie "main" in "_level0" with focus selection.
  static void FinishInitTRC();
  // The console language's index: 0 English and Japanese (and any other), 1
  // French, 2 German, 3 Spanish, 4 Italian, 5 Dutch.
  static int TRC_WarningScreens_GetLanguage();
  static void UpdateTRC(int ms);
  static bool HomeMenuActive() { return false; }
  // True while a channel in a player's use has lost its remote; with no dialog
  // over the game, its frame takes the disconnect path until the remote is back.
  static bool ControllerDisconnected();
  static void DisableHomeMenu();
  static void EnableHomeMenu();
  // With two or more save files listed the boot flow moves on at once;
  // otherwise the check starts and, with nothing in flash to check, ends at
  // the update of the next frame.
  static void StartBootCheck();
  // Tells the boot flow through sOnBootcheckDone, which the game state sets
  // (to move the boot flow to its last sub-state).
  static void BootcheckDone(int result);
  static void RegisterCoreController(int channel, bool notify);
  // Whether a remote is connected on the channel, and whether the channel is in
  // a player's use (its disconnect notification is on).
  static bool IsCoreControllerConnected(int channel);
  static bool IsCoreControllerRegistered(int channel);

  static int sNumSaveFiles;  // save files listed in flash
  static bool sBootCheckRunning;
  static int sBootCheckUpdates;
  static bool sStarted;
  static bool sFinished;
  static long long sUpdatedMs;
  static void (*sOnBootcheckDone)(int result);

  static constexpr int kSaveBodySize = 9960;
  static constexpr int kSummarySize = 256;

  using SaveDone = void (*)(bool ok);

  struct SaveRequest {
    bool pending = false;
    int slot = -1;
    bool confirmOverwrite = false;
    SaveDone onDone = nullptr;
    char summary[kSummarySize] = {};
    char body[kSaveBodySize] = {};
  };

  static void DoSave(int slot, const char* summary, char* body, SaveDone onDone, bool confirmOverwrite);
  // Ends the pending save with a result: the callback hears it. False when no
  // save was pending.
  static bool CompletePendingSave(bool ok);
  // Tells the player that a saved profile was damaged and has been started
  // afresh: a line on the print channel, and a count.
  static void ShowDamagedProfileMessage(int slot);

  static SaveRequest sSave;
  static int sDamagedProfileMessages;
};

