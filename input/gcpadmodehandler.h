// The GameCube controller in the port of the same number. It needs nothing of the
// remote driver; its frame update copies the port's record.
#pragma once

#include "input/padmodehandler.h"

class CGCPadModeHandler : public IPadModeHandler {
 public:
  void Init(long channel) override;
  void Shutdown(long channel) override;
  bool GetActive(_WiiPadStatus* status) override;
  void Connect(_WiiPadStatus* status, long channel, long result) override;
  void Sample(_WiiPadStatus* status, long channel) override;
  void Extension(_WiiPadStatus* status, long channel, long type) override;
  void Update(_WiiPadStatus* status, long channel) override;
};

extern CGCPadModeHandler gGCPadModeHandler;
