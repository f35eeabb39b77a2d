/*
 * Carries out what the remote handlers share, steered by config_ alone. Init and Update push the
 * data format and pointer mode to the driver, Sample turns a reading into a record of the
 * configured kind, and Extension repeats Init for the listed device types. No state is kept per
 * channel.
 */
#include "input/padmodehandler.h"

#include <cstring>

bool IPadModeHandler::SetDataFormat(long channel, long format) {
  if (WPADGetDataFormat(int32_t(channel)) == uint32_t(format)) return true;
  return WPADSetDataFormat(int32_t(channel), uint32_t(format)) == WPAD_ERR_NONE;
}

bool IPadModeHandler::SetDPDControl(long channel, long mode) {
  if (WPADGetDpdFormat(int32_t(channel)) == uint8_t(mode)) return true;
  return WPADControlDpd(int32_t(channel), uint32_t(mode), nullptr) == WPAD_ERR_NONE;
}

bool CWiiPadModeHandler::Accepts(long type) const {
  return type == config_.accepts[0] || type == config_.accepts[1];
}

void CWiiPadModeHandler::Init(long channel) {
  SetDataFormat(channel, config_.format);
  SetDPDControl(channel, config_.dpdMode);
}

void CWiiPadModeHandler::Shutdown(long) {}

bool CWiiPadModeHandler::GetActive(_WiiPadStatus* status) {
  // Looks at the error field alone, not at the kind; a busy driver still counts as active.
  return status->wpad.error == WPAD_ERR_NONE || status->wpad.error == WPAD_ERR_BUSY;
}

void CWiiPadModeHandler::Connect(_WiiPadStatus*, long channel, long result) {
  if (result != WPAD_ERR_NONE) return;
  // The same for every device; Update applies the handler's own settings next frame.
  SetDPDControl(channel, WPAD_DPD_EXPANDED);
  SetDataFormat(channel, WPAD_FMT_CORE_ACC_DPD);
}

void CWiiPadModeHandler::Sample(_WiiPadStatus* status, long channel) {
  WPADCLStatus reading{};  // the largest layout, whatever the format is
  WPADRead(int32_t(channel), &reading);
  if (reading.error != WPAD_ERR_NONE) return;  // keep the last good reading
  if (!Accepts(reading.devType)) {
    // Only the kind changes; the old reading stays behind it, so readers must check type first.
    status->type = WIIPAD_KIND_NONE;
    return;
  }
  status->type = config_.kind;
  // Copies just the layout that belongs to the kind, as the buffer is larger than the smaller
  // ones.
  switch (config_.kind) {
    case WIIPAD_KIND_FREESTYLE: std::memcpy(&status->fs, &reading, sizeof status->fs); break;
    case WIIPAD_KIND_CLASSIC: std::memcpy(&status->cl, &reading, sizeof status->cl); break;
    default: std::memcpy(&status->wpad, &reading, sizeof status->wpad); break;
  }
}

void CWiiPadModeHandler::Extension(_WiiPadStatus*, long channel, long type) {
  for (long t : config_.reinit) {
    // The test for negative values skips unused slots.
    if (t >= 0 && t == type) {
      Init(channel);
      return;
    }
  }
}

void CWiiPadModeHandler::Update(_WiiPadStatus*, long channel) {
  uint32_t type = 0;
  // Without an answering device no setting is sent.
  if (WPADProbe(int32_t(channel), &type) != WPAD_ERR_NONE) return;
  SetDataFormat(channel, config_.format);
  SetDPDControl(channel, config_.dpdMode);
}
