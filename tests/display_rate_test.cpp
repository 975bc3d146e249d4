// The mode fullscreen takes with --display-rate auto, over lists of modes as
// SDL gives them: a whole multiple of 70 Hz at the desktop's resolution, 70
// before 140, the desktop's pixel format first; else the desktop's own mode.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/live/display_rate.h"

namespace {

constexpr uint32_t kDesktopFormat = 0x16362004;  // SDL's ARGB8888
constexpr uint32_t kOtherFormat = 0x15151002;    // SDL's RGB565

ScreenMode mode(int w, int h, int hz, uint32_t format = kDesktopFormat) { return {w, h, hz, format}; }

TEST(DisplayRate, FullscreenTakesAModeThatFitsTheShowAtTheDesktopsResolution) {
  struct Case {
    const char* what;
    ScreenMode desktop;
    std::vector<ScreenMode> modes;
    std::optional<int> hz;  // the rate taken; nothing: the desktop's mode stays
    uint32_t format = kDesktopFormat;
  };
  const ScreenMode fhd60 = mode(1920, 1080, 60);
  const Case cases[] = {
      {"70 Hz listed", fhd60, {mode(1920, 1080, 60), mode(1920, 1080, 70), mode(1280, 720, 60)}, 70},
      {"70 before 140", fhd60, {mode(1920, 1080, 140), mode(1920, 1080, 70), mode(1920, 1080, 144)}, 70},
      {"only 140", fhd60, {mode(1920, 1080, 144), mode(1920, 1080, 140), mode(1920, 1080, 60)}, 140},
      {"70 only at another resolution", fhd60, {mode(1280, 1024, 70), mode(1920, 1080, 60)}, std::nullopt},
      {"nothing near 70 is taken", fhd60, {mode(1920, 1080, 72), mode(1920, 1080, 69), mode(1920, 1080, 75)},
       std::nullopt},
      {"the desktop at 70 already", mode(1920, 1080, 70), {mode(1920, 1080, 70), mode(1920, 1080, 140)},
       std::nullopt},
      {"the desktop at 140 already", mode(2560, 1440, 140), {mode(2560, 1440, 70)}, std::nullopt},
      {"the desktop's format first", fhd60,
       {mode(1920, 1080, 70, kOtherFormat), mode(1920, 1080, 70, kDesktopFormat)}, 70, kDesktopFormat},
      {"another format when only it has 70", fhd60, {mode(1920, 1080, 70, kOtherFormat)}, 70, kOtherFormat},
      {"no modes listed", fhd60, {}, std::nullopt},
      {"a refresh rate SDL does not know", mode(1920, 1080, 0), {mode(1920, 1080, 70)}, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<ScreenMode> fit = fitting_mode(c.modes, c.desktop);
    ASSERT_EQ(fit.has_value(), c.hz.has_value());
    if (!fit) continue;
    EXPECT_EQ(fit->refresh_hz, *c.hz);
    EXPECT_EQ(fit->w, c.desktop.w);
    EXPECT_EQ(fit->h, c.desktop.h);
    EXPECT_EQ(fit->format, c.format);
  }
}

}  // namespace
