// A PCM WAV file (16-bit signed, interleaved) written as the samples come: the
// header goes first with the sizes left open and is filled in by finish().
#pragma once

#include <cstdint>
#include <string>

class WavWriter {
 public:
  // Writes to an open file descriptor, which the caller keeps owning.
  WavWriter(int fd, int sample_rate, int channels);
  // False (with a reason) if the header cannot be written.
  bool begin(std::string* error);
  // `frames` sample frames of `channels` interleaved samples each.
  bool append(const int16_t* samples, int64_t frames, std::string* error);
  // Writes the final chunk sizes into the header.
  bool finish(std::string* error);
  int64_t frames_written() const { return frames_; }

  static constexpr int kHeaderBytes = 44;

 private:
  bool write_header(std::string* error);

  int fd_;
  int sample_rate_;
  int channels_;
  int64_t frames_ = 0;
};
