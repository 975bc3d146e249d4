// The frame services: palette brightness, the Escape check, the retrace wait.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "frame/frame_hooks.h"
#include "frame/frame_services.h"
#include "frame/main_palette.h"
#include "support/fixtures.h"
#include "support/harness.h"

namespace {

// Each test calls a frame service and then reads back what it left behind: the DAC's colours, the
// frame buffer, or the counters of a backend made for the test. The brightness and clearing tests
// run inside a SceneHarness over this shared picture. The Escape and retrace tests install a
// PortBackend with set_backend and take it out with set_backend(nullptr) before it goes out of
// scope. The palette and fade tables are checked on their own, because the brightness test uses
// them as its expected values.
std::vector<uint8_t> picture = test_picture();

// The DAC's colours 0..163 as the palette they show.
bool dac_shows(const Dac& dac, const uint8_t (&palette)[kMainColours][3]) {
  // The DAC's array is flat, three components to a colour, so colour i starts at i * 3. Later
  // colours are not looked at here; the caller checks those itself.
  for (int i = 0; i < kMainColours; ++i)
    for (int c = 0; c < 3; ++c)
      if (dac.colours[i * 3 + c] != palette[i][c]) return false;
  return true;
}

TEST(MainPalette, KeepsItsTellingRowsAndRunsDarkToLight) {
  struct Row { int index, r, g, b; };
  for (Row row : {Row{0, 6, 5, 7}, Row{40, 35, 12, 8}, Row{80, 48, 21, 12},
                  Row{120, 55, 35, 21}, Row{163, 63, 63, 44}}) {
    EXPECT_EQ(main_palette[row.index][0], row.r) << row.index;
    EXPECT_EQ(main_palette[row.index][1], row.g) << row.index;
    EXPECT_EQ(main_palette[row.index][2], row.b) << row.index;
  }
  // Brightness follows the index closely: never a big step backwards.
  auto luma = [](int i) { return 3 * main_palette[i][0] + 6 * main_palette[i][1] + main_palette[i][2]; };
  // The weights add up to 10, and a fall of 3 is let through: red may drop by one step with the
  // others unchanged, green alone may not.
  for (int i = 1; i < kMainColours; ++i) EXPECT_GE(luma(i), luma(i - 1) - 3) << i;
}

TEST(Fades, FollowTheRoundingRule) {
  // Colour 0 is 6, 5, 7. One step of 31 toward 63 gives 6 + 57/31 = 7.84, 5 + 58/31 = 6.87 and 7 +
  // 56/31 = 8.81, which round to 8, 7, 9.
  EXPECT_EQ(white_fades[1][0][0], 8);
  EXPECT_EQ(white_fades[1][0][1], 7);
  EXPECT_EQ(white_fades[1][0][2], 9);
  EXPECT_EQ(black_fades[1][0][0], 6);  // the first step toward black keeps the darkest colour
  EXPECT_EQ(black_fades[1][0][1], 5);
  EXPECT_EQ(black_fades[1][0][2], 7);
  for (int k = 0; k < 32; ++k)
    for (int i = 0; i < kMainColours; ++i)
      for (int c = 0; c < 3; ++c) {
        double m = main_palette[i][c];
        // The exact value is a whole number of 31sts, so it never falls halfway between two
        // integers, and a bound of 0.5 admits only the nearest one.
        EXPECT_NEAR(white_fades[k][i][c], m + (63 - m) * k / 31, 0.5);
        EXPECT_NEAR(black_fades[k][i][c], m * (31 - k) / 31, 0.5);
      }
}

TEST(SetBrightness, ShowsTheFadeEachLevelSelects) {
  SceneHarness harness(&picture);
  struct Case { int32_t level; const uint8_t (&palette)[kMainColours][3]; };
  // Levels past 31 either way must hold at the last fade. INT_MIN has no positive counterpart in
  // 32 bits, so the limit has to be applied before any change of sign.
  const Case cases[] = {
      {0, main_palette},          {31, white_fades[31]},       {-31, black_fades[31]},
      {5, white_fades[5]},        {-7, black_fades[7]},        {32, white_fades[31]},
      {1000, white_fades[31]},    {INT_MAX, white_fades[31]},  {-32, black_fades[31]},
      {-1000, black_fades[31]},   {INT_MIN, black_fades[31]},
  };
  for (const Case& c : cases) {
    // Mark the colours the services must leave alone.
    port_write(kDacWriteIndexPort, 164);
    // Writing starts at colour 164 and runs to the end of the DAC, 276 components. Taking i modulo
    // 64 keeps each within the 6-bit range and makes neighbours differ, so a stray write shows up.
    for (int i = 164 * 3; i < 768; ++i) port_write(kDacDataPort, static_cast<uint8_t>(i % 64));
    set_brightness(c.level);
    EXPECT_TRUE(dac_shows(harness.backend().dac(), c.palette)) << "level " << c.level;
    for (int i = 164 * 3; i < 768; ++i)
      ASSERT_EQ(harness.backend().dac().colours[i], i % 64) << "level " << c.level;
  }
  // Step 0 of a fade is the palette unchanged; step 31 has lost the colour altogether, as colour
  // 100 shows below.
  EXPECT_EQ(main_palette[0][0], white_fades[0][0][0]);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(white_fades[31][100][c], 63);
    EXPECT_EQ(black_fades[31][100][c], 0);
  }
}

