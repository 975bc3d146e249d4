// Writes the frames of an offline run as DIR/NNNNNN.png, encoding them on
// worker threads while the show draws the next ones. Each frame is copied
// when it is handed over, so the show never waits for a file; the queue is
// bounded, so memory stays small when the disk is slow. Every file is an
// OutputFile: whole under its name or absent, and the bytes are the same
// whichever thread encoded them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/io/output_file.h"

struct Dac;

class FrameWriter {
 public:
  // Starts a thread that runs the given routine (std::thread by default; a
  // test gives one that fails). May throw std::system_error, as std::thread does.
  using ThreadStarter = std::function<std::thread(std::function<void()>)>;

  // `threads` 0: one per core but the one the show runs on. Threads that
  // cannot start (a process limit, no memory for a stack) are done without,
  // with a note; with none at all the frames are written by add() itself.
  // The files are the same either way.
  FrameWriter(std::string dir, Replace replace, int threads = 0, const ThreadStarter& start = {});
  ~FrameWriter();
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // Queues frame `index` (frames come in increasing order); waits while the
  // queue is full. False once a frame could not be written.
  bool add(int64_t index, const uint8_t* screen, const Dac& dac);
  // The same for an RGB picture (width x height x 3 bytes), written as a
  // 24-bit PNG; the bytes are taken over.
  bool add_rgb(int64_t index, std::vector<uint8_t> rgb, int width, int height);
  // Waits until every queued frame is written (or dropped after a failure)
  // and the threads have ended. True if every frame was written.
  bool finish();
  // Frames written so far.
  int64_t written() const;
  // The last frame such that it and every frame queued before it are
  // written; -1 if none is.
  int64_t last_complete() const;
  // The failure of the earliest frame that could not be written.
  std::string error() const;
  static std::string frame_path(const std::string& dir, int64_t index);

 private:
  struct Job {
    int64_t index;
    std::vector<uint8_t> screen;  // 64000 bytes, or the RGB picture
    std::vector<uint8_t> dac;     // 768 bytes
    int width = 0, height = 0;    // an RGB picture's size; 0: an indexed frame
  };
  bool queue(Job job);
  void work();
  // Encodes and writes one frame and records how it went (mutex_ not held).
  void write_job(const Job& job);

  const std::string dir_;
  const Replace replace_;
  mutable std::mutex mutex_;
  std::condition_variable queued_, taken_;
  std::deque<Job> queue_;
  size_t capacity_;
  bool closing_ = false;
  int64_t first_ = -1;
  std::vector<char> done_;  // by index - first_
  int64_t written_ = 0;
  int64_t failed_index_ = -1;
  std::string error_;
  std::vector<std::thread> threads_;
};
