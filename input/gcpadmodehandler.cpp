/*
 * Serves a GameCube port through the common handler interface: Update copies the port's record and
 * sets the kind, while the remote driver's events are accepted and ignored because the sampling
 * happens elsewhere.
 */
#include "input/gcpadmodehandler.h"

#include "input/gcpad.h"

CGCPadModeHandler gGCPadModeHandler;

void CGCPadModeHandler::Init(long) {}
void CGCPadModeHandler::Shutdown(long) {}
void CGCPadModeHandler::Connect(_WiiPadStatus*, long, long) {}
void CGCPadModeHandler::Sample(_WiiPadStatus*, long) {}
void CGCPadModeHandler::Extension(_WiiPadStatus*, long, long) {}

bool CGCPadModeHandler::GetActive(_WiiPadStatus* status) { return status->gc.error == PAD_ERR_NONE; }

void CGCPadModeHandler::Update(_WiiPadStatus* status, long channel) {
  const PADStatus* port = GC_PAD_getdataptr(int(channel));
  if (port->error == PAD_ERR_NONE) {
    status->type = WIIPAD_KIND_GC;
    status->gc = *port;
  } else {
    status->type = WIIPAD_KIND_NONE;
  }
}
