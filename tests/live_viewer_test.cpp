// The window's viewer as a user drives it, through SDL's event queue on the
// dummy video driver (or the display in DISPLAY): the wheel and the keys the
// viewer core gives the window, a screenshot, and a drag of the timeline to
// its end, which keeps the show open until the button is released; and the
// "how it's made" views i chooses, drawn from the frame on screen.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/live_views.h"
#include "app/show_runner.h"
#include "app/view_picture.h"
#include "driver/show_position.h"
#include "live_viewer_fixtures.h"
#include "support/fixtures.h"
#include "platform/io/png_writer.h"
#include "platform/live/live_backend.h"
#include "platform/offline/offline_backend.h"
#include "viewer/overlay_layout.h"

namespace {

using namespace live_viewer_fixtures;

TEST_F(LiveViewerTest, TheWheelTapsAndTheScreenshotKeyActOnAPausedShow) {
  open(true);
  bool wheeled = false, back = false, tapped = false, full = false, windowed = false, quit = false;
  int64_t first = -1, after_wheel = -1;
  const int code = play([&] {
    first = position.load();
    push_wheel(1);  // 10 s on
    wheeled = wait_for([&] { return position.load() == 700; });
    after_wheel = position.load();
    push_wheel(-1);
    back = wait_for([&] { return position.load() == 0; });
    tap(SDL_SCANCODE_RIGHT);  // down and up between two frames
    tapped = wait_for([&] { return position.load() == 350; });
    tap(SDL_SCANCODE_S);
    wait_for([&] { return fs::exists(shots) && std::distance(fs::directory_iterator(shots), {}) == 2; });
    tap(SDL_SCANCODE_F);
    full = wait_for([&] { return backend->fullscreen(); });
    push_button(100, 100, true, 2);  // a double-click on the picture
    push_button(100, 100, false, 2);
    windowed = wait_for([&] { return !backend->fullscreen(); });
    tap(SDL_SCANCODE_Q);
    quit = wait_for([&] { return done.load(); });
  });
  ASSERT_EQ(first, 0) << "paused on the first frame";
  EXPECT_TRUE(wheeled) << "the wheel seeks 10 s on (at " << after_wheel << ")";
  EXPECT_TRUE(back) << "and back";
  EXPECT_TRUE(tapped) << "a quick tap of Right seeks 5 s";
  ASSERT_TRUE(fs::exists(shots));
  EXPECT_EQ(std::distance(fs::directory_iterator(shots), {}), 2) << "s saves the frame and its 4:3 copy";
  EXPECT_TRUE(full) << "f switches to fullscreen";
  EXPECT_TRUE(windowed) << "a double-click switches back";
  EXPECT_TRUE(quit);
  EXPECT_EQ(code, 0);
}

// A paused show holds the frame it starts at however long the demo takes to
// get there: no tick of the clock may move it on before that frame is drawn
// (the wheel then seeks 10 s from it, as from any frame held).
TEST_F(LiveViewerTest, AShowStartedPausedHoldsItsFirstFrameWhenTheDemoIsSlowToReachIt) {
  open(true, true);
  int64_t first = -1, held = -1;
  bool wheeled = false;
  const int code = play([&] {
    first = position.load();
    std::this_thread::sleep_for(200ms);
    held = position.load();
    if (held == 0) {  // else the seek goes elsewhere: no use waiting for it
      push_wheel(1);
      wheeled = wait_for([&] { return position.load() == 700; });
    }
    tap(SDL_SCANCODE_Q);
    wait_for([&] { return done.load(); });
  });
  EXPECT_EQ(first, 0) << "the show's first frame";
  EXPECT_EQ(held, 0) << "and it holds";
  EXPECT_TRUE(wheeled) << "the wheel seeks 10 s on from it (at " << position.load() << ")";
  EXPECT_EQ(code, 0);
}

TEST_F(LiveViewerTest, ADragToTheEndKeepsTheShowOpenUntilTheButtonIsReleased) {
  open(false);  // playing
  int out_w = 0, out_h = 0, win_w = 0, win_h = 0;
  SDL_GetRendererOutputSize(static_cast<SDL_Renderer*>(backend->sdl_renderer()), &out_w, &out_h);
  SDL_GetWindowSize(static_cast<SDL_Window*>(backend->sdl_window()), &win_w, &win_h);
  ASSERT_GT(out_w, 0);
  const OverlayLayout l = layout_overlay_bar(out_w, out_h);
  // The bar's last pixel, in window units.
  const int x = (l.bar.x + l.bar.w - 1) * win_w / out_w, y = (l.bar.y + l.bar.h / 2) * win_h / out_h;
  bool at_end = false, open_while_held = false;
  uint64_t drawn_while_held = 0;
  const int code = play([&] {
    push_button(x, y, true);
    at_end = wait_for([&] { return position.load() == kShowFrames - 1; });
    const uint64_t drawn = backend->frames_drawn();
    std::this_thread::sleep_for(600ms);
    open_while_held = !done.load();
    drawn_while_held = backend->frames_drawn() - drawn;
    push_button(x, y, false);
    wait_for([&] { return done.load(); });
  });
  EXPECT_TRUE(at_end) << "the drag went to the last frame (at " << position.load() << ")";
  EXPECT_TRUE(open_while_held) << "the show stays open while the button is held";
  EXPECT_EQ(drawn_while_held, 0u) << "holding, on its last frame";
  EXPECT_TRUE(done.load()) << "released, the show ends as it does";
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(backend->user_quit());
}

// The view `name` of show frame `frame` as the offline path draws it, after
// a seek there as the window made one.
std::vector<uint8_t> offline_view(int64_t frame, const std::string& name, int width, int height) {
  std::vector<uint8_t> rgb;
  OfflineBackend offline;
  offline.set_data_dirs({std::string(MOONLARK_SOURCE_DIR) + "/data"});
  offline.set_quiet(true);
  bool asked = false;
  offline.seek_source = [&](int64_t* to) {
    if (asked) return false;
    asked = true;
    *to = frame;
    return true;
  };
  offline.on_frame = [&](const OfflineFrame& f) {
    if (!asked || f.show_frame != frame) return;
    EXPECT_TRUE(draw_view_picture(f, name, width, height, &rgb)) << name << " at " << frame;
    offline.press_escape_at_frame(f.index);
  };
  run_show(offline);
  return rgb;
}

TEST_F(LiveViewerTest, IShowsTheChosenViewOfTheFrameOnScreenAndASeekWhereTheSceneLacksItShowsPlain) {
  open(true);  // paused: each step is one frame on screen
  attach_scene_views(*backend);
  constexpr int64_t kWarp = 2000, kTitle = 100;
  std::mutex seen_mutex;
  std::string seen_view;  // the view on screen ("" plain) and its picture
  int64_t seen_at = -1;
  ViewImage grid;
  backend->on_present_view = [&](const ViewImage& view, int64_t p) {
    std::lock_guard<std::mutex> lock(seen_mutex);
    seen_view = view.name;
    seen_at = p;
    if (view.name == "grid" && p == kWarp) grid = view;
  };
  auto showing = [&](const std::string& view, int64_t at) {
    return wait_for([&] {
      std::lock_guard<std::mutex> lock(seen_mutex);
      return seen_view == view && seen_at == at;
    });
  };
  bool plain_first = false, grid_shown = false, border_next = false, back_to_grid = false, plain_at_title = false,
       grid_again = false, shot = false;
  const int code = play([&] {
    backend->request_seek(kWarp, false);
    plain_first = showing("", kWarp);
    tap(SDL_SCANCODE_I);
    grid_shown = showing("grid", kWarp);
    tap(SDL_SCANCODE_I);
    border_next = showing("border", kWarp);
    tap_shifted(SDL_SCANCODE_I);  // I: the one before
    back_to_grid = showing("grid", kWarp);
    tap(SDL_SCANCODE_F12);
    shot = wait_for([&] { return fs::exists(shots) && std::distance(fs::directory_iterator(shots), {}) == 3; });
    backend->request_seek(kTitle, false);  // the title cards have no grid
    plain_at_title = showing("", kTitle);
    backend->request_seek(kWarp, false);  // the choice holds, and comes back
    grid_again = showing("grid", kWarp);
    tap(SDL_SCANCODE_Q);
    wait_for([&] { return done.load(); });
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(plain_first) << "no view before i";
  EXPECT_TRUE(grid_shown) << "i: the warp's first view";
  EXPECT_TRUE(border_next) << "i again: the next";
  EXPECT_TRUE(back_to_grid) << "Shift+i: back";
  EXPECT_TRUE(plain_at_title) << "a scene without the view shows the plain frame";
  EXPECT_TRUE(grid_again) << "back in the warp, the view chosen is shown again";

  ASSERT_FALSE(grid.rgb.empty());
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(static_cast<SDL_Renderer*>(backend->sdl_renderer()), &out_w, &out_h);
  const Rect area = picture_rect(out_w, out_h, ScaleMode::kAspect);
  EXPECT_EQ(grid.width, std::min(area.w, 1280)) << "drawn at the window's 4:3 area";
  EXPECT_EQ(grid.height, std::min(area.h, 960));
  const std::vector<uint8_t> expected = offline_view(kWarp, "grid", grid.width, grid.height);
  EXPECT_TRUE(grid.rgb == expected) << "the window shows the view the offline path draws of that frame";

  // F12 with a view: the plain frame and its 4:3 copy as always, and what is seen.
  ASSERT_TRUE(shot);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(shots)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());  // -4x3.png, -view.png, .png
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].string().substr(files[0].string().size() - 8), "-4x3.png");
  ASSERT_EQ(files[1].string().substr(files[1].string().size() - 9), "-view.png");
  EXPECT_TRUE(read_file(files[1].string()) == encode_rgb_png(expected.data(), grid.width, grid.height))
      << "the -view.png file is the view on screen";
  const std::vector<uint8_t> indexed = read_file(files[2].string());
  ASSERT_GT(indexed.size(), 26u);
  EXPECT_EQ(indexed[25], 3) << "the first file is still the indexed plain frame";
}

}  // namespace
