// The frame writer: whatever the number of threads, the same files with the
// same bytes; a failure names the earliest frame that failed, stops the
// rest, leaves every frame before it whole, and says how far that is. And the frames command as a
// terminal's user sees it: a progress bar, then one line of summary.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dac.h"
#include "platform/io/frame_writer.h"
#include "platform/io/png_writer.h"
#include "support/fixtures.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;

// Frame n: a pattern and a palette of its own.
void make_frame(int n, std::vector<uint8_t>* screen, Dac* dac) {
  screen->resize(64000);
  for (int p = 0; p < 64000; ++p) (*screen)[p] = static_cast<uint8_t>((p / 320 + p % 320 + n * 7) % 200);
  for (int i = 0; i < 768; ++i) dac->colours[i] = static_cast<uint8_t>((i + n) % 64);
}

int write_frames(const std::string& dir, int threads, int first, int count, std::string* error = nullptr,
                 int64_t* last_complete = nullptr) {
  FrameWriter writer(dir, Replace::kAllowed, threads);
  std::vector<uint8_t> screen;
  Dac dac;
  for (int n = first; n < first + count; ++n) {
    make_frame(n, &screen, &dac);
    if (!writer.add(n, screen.data(), dac)) break;
  }
  writer.finish();
  if (error) *error = writer.error();
  if (last_complete) *last_complete = writer.last_complete();
  return static_cast<int>(writer.written());
}

TEST(FrameWriter, AnyNumberOfThreadsWritesTheSameBytes) {
  TempDir one, many;
  ASSERT_EQ(write_frames(one.path(), 1, 100, 150), 150);
  ASSERT_EQ(write_frames(many.path(), 8, 100, 150), 150);
  for (int n = 100; n < 250; ++n) {
    const std::string name = fs::path(FrameWriter::frame_path("", n)).filename().string();
    const std::vector<uint8_t> a = read_file(one.file(name)), b = read_file(many.file(name));
    ASSERT_FALSE(a.empty()) << name;
    ASSERT_EQ(a, b) << name;
  }
  int entries = 0;
  for (const auto& e : fs::directory_iterator(many.path())) entries += !e.path().empty();
  EXPECT_EQ(entries, 150) << "temporaries left";
}

// Frame 30's name is taken by a directory: that frame fails, later ones are
// dropped, and the frames are whole up to 29.
TEST(FrameWriter, AFailureNamesTheEarliestFrameAndStopsTheRest) {
  TempDir dir;
  fs::create_directory(dir.path() + FrameWriter::frame_path("", 30));
  std::string error;
  int64_t last = -2;
  const int written = write_frames(dir.path(), 6, 0, 2000, &error, &last);
  EXPECT_NE(error.find("000030.png is a directory"), std::string::npos) << error;
  EXPECT_EQ(last, 29);
  EXPECT_GE(written, 30);
  EXPECT_LT(written, 1000) << "the writer went on long after the failure";
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

// Frame n of the failure cases: flat in colour n, or noise (slow to encode)
// where the case makes it slow.
std::vector<uint8_t> failure_case_frame(int n, bool slow) {
  std::vector<uint8_t> screen(64000, static_cast<uint8_t>(n));
  uint32_t seed = 99u + static_cast<uint32_t>(n);
  if (slow)
    for (uint8_t& p : screen) p = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 24);
  return screen;
}

// Some frames fail (a directory under their names), and some are slow to
// encode (noise, where the others are flat). Whichever thread fails first,
// the failure named is the earliest frame's, and every frame before it is on
// disk with the bytes it was given, those still being encoded when the
// failure came included. Then the same with no writer thread at all (the
// frames written by add()).
TEST(FrameWriter, AFailureNamesItsEarliestFrameAndEveryFrameBeforeItIsWrittenWhole) {
  struct Case {
    const char* what;
    bool start_none;
    int fail_from, fail_to;  // the frames that fail
    int slow_from, slow_to;  // the frames slow to encode
  };
  const Case cases[] = {
      // Threads that took later frames fail first; 30, the slowest, last.
      {"a range failing, its first frame slowest", false, 30, 79, 30, 30},
      {"a range failing, no thread could start", true, 30, 79, 30, 30},
      // 30 fails at once while the frames before it are still encoded.
      {"one frame failing while the ones before it are slow", false, 30, 30, 14, 29},
      {"one frame failing, no thread could start", true, 30, 30, 14, 29},
  };
  const Dac dac{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (int n = c.fail_from; n <= c.fail_to; ++n) fs::create_directory(dir.path() + FrameWriter::frame_path("", n));
    FrameWriter::ThreadStarter refuse = [](std::function<void()>) -> std::thread {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    FrameWriter writer(dir.path(), Replace::kAllowed, 8, c.start_none ? refuse : FrameWriter::ThreadStarter{});
    auto slow = [&](int n) { return n >= c.slow_from && n <= c.slow_to; };
    for (int n = 0; n < 200; ++n)
      if (!writer.add(n, failure_case_frame(n, slow(n)).data(), dac)) break;
    EXPECT_FALSE(writer.finish());
    EXPECT_NE(writer.error().find("000030.png is a directory"), std::string::npos) << writer.error();
    EXPECT_EQ(writer.last_complete(), 29);
    for (int n = 0; n < 30; ++n) {
      const std::string path = dir.path() + FrameWriter::frame_path("", n);
      ASSERT_TRUE(fs::is_regular_file(path)) << "frame " << n << " is missing";
      EXPECT_EQ(read_file(path), encode_indexed_png(failure_case_frame(n, slow(n)).data(), dac)) << "frame " << n;
    }
    for (const auto& e : fs::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
  }
}

// On a terminal (a pseudo-terminal made by script(1)) the command draws its
// progress bar, then ends with the summary line.
TEST(FramesCommand, ShowsProgressOnATerminalAndEndsWithASummary) {
  if (std::system("command -v script > /dev/null") != 0) GTEST_SKIP() << "script(1) is not installed";
  // A root without /dev/pts mounted (a bare chroot) has no pseudo-terminals:
  // the master may open, but its terminal end has no name to open.
  const int pty = posix_openpt(O_RDWR | O_NOCTTY);
  const bool have_pty = pty >= 0 && grantpt(pty) == 0 && unlockpt(pty) == 0 && ptsname(pty) &&
                        access(ptsname(pty), F_OK) == 0;
  if (pty >= 0) close(pty);
  if (!have_pty) GTEST_SKIP() << "no pseudo-terminal here (is /dev/pts mounted?)";
  TempDir out;
  const std::string dir = out.file("new/frames");
  const std::string cmd = "script -qfec '" + std::string(MOONLARK_EXE) + " frames " + dir + " --to 1500' /dev/null";
  const CommandResult run = run_command(cmd);
  const std::string& said = run.out;
  ASSERT_EQ(run.code, 0) << said;
  EXPECT_NE(said.find("frames  "), std::string::npos) << "no progress bar: " << said;
  EXPECT_NE(said.find("/1501 frames"), std::string::npos) << said;
  EXPECT_NE(said.find("moonlark: frames: 1501 frames and frames.csv written to " + dir + " in "), std::string::npos)
      << said;
  EXPECT_TRUE(fs::exists(dir + "/001500.png"));
}

}  // namespace
