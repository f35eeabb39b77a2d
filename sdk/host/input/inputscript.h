// Input scripts: the controllers' readings as text, one entry per sampling step
// and channel, read with --input and written with --record (the format is
// described in README.md, "Input scripts").
//
// Every field keeps its value until an entry changes it, so a recorded script
// holds only what changed, and replaying it rebuilds every frame exactly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sdk/host/input/hostinput.h"
#include "sdk/host/input/motion.h"

class HostInputScript : public HostInputSource {
 public:
  // Parses a whole script. On the first malformed line returns false with
  // *errorLine its line number (from 1) and *error what is wrong with it.
  bool Parse(const std::string& text, int* errorLine, std::string* error);
  // Reads and parses a file; a file that can't be read fails with line 0.
  bool Load(const char* path, int* errorLine, std::string* error);

  void Next(HostInputFrame& frame) override;
  // True once the step of the script's "STEP end" line has been played.
  bool Ended() const { return ended_; }

  // One assignment of an entry: which field and its numbers.
  struct Field {
    uint8_t id = 0;
    int32_t v[12] = {};
  };
  struct Entry {
    int64_t step = 0;
    bool gc = false;
    int channel = 0;
    std::vector<Field> fields;
  };

 private:
  void Apply(const Entry& entry, int64_t step);

  std::vector<Entry> entries_;
  size_t cursor_ = 0;
  int64_t endStep_ = -1;  // the "STEP end" line's step; -1 without one
  bool ended_ = false;
  HostRemoteState remote_[kHostRemotes];  // as set by the script, traces not applied
  HostGCState gc_[kHostGCPorts];
  HostTrace trace_[kHostRemotes] = {};
  int64_t traceStart_[kHostRemotes] = {};
};

// Writes frames as script entries: for each step, one line per channel whose
// readings changed since the previous step (the first step is compared with a
// default frame, in which nothing is connected).
class HostInputRecorder {
 public:
  ~HostInputRecorder();
  bool Open(const char* path);
  bool IsOpen() const { return file_ != nullptr; }
  void Write(const HostInputFrame& frame);
  // A frame of the game ended: its steps are written, and its last step is
  // where a replay may stop.
  void MarkFrameEnd();
  // Ends the script with the line that marks its last step ("STEP end": the
  // last step of the last whole frame), so a replay stops after the same frame,
  // and closes it.
  void Finish();
  void Close();

  // The lines one frame adds after `previous`, for tests and for Write.
  static std::string Format(const HostInputFrame& previous, const HostInputFrame& frame);

 private:
  std::FILE* file_ = nullptr;
  HostInputFrame previous_;
  int64_t lastFrameStep_ = -1;  // -1 until a frame ended
  std::string pending_;         // the lines of the frame in progress
};
