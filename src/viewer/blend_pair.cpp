#include "viewer/blend_pair.h"

void BlendPair::clear() {
  have_[0] = have_[1] = false;
  refresh_tick_ = -1;
  unseen_drawn_ = false;
}

int64_t BlendPair::fire_to(int64_t due, int64_t fired) {
  if (refresh_tick_ >= 0) return unseen_drawn_ ? refresh_tick_ : refresh_tick_ - 1;
  // Only a step over ticks from a frame on hand needs the one before: a
  // first frame, or one after a jump, shows whole anyway.
  if (due - fired >= 2 && have_[newest_] && tick_[newest_] == fired) {
    refresh_tick_ = due;
    unseen_drawn_ = false;
    return due - 1;
  }
  return due;
}

uint32_t* BlendPair::slot_for(int64_t tick) {
  return pixels_[have_[newest_] && tick_[newest_] == tick ? newest_ : older()].data();
}

bool BlendPair::taken(int64_t tick, int64_t position) {
  if (!(have_[newest_] && tick_[newest_] == tick)) newest_ = older();
  tick_[newest_] = tick;
  position_[newest_] = position;
  have_[newest_] = true;
  if (refresh_tick_ >= 0 && !unseen_drawn_ && tick == refresh_tick_ - 1) {
    unseen_drawn_ = true;
    return true;
  }
  // The refresh's own frame (or a frame the pair did not expect): the
  // refresh is done.
  refresh_tick_ = -1;
  unseen_drawn_ = false;
  return false;
}
