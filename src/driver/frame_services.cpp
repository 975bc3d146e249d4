#include "driver/frame_services.h"

#include <cstring>

#include "driver/demo.h"
#include "driver/main_palette.h"
#include "driver/seek.h"
#include "driver/shared.h"
#include "platform/platform.h"

void check_escape() {
  // A frame replayed on the way to a seek's target is never shown.
  if (seek_frame_drawn()) return;
  platform_frame_complete();
  // The port holds the last code the keyboard sent: Escape counts while it is
  // held and nothing else has been pressed or released since.
  if (port_read(kKeyboardDataPort) == kEscapeMake) shutdown();
  seek_poll();
}

void wait_retrace() {
  if (seek_replaying()) return;  // replayed frames do not wait for the display
  while ((port_read(kInputStatusPort) & kRetraceBit) == 0) platform_idle_until_retrace();
}

void set_brightness(int32_t level) {
  const uint8_t(*source)[3];
  if (level >= 0) {
    int k = level >= 32 ? 31 : level;
    source = white_fades[k];
  } else {
    // -level overflows for INT32_MIN; compare before negating.
    int k = level <= -32 ? 31 : -level;
    source = black_fades[k];
  }
  wait_retrace();
  port_write(kDacWriteIndexPort, 0);
  for (int i = 0; i < kMainColours; ++i)
    for (int c = 0; c < 3; ++c) port_write(kDacDataPort, source[i][c]);
}

void clear_screen() { std::memset(screen, 0, kFrameBytes); }
