/*
 * Passes frames from the drawing thread to worker threads through a bounded queue. add() and
 * add_rgb() wrap a picture in a Job for queue(), work() takes jobs out, and write_job() encodes
 * and writes them and records the outcome. The queue and all progress fields are guarded by
 * mutex_, which is not held during encoding or file writing. finish() lets the workers empty the
 * queue and joins them; the destructor calls it too.
 */
#include "platform/io/frame_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/backend.h"
#include "platform/io/png_writer.h"
#include "platform/io/whole_file.h"
#include "platform/messages.h"

FrameWriter::FrameWriter(std::string dir, Replace replace, int threads, const ThreadStarter& start)
    : dir_(std::move(dir)), replace_(replace) {
  // hardware_concurrency() may return 0 when the count is unknown, which still gives one thread; 8
  // cores give 7.
  if (threads <= 0) threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
  std::string why;
  for (int i = 0; i < threads; ++i) {
    try {
      threads_.push_back(start ? start([this] { work(); }) : std::thread([this] { work(); }));
    } catch (const std::system_error& e) {
      why = e.what();
      break;
    }
  }
  const int started = static_cast<int>(threads_.size());
  if (started < threads)
    print_note("frames: %d of %d writer threads could start (%s)%s", started, threads, why.c_str(),
               started == 0 ? "; the frames are written between drawing them" : "");
  // Four waiting frames per thread: 7 threads allow 28, and no threads still gives 4, so the wait
  // in queue() can pass.
  capacity_ = static_cast<size_t>(std::max(1, started)) * 4;
}

FrameWriter::~FrameWriter() { finish(); }

std::string FrameWriter::frame_path(const std::string& dir, int64_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(index));
  return dir + name;
}

bool FrameWriter::add(int64_t index, const uint8_t* screen, const Dac& dac) {
  return queue(Job{index, std::vector<uint8_t>(screen, screen + 64000),
                   std::vector<uint8_t>(dac.colours.begin(), dac.colours.end())});
}

bool FrameWriter::add_rgb(int64_t index, std::vector<uint8_t> rgb, int width, int height) {
  return queue(Job{index, std::move(rgb), {}, width, height});
}

bool FrameWriter::queue(Job job) {
  const int64_t index = job.index;
  std::unique_lock<std::mutex> lock(mutex_);
  // A failure ends the wait too, or the caller could stay blocked on a full queue.
  taken_.wait(lock, [this] { return queue_.size() < capacity_ || failed_index_ >= 0; });
  if (failed_index_ >= 0) return false;
  if (first_ < 0) first_ = index;
  // Skipped indexes get a 0 as well: after 10 and then 12 there are three slots, and the one for
  // 11 stays unset.
  done_.resize(static_cast<size_t>(index - first_ + 1), 0);
  if (threads_.empty()) {
    // write_job() locks mutex_ itself, so holding it here would deadlock.
    lock.unlock();
    write_job(job);
    lock.lock();
    return failed_index_ < 0;
  }
  queue_.push_back(std::move(job));
  queued_.notify_one();
  return true;
}

void FrameWriter::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      queued_.wait(lock, [this] { return !queue_.empty() || closing_; });
      // Reached with an empty queue only when closing, so jobs still queued at finish() are taken
      // first.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      taken_.notify_one();
      // After a failure the later frames are dropped; an earlier one still
      // queued is written, so the failure named is the earliest.
      if (failed_index_ >= 0 && job.index > failed_index_) continue;
    }
    write_job(job);
  }
}

void FrameWriter::write_job(const Job& job) {
  std::vector<uint8_t> png;
  if (job.width > 0) {
    png = encode_rgb_png(job.screen.data(), job.width, job.height);
  } else {
    Dac dac;
    std::memcpy(dac.colours.data(), job.dac.data(), job.dac.size());
    png = encode_indexed_png(job.screen.data(), dac);
  }
  std::string error;
  const bool ok = write_output_file(frame_path(dir_, job.index), png, replace_, &error);
  std::lock_guard<std::mutex> lock(mutex_);
  if (ok) {
    done_[static_cast<size_t>(job.index - first_)] = 1;
    ++written_;
  } else if (failed_index_ < 0 || job.index < failed_index_) {
    // Workers finish in any order, so a later failure of an earlier frame replaces the one
    // recorded.
    failed_index_ = job.index;
    error_ = error;
    taken_.notify_all();
  }
}

bool FrameWriter::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  queued_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  // With the list empty, a second finish() has nothing to join.
  threads_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_index_ < 0;
}

int64_t FrameWriter::written() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

int64_t FrameWriter::last_complete() const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  while (n < done_.size() && done_[n]) ++n;
  // With first_ 5 and done_ 1, 1, 0, 1 the count stops at 2 and the result is 6, although frame 8
  // is written.
  return n == 0 ? -1 : first_ + static_cast<int64_t>(n) - 1;
}

std::string FrameWriter::error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}
