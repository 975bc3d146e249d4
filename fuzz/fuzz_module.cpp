// Fuzz target: the music module, through the player the show loads it with
// (XmPlayer::load), then started, rendered, skipped ahead, faded and stopped
// as the show does. Whatever the bytes, loading either fails with a reason or
// gives a module that plays without a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/xm_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static XmPlayer player;  // one context for the whole run, as a show keeps it
  std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  if (!player.load(bytes, &error)) {
    if (error.empty() || player.loaded()) {
      std::fprintf(stderr, "a refused module left %s\n", error.empty() ? "no reason" : "a module loaded");
      std::abort();
    }
    return 0;
  }
  // The bytes need not outlive the load.
  std::fill(bytes.begin(), bytes.end(), 0xA5);
  if (!player.start()) return 0;
  std::vector<int16_t> out(2 * 630);
  for (int tick = 0; tick < 8; ++tick) player.render(out.data(), 630);
  player.skip(44100 / 4);
  for (int v : {128, 64, 0, 200}) {
    player.set_volume(static_cast<uint8_t>(v));
    player.render(out.data(), 630);
  }
  (void)player.duration_ms();
  player.stop();
  player.render(out.data(), 630);
  for (int16_t s : out)
    if (s != 0) {
      std::fprintf(stderr, "sound after stop\n");
      std::abort();
    }
  player.release();
  return 0;
}
