// Frame blending where the show draws once per display refresh (the page):
// each refresh mixes the frames of two consecutive ticks, but at 60 Hz the
// clock steps over a tick every sixth refresh, and the frame of the tick
// stepped over was never drawn. Blending, such a refresh draws that tick's
// frame first, unseen, then the refresh's own, so every pair mixed is two
// neighbours and the scenes see every tick, as in the window. The pair holds
// the two frames' pixels (RGBA, 320x200), their ticks (the clock's periods)
// and their places in the show.
#pragma once

#include <array>
#include <cstdint>

class BlendPair {
 public:
  static constexpr int kPixels = 64000;

  // Forgets both frames and any refresh under way (a seek, a pause, a new
  // run of the clock): the next frame shows whole.
  void clear();

  // The tick the clock fires up to before the next frame is drawn, for a
  // refresh whose tick is `due` with `fired` periods fired so far: `due`,
  // or, when that steps over ticks past the newest frame, the tick before
  // it, whose frame is then drawn unseen; until the refresh's own frame is
  // drawn the answer stays.
  int64_t fire_to(int64_t due, int64_t fired);

  // Where the frame of `tick` is to be drawn (320x200 RGBA): over the
  // newest when it is of the same tick, else over the older.
  uint32_t* slot_for(int64_t tick);
  // That frame is drawn, at `position` in the show. True when it is the
  // unseen one before a refresh's own: it is not shown.
  bool taken(int64_t tick, int64_t position);

  // The two frames are of consecutive ticks.
  bool paired() const { return have_[0] && have_[1] && tick_[newest_] == tick_[older()] + 1; }
  const uint32_t* newest() const { return pixels_[newest_].data(); }
  const uint32_t* older_pixels() const { return pixels_[older()].data(); }
  int64_t newest_position() const { return position_[newest_]; }
  int64_t older_position() const { return position_[older()]; }

 private:
  int older() const { return 1 - newest_; }

  std::array<std::array<uint32_t, kPixels>, 2> pixels_{};
  int64_t tick_[2] = {0, 0};
  int64_t position_[2] = {-1, -1};
  bool have_[2] = {false, false};
  int newest_ = 0;
  int64_t refresh_tick_ = -1;  // the tick of the refresh under way, after an unseen frame
  bool unseen_drawn_ = false;
};
