/*
 * Lays 16-bit samples into a WAV file through a descriptor it does not close. begin() comes first,
 * as it resets the frame count and writes a header for zero frames. Each append() then writes at
 * the offset that count gives, and finish() rewrites the header with the total.
 */
#include "app/record/wav_writer.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace {

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Low half first: 0x00012345 becomes the bytes 45 23 01 00.
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

bool write_all(int fd, const void* data, size_t bytes, int64_t at, std::string* error) {
  if (write_fully(fd, data, bytes, at)) return true;
  *error = std::string("cannot write the sound: ") + std::strerror(errno);
  return false;
}

}  // namespace

WavWriter::WavWriter(int fd, int sample_rate, int channels)
    : fd_(fd), sample_rate_(sample_rate), channels_(channels) {}

bool WavWriter::begin(std::string* error) {
  frames_ = 0;
  return write_header(error);
}

bool WavWriter::write_header(std::string* error) {
  const uint32_t block_align = static_cast<uint32_t>(channels_) * 2;
  // A RIFF file cannot hold more than 4 GiB; the show is far below that.
  const uint32_t data_bytes = static_cast<uint32_t>(frames_ * block_align);
  uint8_t h[kHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44: 100 stereo frames give
  // 400 data bytes and 436 here.
  put32(h + 4, 36 + data_bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);  // fmt chunk size
  put16(h + 20, 1);   // PCM
  put16(h + 22, static_cast<uint32_t>(channels_));
  put32(h + 24, static_cast<uint32_t>(sample_rate_));
  put32(h + 28, static_cast<uint32_t>(sample_rate_) * block_align);
  put16(h + 32, block_align);
  put16(h + 34, 16);  // bits per sample
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, data_bytes);
  return write_all(fd_, h, sizeof h, 0, error);
}

bool WavWriter::append(const int16_t* samples, int64_t frames, std::string* error) {
  const size_t count = static_cast<size_t>(frames * channels_);
  // WAV samples are little-endian whatever the machine.
  std::vector<uint8_t> bytes(count * 2);
  for (size_t i = 0; i < count; ++i) put16(&bytes[2 * i], static_cast<uint16_t>(samples[i]));
  // Taken from the count, so the header write at 0 does not shift the samples; after 100 stereo
  // frames it is 444.
  const int64_t at = kHeaderBytes + static_cast<int64_t>(frames_) * channels_ * 2;
  if (!write_all(fd_, bytes.data(), bytes.size(), at, error)) return false;
  // Counted only once written, so a failed append leaves the header's sizes without these frames.
  frames_ += frames;
  return true;
}

bool WavWriter::finish(std::string* error) { return write_header(error); }
