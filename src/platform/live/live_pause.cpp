#include "platform/live/live_backend.h"

#include <cmath>

// Pausing and the clock, on the demo thread: each complete frame is
// published, and a paused show (or one held open on its last frame by a
// drag of the timeline) waits here, its frame on screen, until the viewer
// resumes, releases, seeks, steps or quits.

// --- the clock ----------------------------------------------------------------------

void LiveBackend::install_timer_callback(TimerRoutine routine, uint32_t) { clock_.start(routine); }

void LiveBackend::remove_timer_callback(TimerRoutine) { clock_.stop(); }

// --- frames ------------------------------------------------------------------------

void LiveBackend::frame_complete() {
  mailbox_.publish(vga_.data(), dac_.colours.data(), viewer_.position(),
                   FrameClock{clock_.held() ? -1 : clock_.ticks_fired(), clock_.run()});
  frames_drawn_.fetch_add(1);
  if (audio_.clock_running() && !clock_.held()) {
    // How far the picture's clock is from the sound it goes with.
    double offset = std::fabs(audio_.played_ticks(Clock::now()) - static_cast<double>(clock_.ticks_fired()));
    if (offset > max_clock_offset_ticks_.load()) max_clock_offset_ticks_.store(offset);
  }
  // Paused or held open: the clock and the sound stop, and the demo waits
  // here, the frame on screen.
  if (viewer_.holding() && !viewer_.seek_pending() && !input_.user_quit()) {
    hold_clock();
    viewer_.wait_while_holding([this] { return input_.user_quit(); });
  }
  if (clock_.held() && !viewer_.holding() && !viewer_.seek_pending()) {
    resume_after_pause();
    return;
  }
  if (!options_.unthrottled && !clock_.held()) clock_.hold_to_one_frame_per_period();
}

void LiveBackend::hold_clock() {
  clock_.hold();
  audio_.pause();
}

void LiveBackend::resume_clock(int64_t frame) {
  audio_.seek(frame);
  if (viewer_.paused()) return;  // held until the viewer resumes
  audio_.resume();
  clock_.resume();
}

void LiveBackend::resume_after_pause() {
  // Ticks that fired between the frame and the pause count: the music goes
  // on from where the clock stands.
  int64_t frame = viewer_.position() + (clock_ticks() - viewer_.ticks_at_position());
  resume_clock(frame < 0 ? 0 : frame);
}

void LiveBackend::describe_show(const ChapterMark* chapters, size_t count, int64_t frames) {
  std::lock_guard<std::mutex> lock(outline_mutex_);
  outline_ = ShowOutline{};
  for (size_t i = 0; i < count; ++i) {
    outline_.titles.emplace_back(chapters[i].title);
    outline_.starts.push_back(chapters[i].first_frame);
  }
  outline_.frames = frames;
  viewer_.set_show_frames(frames);
  outline_version_.fetch_add(1);
}
