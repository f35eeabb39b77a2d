// Mode handlers: one object per kind of device, shared by the four channels, so
// the channel is an argument of every operation. A handler configures the remote
// driver for its device and turns the driver's readings into the channel's
// status record.
#pragma once

#include "input/pad.h"

class IPadModeHandler {
 public:
  virtual ~IPadModeHandler() = default;
  // Configures the driver for this device.
  virtual void Init(long channel) = 0;
  virtual void Shutdown(long channel) = 0;
  // Whether the record holds a usable reading.
  virtual bool GetActive(_WiiPadStatus* status) = 0;
  // A remote connected (result 0) or went away (-1).
  virtual void Connect(_WiiPadStatus* status, long channel, long result) = 0;
  // The driver has a new sample.
  virtual void Sample(_WiiPadStatus* status, long channel) = 0;
  // An attachment was plugged in or pulled out; type is the new device type.
  virtual void Extension(_WiiPadStatus* status, long channel, long type) = 0;
  // Once per frame.
  virtual void Update(_WiiPadStatus* status, long channel) = 0;

  // Each asks the driver first, so re-applying an unchanged setting costs one query.
  // True when nothing had to change or the driver accepted.
  bool SetDataFormat(long channel, long format);
  bool SetDPDControl(long channel, long mode);
};

// What the four remote handlers share: they differ only in the driver settings
// they make, the device types they accept and the kind they write.
class CWiiPadModeHandler : public IPadModeHandler {
 public:
  struct Config {
    long format;        // data format set by Init and Update
    long dpdMode;       // pointer-sensor mode set by Init and Update
    long accepts[2];    // device types Sample takes (a second -1 when only one)
    int32_t kind;       // the kind Sample writes
    long reinit[3];     // device types for which Extension re-runs Init (-1 unused)
  };
  explicit constexpr CWiiPadModeHandler(const Config& config) : config_(config) {}

  void Init(long channel) override;
  void Shutdown(long channel) override;
  bool GetActive(_WiiPadStatus* status) override;
  void Connect(_WiiPadStatus* status, long channel, long result) override;
  void Sample(_WiiPadStatus* status, long channel) override;
  void Extension(_WiiPadStatus* status, long channel, long type) override;
  void Update(_WiiPadStatus* status, long channel) override;

 private:
  bool Accepts(long type) const;
  Config config_;
};
