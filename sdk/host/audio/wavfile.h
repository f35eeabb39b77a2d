// A WAV file of 16-bit PCM written as the sound comes: the header's sizes are
// brought up to date every second of sound and when the file is closed, so a run
// stopped at any moment (Ctrl+C included, through the exit handlers) leaves a
// valid file, and one killed outright loses at most the last second.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class HostWavFile {
 public:
  ~HostWavFile();
  // Creates the file with an empty data chunk; false (with the reason) when it
  // cannot be written.
  bool Open(const std::string& path, uint32_t rate, uint16_t channels, std::string* why);
  bool IsOpen() const { return file_ != nullptr; }
  // Appends frames of `channels` interleaved samples each.
  void Write(const int16_t* samples, uint32_t frames);
  // Writes the header's sizes and closes the file.
  void Close();
  uint32_t FramesWritten() const { return frames_; }

 private:
  void UpdateHeader();

  std::FILE* file_ = nullptr;
  uint32_t rate_ = 0;
  uint16_t channels_ = 0;
  uint32_t frames_ = 0;
  uint32_t sinceHeader_ = 0;  // frames since the sizes were last written
};
