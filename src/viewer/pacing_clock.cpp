#include "viewer/pacing_clock.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

namespace {

// The correction moves the clock by at most this share of its rate: 0.4 %
// keeps 70 ticks on 144 Hz below half a tick per refresh (each tick shown 2
// or 3 times) and on 60 Hz the double steps 5 or more refreshes apart.
constexpr double kLargestSlew = 0.004;
// Below the largest slew the correction closes this share of the
// distance per second, so a small offset is taken out gently.
constexpr double kGain = 2.0;
// The rate trim: how fast it learns (per tick of distance, per second) and
// how far it may go.
constexpr double kTrimGain = 0.01;
constexpr double kLargestTrim = 0.05;
// The sound must have been read this long before the clock corrects toward
// it: enough bursts to find where it truly is.
constexpr double kSettleSeconds = 0.25;
// Further than this from the sound (ticks), the clock jumps to it at once
// rather than drifting for seconds: the sound was moved under it.
constexpr double kJumpTicks = 2.0;

}  // namespace

PacingClock::PacingClock() : rate_(kTicksPerSecond) {}

void PacingClock::restart(double now, double ticks) {
  origin_time_ = now;
  origin_ticks_ = ticks;
  offset_ = 0;
  updated_at_ = now;
  audio_seen_ = false;
  target_ready_ = false;
  for (bool& used : bucket_used_) used = false;
}

void PacingClock::drop_audio(double now) {
  move_offset_to(now);
  // The offset reached so far stays: the clock does not jump.
  origin_ticks_ = wall(now) + offset_;
  origin_time_ = now;
  offset_ = 0;
  audio_seen_ = false;
  target_ready_ = false;
  for (bool& used : bucket_used_) used = false;
}

void PacingClock::note_audio(double now, double ticks) {
  const int64_t id = static_cast<int64_t>(std::floor((now - origin_time_) / kBucketSeconds));
  if (!audio_seen_) {
    audio_seen_ = true;
    first_audio_ = now;
    newest_bucket_ = id;
  }
  newest_bucket_ = std::max(newest_bucket_, id);
  const int slot = static_cast<int>(((id % kBuckets) + kBuckets) % kBuckets);
  const double lead = ticks - wall(now);
  // A reading never leads the sound (it lags between bursts): one far ahead
  // of the clock means the sound is there, and the clock goes there at once.
  if (lead - offset_ > kJumpTicks) {
    for (bool& used : bucket_used_) used = false;
    move_offset_to(now);
    offset_ = lead;
  } else if (!target_ready_ && lead > offset_) {
    // Just after a start, a seek or a resume the sound may already have run
    // a little (the device started before the clock): the clock takes the
    // sound's lead at once rather than drifting after it for seconds.
    move_offset_to(now);
    offset_ = lead;
  }
  if (!bucket_used_[slot] || bucket_id_[slot] != id) {
    bucket_used_[slot] = true;
    bucket_id_[slot] = id;
    bucket_lead_[slot] = lead;
  } else if (lead > bucket_lead_[slot]) {
    bucket_lead_[slot] = lead;
  }
  bool ready = false;
  const double target = window_target(&ready);
  target_ready_ = ready && now - first_audio_ >= kSettleSeconds;
  target_ = target;
}

double PacingClock::window_target(bool* ready) const {
  double best = 0;
  bool any = false;
  for (int i = 0; i < kBuckets; ++i) {
    if (!bucket_used_[i] || bucket_id_[i] <= newest_bucket_ - kBuckets) continue;
    if (!any || bucket_lead_[i] > best) best = bucket_lead_[i];
    any = true;
  }
  *ready = any;
  return best;
}

void PacingClock::move_offset_to(double t) {
  if (t <= updated_at_) return;
  const double dt = t - updated_at_;
  updated_at_ = t;
  if (!target_ready_) return;
  // A device whose clock runs at another rate than the wall clock (a cheap
  // one is off by a per cent or more) is followed by a trim of the rate,
  // learnt from the distance that remains; the slew then only takes out
  // what is left.
  offset_ += trim_ * rate_ * dt;
  const double distance = target_ - offset_;
  trim_ = std::clamp(trim_ + kTrimGain * distance * dt, -kLargestTrim, kLargestTrim);
  if (std::fabs(distance) > kJumpTicks) {
    offset_ = target_;
    return;
  }
  const double speed = std::min(kLargestSlew * rate_, kGain * std::fabs(distance));
  const double step = std::min(std::fabs(distance), speed * dt);
  offset_ += distance > 0 ? step : -step;
}

double PacingClock::ticks_at(double t) {
  move_offset_to(t);
  return wall(t) + offset_;
}

int64_t PacingClock::tick_for(double t) { return static_cast<int64_t>(std::floor(ticks_at(t))); }