// A backend whose keyboard port and retrace bit are set by the test.
class PortBackend : public OfflineBackend {
 public:
  uint8_t key = kEscapeBreak;
  std::vector<bool> retrace_reads;  // answers to successive status reads
  size_t status_reads = 0;
  int idles = 0;
  uint8_t keyboard_byte() override { return key; }
  bool in_retrace() override {
    // Once the list runs out the answer is true, so a loop waiting for the retrace ends even when
    // a test gives no answers.
    bool v = status_reads < retrace_reads.size() ? retrace_reads[status_reads] : true;
    ++status_reads;
    return v;
  }
  // Idling only counts. It is the next status read that moves on to the next answer in the list.
  void idle_until_retrace() override { ++idles; }
};

TEST(CheckEscape, LeavesOnlyForTheEscapeMakeCode) {
  for (int code : {0x01, 0x81, 0x00, 0x02, 0x1C, 0x39, 0xFF}) {
    // A new backend for each code starts the count of completed frames at zero.
    PortBackend backend;
    set_backend(&backend);
    backend.key = static_cast<uint8_t>(code);
    bool left = false;
    try {
      check_escape();
    } catch (const ProgramExit& e) {
      left = true;
      EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(left, code == 0x01) << "code " << code;
    // This holds for the Escape code too, so the frame must be completed before ProgramExit is
    // thrown.
    EXPECT_EQ(backend.frames_completed(), 1) << "every call completes a frame";
    set_backend(nullptr);
  }
}

// What the frame services ask of the hooks the floor above registers, in the
// order they ask it: each hook writes its letter, and the backend writes F when
// check_escape publishes the frame.
std::string calls;
struct HookAnswers {
  bool skip_frame = false;
  bool skip_retrace_wait = false;
} answers;
struct LeftShow {};
struct SeekThrown {};

class CallLogBackend : public PortBackend {
 public:
  void frame_complete() override {
    calls += 'F';
    PortBackend::frame_complete();
  }
};

TEST(FrameHooks, CheckEscapeAndTheRetraceWaitCallThemInOrder) {
  FrameHooks hooks;
  hooks.skip_frame = [] { calls += 's'; return answers.skip_frame; };
  hooks.leave_show = [] { calls += 'l'; throw LeftShow{}; };
  hooks.after_shown_frame = [] { calls += 'a'; throw SeekThrown{}; };
  hooks.skip_retrace_wait = [] { calls += 'r'; return answers.skip_retrace_wait; };
  struct Case {
    bool skip_frame;
    uint8_t key;
    const char* expected;  // the calls of one check_escape
  };
  const Case cases[] = {
      {false, kEscapeBreak, "sFa"},  // a shown frame: published, then the hook that may seek
      {false, kEscapeMake, "sFl"},   // Escape: leaves the show, never asks for a seek
      {true, kEscapeMake, "s"},      // a hidden frame: not published, the keyboard not read
      {true, kEscapeBreak, "s"},
  };
  set_frame_hooks(hooks);
  for (const Case& c : cases) {
    CallLogBackend backend;
    set_backend(&backend);
    backend.key = c.key;
    answers.skip_frame = c.skip_frame;
    calls.clear();
    try {
      check_escape();
    } catch (const LeftShow&) {
    } catch (const SeekThrown&) {
    }
    EXPECT_EQ(calls, c.expected) << "skip " << c.skip_frame << ", key " << int(c.key);
    set_backend(nullptr);
  }
  // The retrace wait asks first and, told to skip, reads no status.
  for (bool skip : {false, true}) {
    CallLogBackend backend;
    set_backend(&backend);
    backend.retrace_reads = {false, true};
    answers.skip_retrace_wait = skip;
    calls.clear();
    wait_retrace();
    EXPECT_EQ(calls, "r");
    EXPECT_EQ(backend.status_reads, skip ? 0u : 2u);
    set_backend(nullptr);
  }
  // With no hooks, Escape still ends the show, through exit_program(0).
  set_frame_hooks(FrameHooks{});
  CallLogBackend backend;
  set_backend(&backend);
  backend.key = kEscapeMake;
  calls.clear();
  EXPECT_THROW(check_escape(), ProgramExit);
  EXPECT_EQ(calls, "F");
  set_backend(nullptr);
}

TEST(WaitRetrace, ReturnsAtOnceInsideARetraceAndWaitsOutsideOne) {
  PortBackend backend;
  set_backend(&backend);
  backend.retrace_reads = {true, true};
  wait_retrace();
  wait_retrace();
  EXPECT_EQ(backend.status_reads, 2u);  // one read each: already in a retrace
  EXPECT_EQ(backend.idles, 0);

  backend.status_reads = 0;
  backend.retrace_reads = {false, false, false, true};
  wait_retrace();
  EXPECT_EQ(backend.status_reads, 4u);
  // Each of the three false answers costs one idle; the fourth read is true and ends the wait
  // without another.
  EXPECT_EQ(backend.idles, 3);
  set_backend(nullptr);
}

TEST(ClearScreen, ZeroesTheWholeFrame) {
  SceneHarness harness(&picture);
  // A value other than zero goes in first, so that every zero counted afterwards was written by
  // clear_screen.
  std::fill(screen, screen + kFrameBytes, 0x55);
  clear_screen();
  EXPECT_EQ(std::count(screen, screen + kFrameBytes, 0), kFrameBytes);
}

}  // namespace
