// The viewer core that the window and the page share: the keys' rules, the
// timeline's mapping, the volume, the notes and the keyboard port (the
// overlay's layout: overlay_layout_test.cpp). It runs natively and, in the
// browser build's unit tests, on Node.js.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/show_position.h"
#include "platform/platform.h"
#include "viewer/keyboard_port.h"
#include "viewer/show_time.h"
#include "viewer/touch_tap.h"
#include "viewer/viewer.h"

namespace {

// Builds the outline from the driver's chapter table, so the tests follow the show's real
// boundaries. titles and starts are filled in one pass and stay parallel: index i is the same
// chapter in both.
ShowOutline the_show() {
  ShowOutline o;
  for (size_t i = 0; i < show_chapter_count; ++i) {
    o.titles.emplace_back(show_chapters[i].title);
    o.starts.push_back(show_chapters[i].first_frame);
  }
  o.frames = kShowFrames;
  return o;
}

// A backend that does at once what it is asked.
struct FakeHost : ViewerHost {
  // Starts paused at frame 0, so a frame step passes the check in request_seek until something
  // starts playback.
  bool is_paused = true;
  bool ended = false;
  int64_t position = 0;
  int fullscreen_toggles = 0;
  int gain = 100;
  bool screenshot_works = true;
  std::string screenshot_path = "/home/someone/Pictures/moonlark/moonlark-20270102-233200.png";
  bool paused() const override { return is_paused; }
  void set_paused(bool p) override { is_paused = p; }
  void request_seek(int64_t frame, bool step) override {
    // For a step the viewer has to call set_paused(true) before this call; a step that arrives
    // while is_paused is still false fails the test. A plain seek may arrive in either state.
    EXPECT_TRUE(!step || is_paused) << "a frame step pauses first";
    position = frame;
  }
  void quit() override { ended = true; }
  // Keeps only the resulting gain, so a test can compare what the host was told with what the
  // viewer's own sound() says.
  void sound_changed(const ViewerSound& s) override { gain = s.gain_percent(); }
  void toggle_fullscreen() override { ++fullscreen_toggles; }
  // where carries the file's path on success and the reason on failure, and the return value tells
  // which. Clearing screenshot_works is enough to drive the failure note.
  bool save_screenshot(std::string* where) override {
    *where = screenshot_works ? screenshot_path : "Read-only file system";
    return screenshot_works;
  }
};

// Replays a text table as one long session. A row is either "start FRAME", which begins afresh at
// that frame, or "KEY FRAME STATE VOLUME", which presses the key and gives what must hold
// afterwards. Rows depend on the ones before them, back to the last start, so inserting or moving
// one changes what later rows should expect.
TEST(ViewerCore, TheSharedKeyTableGivesItsFramesAndVolumes) {
  std::ifstream in(std::string(MOONLARK_SOURCE_DIR) + "/tests/viewer_keys.txt");
  ASSERT_TRUE(in) << "tests/viewer_keys.txt";
  Viewer viewer;
  viewer.describe(the_show());
  FakeHost host;
  std::string line;
  int presses = 0, line_number = 0;
  double now = 0;
  while (std::getline(in, line)) {
    ++line_number;
    // Skipped lines are still counted, so the number in a failure message matches the text file.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string key, state, volume;
    int64_t frame = -1;
    words >> key >> frame;
    if (key == "start") {
      // Both objects are replaced, since pause, volume and the ended flag would otherwise carry
      // over from the rows above. A new Viewer knows no show, hence the second describe().
      viewer = Viewer{};
      viewer.describe(the_show());
      host = FakeHost{};
      host.position = frame;
      continue;
    }
    words >> state >> volume;
    KeyPress press = key_press_named(key);
    // An unknown name reads as kNone. Such a press could do nothing and still match a row that
    // expects no change, so the test stops here instead.
    ASSERT_NE(press.key, ViewerKey::kNone) << "line " << line_number << ": " << key;
    // host.position is both input and result: the viewer is told where the show stands and moves
    // it through request_seek. The clock advances 100 ms for each press.
    viewer.press(press, host.position, now += 100, host);
    ++presses;
    const std::string where = "line " + std::to_string(line_number) + ": " + line;
    EXPECT_EQ(host.position, frame) << where;
    EXPECT_EQ(host.ended, state == "ended") << where;
    // Only "playing" expects a running show. quit() in the fake leaves is_paused alone, so a row
    // marked "ended" passes only if the show was paused when the key came.
    EXPECT_EQ(host.is_paused, state != "playing") << where;
    EXPECT_EQ(viewer.sound().muted ? "muted" : std::to_string(viewer.sound().percent), volume) << where;
    // Catches a volume change that the viewer kept to itself. Before the first change it holds
    // because the fake starts at gain 100.
    EXPECT_EQ(host.gain, viewer.sound().gain_percent()) << where;
  }
  EXPECT_GT(presses, 0) << "the table was read";
}

// Checks the decision alone, with no Viewer or host. The figures follow from 70 frames a second:
// Right adds 5 s, 100 + 350 = 450; Shift+Left takes off 1 s, 100 - 70 = 30; the wheel moves 10 s,
// 100 + 700 = 800. Results are held to 0..9446, so Right at 9300 gives 9446 and not 9650.
TEST(ViewerCore, EachKeyAsksForItsCommand) {
  const ShowOutline show = the_show();
  struct Case {
    const char* key;
    bool repeat;
    int64_t position;
    ViewerCommand command;
    int64_t frame;  // for seeks and steps
  };
  const Case cases[] = {
      {"Space", false, 100, ViewerCommand::kTogglePause, 0},
      {"p", false, 100, ViewerCommand::kTogglePause, 0},
      {"Tap", false, 100, ViewerCommand::kTogglePause, 0},
      {"Space", true, 100, ViewerCommand::kNone, 0},  // a held Space does not flicker the pause
      {"Right", true, 100, ViewerCommand::kSeek, 450},  // held seeks repeat
      {"Right", false, 9300, ViewerCommand::kSeek, 9446},
      {"Left", false, 100, ViewerCommand::kSeek, 0},
      {"Shift+Left", false, 100, ViewerCommand::kSeek, 30},
      {"WheelUp", false, 100, ViewerCommand::kSeek, 800},
      {"WheelDown", false, 9446, ViewerCommand::kSeek, 8746},
      {"PageDown", false, 9078, ViewerCommand::kSeek, 9446},  // the last scene: to the last frame
      {"PageDown", false, 887, ViewerCommand::kSeek, 888},
      {"PageUp", false, 888 + 349, ViewerCommand::kSeek, 0},    // within 5 s of its start: the one before
      {"PageUp", false, 888 + 350, ViewerCommand::kSeek, 888},  // 5 s in: its own start
      {"PageUp", false, 10, ViewerCommand::kSeek, 0},
      {".", false, 9446, ViewerCommand::kStep, 9446},
      {",", true, 5, ViewerCommand::kStep, 4},
      {"Home", false, 5000, ViewerCommand::kSeek, 0},
      {"q", false, 5, ViewerCommand::kQuit, 0},
      {"Escape", false, 5, ViewerCommand::kQuit, 0},
      {"o", false, 5, ViewerCommand::kShowOverlay, 0},
      {"f", false, 5, ViewerCommand::kToggleFullscreen, 0},
      {"F11", false, 5, ViewerCommand::kToggleFullscreen, 0},
      {"Alt+Return", false, 5, ViewerCommand::kToggleFullscreen, 0},
      {"Return", false, 5, ViewerCommand::kNone, 0},
      {"DoubleClick", false, 5, ViewerCommand::kToggleFullscreen, 0},
      {"f", true, 5, ViewerCommand::kNone, 0},
      {"s", false, 5, ViewerCommand::kScreenshot, 0},
      {"F12", false, 5, ViewerCommand::kScreenshot, 0},
      {"s", true, 5, ViewerCommand::kNone, 0},  // one screenshot per press
      {"m", false, 5, ViewerCommand::kToggleMute, 0},
      {"9", true, 5, ViewerCommand::kVolumeDown, 0},
      {"0", false, 5, ViewerCommand::kVolumeUp, 0},
      {"i", false, 5, ViewerCommand::kNextView, 0},
      {"Shift+i", false, 5, ViewerCommand::kPreviousView, 0},
      {"i", true, 5, ViewerCommand::kNone, 0},  // a held i does not spin through the views
      {"h", false, 5, ViewerCommand::kToggleKeys, 0},
      {"?", false, 5, ViewerCommand::kToggleKeys, 0},
  };
  for (const Case& c : cases) {
    KeyPress press = key_press_named(c.key);
    // Being held is no part of a key's name, so it is set on the press afterwards.
    press.repeat = c.repeat;
    ViewerAction a = viewer_action(press, c.position, show);
    EXPECT_EQ(a.command, c.command) << c.key << (c.repeat ? " (held)" : "") << " at " << c.position;
    // The frame means something only for these two commands; the 0 in the other rows is a filler
    // and is not compared.
    if (c.command == ViewerCommand::kSeek || c.command == ViewerCommand::kStep) {
      EXPECT_EQ(a.frame, c.frame) << c.key << " at " << c.position;
    }
  }
}

TEST(ViewerCore, BeforeTheShowIsDescribedOnlyFullscreenScreenshotsAndQuitAct) {
  // An outline with no chapters and no frames, as a viewer has before describe(). Seeking, pausing
  // and the overlay have nothing to act on then and must come back as kNone.
  const ShowOutline none;
  for (const char* key : {"Space", "Tap", "Right", "PageDown", ".", "Home", "o"})
    EXPECT_EQ(viewer_action(key_press_named(key), 0, none).command, ViewerCommand::kNone) << key;
  EXPECT_EQ(viewer_action(key_press_named("f"), 0, none).command, ViewerCommand::kToggleFullscreen);
  EXPECT_EQ(viewer_action(key_press_named("q"), 0, none).command, ViewerCommand::kQuit);
  EXPECT_EQ(viewer_action(key_press_named("s"), 0, none).command, ViewerCommand::kScreenshot);
}

TEST(ViewerCore, EveryKeyNameReadsBackAsItsKey) {
  // Walks the enum by value from 1 to kTap, so a key is covered only if its value lies in that
  // range. A key added after kTap needs the bound moved.
  for (int k = 1; k <= static_cast<int>(ViewerKey::kTap); ++k) {
    const auto key = static_cast<ViewerKey>(k);
    EXPECT_FALSE(viewer_key_name(key).empty()) << k;
    EXPECT_EQ(viewer_key_named(viewer_key_name(key)), key) << viewer_key_name(key);
  }
  // A name that is not in the table gives kNone rather than some neighbouring key.
  EXPECT_EQ(viewer_key_named("x"), ViewerKey::kNone);
  // Modifier prefixes stack: both are taken off and set as flags before the rest is read as the
  // key.
  KeyPress p = key_press_named("Shift+Alt+Return");
  EXPECT_TRUE(p.shift && p.alt && p.key == ViewerKey::kReturn);
}

// The bar's first pixel is frame 0 and its last the last frame; a pixel
// between goes to the frame nearest its place in that even spread.
TEST(ViewerCore, ATimelineClickGoesToTheFrameNearestThePointer) {
  // A bar of w pixels has w - 1 gaps, so the frame is (x - bar_x) * 9446 / (w - 1), rounded to the
  // nearest. For x = 9 on the bar at 8, 944 wide, that is 1 * 9446 / 943 = 10.017, frame 10.
  // Points off either end are held to the first or last frame. Bars of width 1 and 0 would leave
  // no gap to divide by and give frame 0.
  const ShowOutline show = the_show();
  struct Case {
    int x, bar_x, bar_w;
    int64_t frame;
  };
  const Case cases[] = {
      {8, 8, 944, 0},        {7, 8, 944, 0},        {-50, 8, 944, 0},
      {951, 8, 944, 9446},   {952, 8, 944, 9446},   {4000, 8, 944, 9446},
      {9, 8, 944, 10},       // 10.017
      {108, 8, 944, 1002},   // 1001.697: rounded up, not down
      {508, 8, 944, 5008},   // 5008.484: rounded down, not up
      {479, 8, 944, 4718},   {480, 8, 944, 4728},
      {1, 0, 3, 4723},       // the middle of three pixels: exactly half the show
      {0, 0, 2, 0},          {1, 0, 2, 9446},
      {0, 0, 1, 0},          {5, 10, 0, 0},  // no bar to speak of
  };
  for (const Case& c : cases)
    EXPECT_EQ(timeline_frame_at(c.x, c.bar_x, c.bar_w, show), c.frame)
        << "x " << c.x << " on a bar at " << c.bar_x << " of " << c.bar_w;
}

TEST(ViewerCore, ADragHoldsTheShowOpenOnlyOnItsLastFrame) {
  struct Case {
    bool dragging;
    int64_t position;
    bool open;
  };
  // Both conditions are needed: dragging one frame short of the end does not hold the show, nor
  // does resting on the last frame without a drag.
  const Case cases[] = {{true, 9446, true}, {true, 9445, false}, {false, 9446, false}, {true, 0, false}};
  for (const Case& c : cases)
    EXPECT_EQ(keeps_show_open(c.dragging, c.position, kShowFrames), c.open) << c.dragging << " " << c.position;
  // With a count of 0 there is no last frame, so position 0 must not pass for one.
  EXPECT_FALSE(keeps_show_open(true, 0, 0)) << "no show described yet";
}

TEST(ViewerCore, ATouchIsATapOnlyLiftedNearWhereItWentDownAndSoon) {
  struct Case {
    double dx, dy, held_ms;
    bool tap;
    const char* what;
  };
  // Every ordered comparison with NaN is false. The rule therefore has to ask whether a touch is
  // within its limits; asking whether it is outside them would let a NaN through as a tap.
  const double nan = std::nan("");
  // The limits are 12 units in a straight line and 500 ms, both inclusive. Distance is taken over
  // both axes together: (8.5, 8.5) is within 12 on each axis, yet the square root of 144.5 is
  // 12.02, so it is no tap.
  const Case cases[] = {
      {0, 0, 0, true, "lifted at once, in place"},
      {12, 0, 500, true, "at the edges of both"},
      {-6, 10, 120, true, "11.7 units away on a slant"},
      {8.5, 8.5, 120, false, "12.02 units away on a slant"},
      {0, -12.01, 100, false, "a short swipe up"},
      {0, 0, 500.5, false, "held just too long"},
      {0, 0, 2000, false, "a long press"},
      {0, 0, -1, false, "lifted before it went down (a clock that stepped back)"},
      {nan, 0, 100, false, "no position"},
      {0, 0, nan, false, "no time"},
  };
  for (const Case& c : cases) EXPECT_EQ(is_tap(c.dx, c.dy, c.held_ms), c.tap) << c.what;
}

TEST(ViewerCore, TheVolumeStepsWithinItsRangeAndShowsItselfAfterEveryChange) {
  Viewer viewer;
  viewer.describe(the_show());
  FakeHost host;
  // At 100 % a press of 0 changes nothing but still says where the volume is.
  viewer.press(key_press_named("0"), 0, 1000, host);
  // The arguments are the time in ms, the frame and whether the show is paused. At 1500 the press
  // at 1000 is half a second old, so its volume line is still up.
  OverlayView v = viewer.overlay(1500, 0, false);
  ASSERT_FALSE(v.volume.empty());
  EXPECT_EQ(v.volume.forms[0], "volume 100 %");
  // Long after, at 100 % it is not shown; below 100 % it always is.
  EXPECT_TRUE(viewer.overlay(9000, 0, true).volume.empty());
  // More presses than it takes to get from 100 to 0, so the extra ones show that the volume stops
  // at 0 instead of going negative.
  for (int i = 0; i < 25; ++i) viewer.press(key_press_named("9"), 0, 10000, host);
  EXPECT_EQ(viewer.sound().percent, 0);
  EXPECT_EQ(viewer.overlay(60000, 0, true).volume.forms[0], "volume 0 %");
  viewer.press(key_press_named("0"), 0, 70000, host);
  EXPECT_EQ(viewer.sound().percent, kVolumeStep);
  // The volume stands at one step here, so the gain of 0 can come only from the mute, and "muted"
  // takes the place of the percentage.
  viewer.press(key_press_named("m"), 0, 70000, host);
  EXPECT_EQ(host.gain, 0);
  EXPECT_EQ(viewer.overlay(90000, 0, true).volume.forms[0], "muted");
}

TEST(ViewerCore, AScreenshotsNoteNamesTheFileAloneOrWhyItFailed) {
  Viewer viewer;
  viewer.describe(the_show());
  FakeHost host;
  viewer.press(key_press_named("s"), 0, 1000, host);
  OverlayView v = viewer.overlay(2000, 0, false);
  // The forms run from the longest to the shortest, here with and without the leading word. Both
  // drop the directories of the path the host gave.
  ASSERT_EQ(v.note.forms.size(), 2u);
  EXPECT_EQ(v.note.forms[0], "screenshot: moonlark-20270102-233200.png");
  EXPECT_EQ(v.note.forms[1], "moonlark-20270102-233200.png");
  EXPECT_GT(v.opacity, 0);
  EXPECT_TRUE(viewer.overlay(5000, 0, true).note.empty()) << "the note goes after 3 s";
  host.screenshot_works = false;
  // Pressed after the first note has run out, so the text found at 6500 belongs to the failure.
  viewer.press(key_press_named("F12"), 0, 6000, host);
  EXPECT_EQ(viewer.overlay(6500, 0, false).note.forms[0], "screenshot failed: Read-only file system");
}

TEST(ViewerCore, TheOverlayShowsTheTimeTheSceneAndTheProgress) {
  Viewer viewer;
  viewer.describe(the_show());
  EXPECT_EQ(viewer.overlay(0, 4568, false).opacity, 0) << "hidden until something shows it";
  OverlayView v = viewer.overlay(0, 4568, true);
  EXPECT_EQ(v.opacity, 1);
  EXPECT_EQ(v.time.forms[0], "1:05.26 / 2:14.94");
  EXPECT_EQ(v.title.forms[0], "Morphing ring");
  EXPECT_EQ(v.state.forms[0], "paused");
  // Progress is measured against the last frame's number, so it reaches exactly 1 on frame 9446.
  EXPECT_DOUBLE_EQ(v.progress, 4568.0 / 9446);
  // One mark for each boundary between two chapters, hence one fewer than there are chapters.
  EXPECT_EQ(v.marks.size(), show_chapter_count - 1);
  // Shown from 1000 ms for 2 s, so it runs out at 3000. At 2750 there are 250 ms left of the 500
  // ms fade, which gives 0.5.
  viewer.show_overlay(1000, 2);
  EXPECT_EQ(viewer.overlay(2000, 0, false).opacity, 1);
  EXPECT_DOUBLE_EQ(viewer.overlay(2750, 0, false).opacity, 0.5);  // fading over the last 500 ms
  EXPECT_EQ(viewer.overlay(3000, 0, false).opacity, 0);
}

// The views as the show offers them: the patch warp has grid, border and
// palette; the refraction heights, smoothed and palette; the others none here.
ShowOutline the_show_with_views() {
  ShowOutline o = the_show();
  // views and view_titles are indexed by scene like starts, so both get its length. Scenes not
  // filled in below keep an empty list and an empty title.
  o.views.resize(o.starts.size());
  o.view_titles.resize(o.starts.size());
  o.views[2] = {"grid", "border", "palette"};
  o.view_titles[2] = "patch warp";
  o.views[3] = {"heights", "smoothed", "palette"};
  o.view_titles[3] = "refraction";
  return o;
}

TEST(ViewerCore, NextViewStepsFromPlainThroughTheScenesViewsBackToPlain) {
  const std::vector<std::string> views = {"grid", "border", "palette"};
  struct Case {
    const char* shown;
    int direction;
    const char* next;
  };
  const Case cases[] = {
      {"", 1, "grid"},      {"grid", 1, "border"}, {"palette", 1, ""},   {"", -1, "palette"},
      {"grid", -1, ""},     {"border", -1, "grid"},
      {"heights", 1, "grid"},  // a view of another scene counts as plain
  };
  // The stepping goes round a ring made of plain, written as the empty string, and the views in
  // order. Forward from palette and back from grid both land on plain.
  for (const Case& c : cases)
    EXPECT_EQ(next_view(views, c.shown, c.direction), c.next) << c.shown << " " << c.direction;
  EXPECT_EQ(next_view({}, "", 1), "");  // a scene with no views stays plain
}

TEST(ViewerCore, TheChosenViewFollowsSeeksAndFallsBackToPlainWhereTheSceneLacksIt) {
  Viewer v;
  v.describe(the_show_with_views());
  FakeHost host;
  // One frame inside each of three scenes: index 2 and index 3 of the outline, which share only
  // palette, and one without views.
  const int64_t warp = 2200, refraction = 3000, lens = 4000;
  auto press = [&](const char* key, int64_t at) { v.press(key_press_named(key), at, 0, host); };
  EXPECT_EQ(v.view_at(warp), "");
  press("i", warp);
  EXPECT_EQ(v.view_at(warp), "grid");
  EXPECT_EQ(v.overlay(0, warp, true).view.forms, (std::vector<std::string>{"grid \u2014 patch warp", "grid"}));
  press("i", warp);
  EXPECT_EQ(v.view_at(warp), "border");
  // Two steps back: from border to grid, then from grid to plain.
  press("Shift+i", warp);
  press("Shift+i", warp);
  EXPECT_EQ(v.view_at(warp), "");
  EXPECT_TRUE(v.overlay(0, warp, true).view.empty());
  // Back from plain wraps round to the last view of the list.
  press("Shift+i", warp);
  EXPECT_EQ(v.view_at(warp), "palette");
  // palette is the refraction's too; the lens has none in this outline.
  EXPECT_EQ(v.view_at(refraction), "palette");
  EXPECT_EQ(v.view_at(lens), "");
  press("i", refraction);  // palette -> plain
  press("i", refraction);
  EXPECT_EQ(v.view_at(refraction), "heights");
  EXPECT_EQ(v.view_at(warp), "") << "heights is no view of the patch warp";
  // With no views in the scene there is nothing to step to, so the press leaves it plain.
  press("i", lens);
  EXPECT_EQ(v.view_at(lens), "");
}

// The page's ?view= chooses a view before any key: it is shown and named
// where the scene has it, also while the overlay is hidden (the page's bar
// line names it then), and i goes on from plain where the scene lacks it.
TEST(ViewerCore, AViewChosenFromTheAddressIsShownAndNamedWhereTheSceneHasIt) {
  Viewer v;
  v.describe(the_show_with_views());
  FakeHost host;
  const int64_t warp = 2200, refraction = 3000, lens = 4000;
  // Takes a name without a frame, so it cannot depend on the current scene. chosen_view() gives
  // back the name as chosen, while view_at() answers for one frame and is empty where the scene
  // lacks it.
  v.choose_view("heights");
  EXPECT_EQ(v.chosen_view(), "heights");
  struct Case {
    int64_t frame;
    const char* shown;
    const char* caption;
  };
  // The last two frames lie before and far beyond the show. They belong to no scene, so they must
  // give plain and an empty caption rather than index outside the lists.
  const Case cases[] = {{warp, "", ""}, {refraction, "heights", "heights \u2014 refraction"}, {lens, "", ""},
                        {-5, "", ""}, {1 << 30, "", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(v.view_at(c.frame), c.shown) << c.frame;
    EXPECT_EQ(v.view_caption(c.frame), c.caption) << c.frame;
  }
  EXPECT_EQ(v.overlay(60000, refraction, false).opacity, 0) << "playing, the overlay has gone";
  // The overlay's longest form and view_caption() must agree, since either may be what names the
  // view on screen.
  EXPECT_EQ(v.overlay(60000, refraction, true).view.forms[0], v.view_caption(refraction));
  v.press(key_press_named("i"), warp, 0, host);
  EXPECT_EQ(v.view_at(warp), "grid") << "heights counts as plain in the warp";
  // The empty name goes back to plain, even in a scene that does have the view chosen before.
  v.choose_view("");
  EXPECT_EQ(v.view_at(refraction), "");
}

TEST(ViewerCore, QuestionMarkAndHShowTheKeyListUntilPressedAgain) {
  Viewer v;
  v.describe(the_show());
  FakeHost host;
  EXPECT_TRUE(v.overlay(0, 100, false).keys.empty());
  v.press(key_press_named("?"), 100, 0, host);
  // A minute after the press and not paused, so nothing but the key list can be holding the
  // overlay up.
  const OverlayView shown = v.overlay(60000, 100, false);
  EXPECT_EQ(shown.opacity, 1.0) << "the key list stays while playing";
  ASSERT_FALSE(shown.keys.empty());
  for (const char* key : {"Space", "Left", "PageUp", "i, I", "?, h", "q"}) {
    bool found = false;
    // rfind with start 0 can match only at the beginning of the line, so a key mentioned later in
    // another key's description does not count.
    for (const std::string& line : shown.keys) found = found || line.rfind(key, 0) == 0;
    EXPECT_TRUE(found) << key << " is missing from the key list";
  }
  // Opened with ? and closed with h: the two keys work one shared switch.
  v.press(key_press_named("h"), 100, 0, host);
  EXPECT_TRUE(v.overlay(60000, 100, false).keys.empty());
}

TEST(ViewerCore, TheTimeIsWrittenToTheNearestHundredthAndReadsBackAsItsFrame) {
  struct Case {
    int64_t frame;
    const char* text;
  };
  const Case cases[] = {{0, "0:00.00"},    {1, "0:00.01"},     {4550, "1:05.00"},
                        {4568, "1:05.26"},  // 6525.71 hundredths: up, not down
                        {4571, "1:05.30"},  {9446, "2:14.94"}, {-5, "0:00.00"}};
  // A frame is 100 / 70 = 1.43 hundredths long. Rounding moves the time by at most half a
  // hundredth, or 0.35 of a frame, so the nearest frame to the text is still the one written.
  // Frame 4571 falls on exactly 6530 hundredths, and a negative frame is written as zero.
  for (const Case& c : cases) EXPECT_EQ(show_time_text(c.frame), c.text) << c.frame;
}

// --- the keyboard port --------------------------------------------------------------

TEST(KeyboardPort, AKeyPressedAndReleasedBetweenTwoReadsIsStillSeen) {
  KeyboardPort port;
  // Before anything is pushed the port reads as Escape released, so a program polling it at start
  // does not see a press.
  EXPECT_EQ(port.read(), kEscapeBreak);
  port.push(kEscapeMake);
  port.push(kEscapeBreak);
  EXPECT_TRUE(port.escape_waiting());
  EXPECT_EQ(port.read(), kEscapeMake);
  // Reading the press takes it out of the queue, and only queued codes count as waiting.
  EXPECT_FALSE(port.escape_waiting());
  EXPECT_EQ(port.read(), kEscapeBreak);
  EXPECT_EQ(port.read(), kEscapeBreak) << "the last code stays";
  // Codes come out in their order.
  port.push(0x39);
  // On a PC keyboard a release code is the press code with the top bit set: 0x39 + 0x80 = 0xB9.
  port.push(0xB9);
  port.push(0x1C);
  EXPECT_EQ(port.read(), 0x39);
  EXPECT_EQ(port.read(), 0xB9);
  EXPECT_EQ(port.read(), 0x1C);
}

TEST(KeyboardPort, AFullQueueDropsOtherKeysBeforeAnEscapePress) {
  KeyboardPort port;
  port.push(kEscapeMake);
  // Three times what the queue holds, so it must overflow while the Escape press is its oldest
  // entry. Dropping simply the oldest code would lose that press.
  for (size_t i = 0; i < 3 * KeyboardPort::kCapacity; ++i) port.push(0x39);
  EXPECT_TRUE(port.escape_waiting());
  EXPECT_EQ(port.read(), kEscapeMake);
  // Other keys are still queued at this point. clear() discards them and makes its argument the
  // code that read() returns from then on; without it the next read would give 0x39.
  port.clear(kEscapeBreak);
  EXPECT_EQ(port.read(), kEscapeBreak);
}

}  // namespace
