#include "frame/frame_services.h"

#include <cstring>

#include "frame/frame_hooks.h"
#include "frame/main_palette.h"
#include "frame/shared.h"
#include "platform/platform.h"

namespace {
FrameHooks hooks;
}  // namespace

void set_frame_hooks(const FrameHooks& registered) { hooks = registered; }

void check_escape() {
  if (hooks.skip_frame && hooks.skip_frame()) return;
  platform_frame_complete();
  // The port holds the last code the keyboard sent: Escape counts while it is
  // held and nothing else has been pressed or released since.
  if (port_read(kKeyboardDataPort) == kEscapeMake) {
    if (hooks.leave_show) hooks.leave_show();
    exit_program(0);  // leave_show does not return; nor does check_escape on Escape
  }
  if (hooks.after_shown_frame) hooks.after_shown_frame();
}

void wait_retrace() {
  if (hooks.skip_retrace_wait && hooks.skip_retrace_wait()) return;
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
