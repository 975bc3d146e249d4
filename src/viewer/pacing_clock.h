// The show's clock as the picture sees it: the wall clock, corrected slowly
// toward the sound's position. The sound's position arrives in bursts (the
// device takes a buffer at a time, the page's audio clock moves a render
// quantum at a time), so read as it stands it jumps back and forth by more
// than a tick; the picture would then repeat a tick and skip the next. This
// clock runs at the steady 70.0019 ticks a second and moves its offset from
// the wall clock toward the sound by at most a fraction of a per cent of
// that rate, so the tick shown at each refresh steps evenly while the clock
// stays within a tick of what is heard. Without sound it is the wall clock.
//
// Times are seconds on the backend's own monotonic clock; positions are
// ticks of the show, fractional. Plain code: the backends read the clocks
// and the sound and hand over the numbers.
#pragma once

#include <cstdint>

class PacingClock {
 public:
  PacingClock();

  // The clock stands at `ticks` at `now` and runs on from there: the start,
  // a seek, a resume. What was learnt of the sound is forgotten.
  void restart(double now, double ticks);
  // The sound's position, read at `now`.
  void note_audio(double now, double ticks);
  // The sound no longer plays: the clock runs on by the wall clock from
  // where it stands.
  void drop_audio(double now);
  bool follows_audio() const { return audio_seen_; }

  // The clock's reading for time `t`. Calls with later times move the
  // correction on; an earlier time is read without changing anything.
  double ticks_at(double t);
  // The tick to show at a refresh presented at `t`.
  int64_t tick_for(double t);
  // How far the correction has yet to go (ticks; positive: the sound is
  // ahead), for the figures.
  double pending_correction() const { return target_ready_ ? target_ - offset_ : 0; }

 private:
  double wall(double t) const { return origin_ticks_ + (t - origin_time_) * rate_; }
  void move_offset_to(double t);
  double window_target(bool* ready) const;
  // The buckets that have closed feed the history the device's rate is
  // learnt from; forgetting it starts the learning again (the trim learnt
  // so far stays).
  void close_bucket(int slot);
  void forget_history() { history_count_ = 0; }
  void learn_rate();

  // The sound's lead over the wall clock, the largest in each bucket of
  // time: readings lag the true position between two bursts, never lead it
  // (by more than the jitter), so the largest of a recent stretch is the
  // truest.
  static constexpr int kBuckets = 8;
  static constexpr double kBucketSeconds = 0.0625;

  double rate_;
  double origin_time_ = 0;
  double origin_ticks_ = 0;
  double offset_ = 0;       // added to the wall clock
  double trim_ = 0;         // the sound's rate over the wall clock's, less 1 (kept over a restart)
  double updated_at_ = 0;   // the latest time the offset was moved to
  bool audio_seen_ = false;
  double first_audio_ = 0;  // when the sound was first read since the restart
  double target_ = 0;
  bool target_ready_ = false;
  double bucket_lead_[kBuckets] = {};
  double bucket_time_[kBuckets] = {};  // when each bucket's largest lead was read
  int64_t bucket_id_[kBuckets] = {};
  bool bucket_used_[kBuckets] = {};
  int64_t newest_bucket_ = 0;
  double newest_time_ = 0;  // the latest reading of the sound

  // The largest lead of each closed bucket and its time, the latest
  // kHistory: how fast the lead grows is how much faster than the wall
  // clock the device runs.
  static constexpr int kHistory = 48;
  double history_time_[kHistory] = {};
  double history_lead_[kHistory] = {};
  int history_head_ = 0;
  int history_count_ = 0;
};
