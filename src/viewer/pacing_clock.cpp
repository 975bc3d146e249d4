#include "viewer/pacing_clock.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

namespace {

// The correction moves the clock by at most this share of its rate: 0.4 %
// keeps 70 ticks on 144 Hz below half a tick per refresh (each tick shown 2
// or 3 times) and on 60 Hz the double steps 5 or more refreshes apart.
constexpr double kLargestSlew = 0.004;
// Further than half a tick from the sound (a device whose rate is still
// being learnt), the clock catches up faster: 1 % still shows every tick
// 2 or 3 times on 144 Hz and keeps the double steps on 60 Hz 5 refreshes
// apart.
constexpr double kCatchUpSlew = 0.01;
constexpr double kCatchUpTicks = 0.5;
// Below the largest slew the correction closes this share of the
// distance per second, so a small offset is taken out gently.
constexpr double kGain = 2.0;
// The rate trim: how far it may go, and the stretch of the sound's history
// it is learnt from (at least the shorter, at most the longer, in seconds).
constexpr double kLargestTrim = 0.05;
constexpr double kShortestHistory = 0.5;
constexpr double kLongestHistory = 3.0;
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
  forget_history();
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
  forget_history();
}

void PacingClock::note_audio(double now, double ticks) {
  const int64_t id = static_cast<int64_t>(std::floor((now - origin_time_) / kBucketSeconds));
  if (!audio_seen_) {
    audio_seen_ = true;
    first_audio_ = now;
    newest_bucket_ = id;
  }
  auto slot_of = [](int64_t bucket) { return static_cast<int>(((bucket % kBuckets) + kBuckets) % kBuckets); };
  if (id > newest_bucket_) {
    close_bucket(slot_of(newest_bucket_));
    newest_bucket_ = id;
  }
  newest_time_ = std::max(newest_time_, now);
  const int slot = slot_of(id);
  const double lead = ticks - wall(now);
  // A reading never leads the sound (it lags between bursts): one far ahead
  // of the clock means the sound is there, and the clock goes there at once.
  if (lead - offset_ > kJumpTicks) {
    for (bool& used : bucket_used_) used = false;
    forget_history();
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
    bucket_time_[slot] = now;
  } else if (lead > bucket_lead_[slot]) {
    bucket_lead_[slot] = lead;
    bucket_time_[slot] = now;
  }
  bool ready = false;
  const double target = window_target(&ready);
  target_ready_ = ready && now - first_audio_ >= kSettleSeconds;
  target_ = target;
}

double PacingClock::window_target(bool* ready) const {
  // Each bucket's lead carried on to the newest reading at the rate learnt,
  // so a device slower than the wall clock is not followed half a window
  // late.
  const double growth = trim_ * rate_;
  double best = 0;
  bool any = false;
  for (int i = 0; i < kBuckets; ++i) {
    if (!bucket_used_[i] || bucket_id_[i] <= newest_bucket_ - kBuckets) continue;
    const double lead = bucket_lead_[i] + growth * (newest_time_ - bucket_time_[i]);
    if (!any || lead > best) best = lead;
    any = true;
  }
  *ready = any;
  return best;
}

void PacingClock::close_bucket(int slot) {
  if (!bucket_used_[slot]) return;
  history_time_[history_head_] = bucket_time_[slot];
  history_lead_[history_head_] = bucket_lead_[slot];
  history_head_ = (history_head_ + 1) % kHistory;
  if (history_count_ < kHistory) ++history_count_;
  learn_rate();
}

void PacingClock::learn_rate() {
  // Least squares lead = a + b * time over the recent history (times from
  // the newest, so the sums stay small); b over the clock's rate is the trim.
  const int newest = (history_head_ + kHistory - 1) % kHistory;
  const double t0 = history_time_[newest];
  double sn = 0, st = 0, sl = 0, stt = 0, stl = 0, oldest = 0;
  for (int k = 0; k < history_count_; ++k) {
    const int i = (newest + kHistory - k) % kHistory;
    const double t = history_time_[i] - t0;
    if (t < -kLongestHistory) break;
    sn += 1;
    st += t;
    sl += history_lead_[i];
    stt += t * t;
    stl += t * history_lead_[i];
    oldest = t;
  }
  if (-oldest < kShortestHistory) return;
  const double det = sn * stt - st * st;
  if (det <= 0) return;
  const double slope = (sn * stl - st * sl) / det;
  trim_ = std::clamp(slope / rate_, -kLargestTrim, kLargestTrim);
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
  if (std::fabs(distance) > kJumpTicks) {
    offset_ = target_;
    return;
  }
  const double slew = std::fabs(distance) > kCatchUpTicks ? kCatchUpSlew : kLargestSlew;
  const double speed = std::min(slew * rate_, kGain * std::fabs(distance));
  const double step = std::min(std::fabs(distance), speed * dt);
  offset_ += distance > 0 ? step : -step;
}

double PacingClock::ticks_at(double t) {
  move_offset_to(t);
  return wall(t) + offset_;
}

int64_t PacingClock::tick_for(double t) { return static_cast<int64_t>(std::floor(ticks_at(t))); }
