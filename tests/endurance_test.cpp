// Show after show on the offline backend (the --loop of the live window, but
// deterministic and fast): memory stays flat and every show releases what it
// took.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/show_runner.h"
#include "frame/shared.h"
#include "platform/offline/offline_backend.h"
#include "support/fixtures.h"

namespace {

// A "VmHWM:" or "VmRSS:" figure of this process, in kB.
long status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

TEST(Endurance, FiftyWholeShowsKeepMemoryFlat) {
  constexpr int kShows = 50;
  long hwm_2 = 0, rss_2 = 0;
  int64_t frames_per_show = -1;
  for (int show = 1; show <= kShows; ++show) {
    OfflineBackend backend;
    backend.set_data_dirs({std::string(MOONLARK_SOURCE_DIR) + "/data"});
    // The music is rendered too, one tick of it after every frame.
    int64_t samples = 0;
    backend.on_audio = [&](const int16_t*, int frames) { samples += frames; };
    ASSERT_EQ(run_show(backend), 0) << "show " << show;
    ASSERT_EQ(backend.live_blocks(), 0u) << "show " << show;
    ASSERT_EQ(backend.live_windows(), 0u) << "show " << show;
    ASSERT_FALSE(backend.timer_installed());
    if (frames_per_show < 0) frames_per_show = backend.frames_completed();
    ASSERT_EQ(backend.frames_completed(), frames_per_show) << "show " << show;
    ASSERT_EQ(samples, frames_per_show * OfflineBackend::kSamplesPerTick) << "show " << show;
    if (show == 2) {
      hwm_2 = status_kb("VmHWM:");
      rss_2 = status_kb("VmRSS:");
    }
  }
  long hwm_50 = status_kb("VmHWM:"), rss_50 = status_kb("VmRSS:");
  ASSERT_GT(hwm_2, 0);
  std::printf("peak RSS after show 2: %ld kB, after show %d: %ld kB; RSS %ld kB -> %ld kB\n", hwm_2, kShows,
              hwm_50, rss_2, rss_50);
  EXPECT_LE(hwm_50, hwm_2 + hwm_2 / 100) << "peak RSS grew by more than 1% over " << kShows - 2 << " shows";
  EXPECT_LE(rss_50, rss_2 + rss_2 / 100) << "RSS grew by more than 1% over " << kShows - 2 << " shows";
}

}  // namespace
