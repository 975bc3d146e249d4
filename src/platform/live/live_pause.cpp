#include "platform/live/live_backend.h"

#include <cmath>

// Pausing and the clock, on the demo thread: each complete frame is
// published, and a paused show (or one held open on its last frame by a
// drag of the timeline) waits here, its frame on screen, until the viewer
// resumes, releases, seeks, steps or quits.

// --- the clock ----------------------------------------------------------------------

void LiveBackend::install_timer_callback(TimerRoutine routine, uint32_t) {
  // Paused before the show's first frame (--paused): the clock is installed
  // held, so no tick fires while the demo makes its way to that frame and
  // the show holds on the frame it starts at, not on one a tick or two on
  // when the demo thread was slow to get there.
  if (viewer_.paused()) clock_.start_held(routine);
  else clock_.start(routine);
}

void LiveBackend::remove_timer_callback(TimerRoutine) { clock_.stop(); }

// --- frames ------------------------------------------------------------------------

void LiveBackend::publish_frame() {
  ViewImage* view = nullptr;
  std::string name;
  int width = 0, height = 0;
  {
    std::lock_guard<std::mutex> lock(view_mutex_);
    name = view_wanted_;
    width = view_width_;
    height = view_height_;
  }
  // The scene's buffers still hold this frame: its view is drawn from them
  // here, before the scene goes on to the next.
  if (!name.empty() && draw_view && width > 0 && height > 0 &&
      draw_view({step_name_, name, vga_.data(), dac_, viewer_.ticks_at_position(), width, height},
                &view_drawn_.rgb)) {
    view_drawn_.name = name;
    view_drawn_.width = width;
    view_drawn_.height = height;
    view = &view_drawn_;
  }
  mailbox_.publish(vga_.data(), dac_.colours.data(), viewer_.position(),
                   FrameClock{clock_.held() ? -1 : clock_.ticks_fired(), clock_.run()}, view);
}

void LiveBackend::frame_complete() {
  viewer_.take_repaint();  // this frame is drawn anew anyway
  publish_frame();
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
    // A view chosen, changed or resized while paused is drawn from the
    // frame held, whose scene state still stands.
    for (;;) {
      viewer_.wait_while_holding([this] { return input_.user_quit(); });
      if (!viewer_.take_repaint()) break;
      publish_frame();
    }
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
  // The chapters the app described views for are the driver's, in order.
  if (catalogue_views_.size() == count) {
    outline_.views = catalogue_views_;
    outline_.view_titles = catalogue_titles_;
  }
  outline_.frames = frames;
  viewer_.set_show_frames(frames);
  outline_version_.fetch_add(1);
}
