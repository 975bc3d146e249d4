// The floors of src/, read from the #include lines: calls go down, never up.
//   app/                      may include anything
//   driver/                   the scenes, the frame floor, its own headers,
//                             platform/platform.h and the viewer core's time
//                             format (viewer/show_time.h), which its position
//                             tables write times with
//   scenes/                   the renderer, the frame floor and platform/platform.h;
//                             of the other scene folders only scenes/picture/ and
//                             the files at the root of scenes/; never driver/ or app/
//   render3d/                 the frame floor and platform/platform.h; no scene
//   frame/                    its own headers and platform/platform.h only
//   platform/                 nothing from app/, driver/, scenes/, render3d/ or frame/
//   viewer/                   the viewer core under the window and the page:
//                             its own headers and platform/platform.h, of the
//                             system's headers only what plain code may use
// The plain code (driver/, scenes/, render3d/, frame/) and the viewer core use of the system's
// headers no SDL, libxmp, libpng, CLI11, threads, files or clocks, and only
// app/ sees the command line (CLI11).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
  std::string name;
  bool quoted;  // "name" rather than <name>
  int line;
};

std::vector<Include> includes_of(const std::string& text) {
  static const std::regex include_line(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> found;
  int line_number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++line_number;
    std::smatch m;
    const std::string line = text.substr(start, end - start);
    if (std::regex_search(line, m, include_line)) found.push_back({m[2], m[1] == "\"", line_number});
    start = end + 1;
  }
  return found;
}

// The floor a path under src/ belongs to: its first directory.
std::string floor_of(const std::string& path) { return path.substr(0, path.find('/')); }

bool is_plain_code(const std::string& floor) {
  return floor == "driver" || floor == "scenes" || floor == "render3d" || floor == "frame";
}

// The floors a plain-code floor may include, besides platform/platform.h.
bool plain_floor_may_include(const std::string& floor, const std::string& target) {
  if (floor == "frame") return target == "frame";
  if (floor == "render3d") return target == "render3d" || target == "frame";
  if (floor == "scenes") return target == "scenes" || target == "render3d" || target == "frame";
  return is_plain_code(target);  // driver/
}

// A scene's folder under scenes/ ("middle" for scenes/middle/lens.cpp); empty
// for the files at the root of scenes/, which every scene may share.
std::string scene_folder_of(const std::string& path) {
  const size_t first = path.find('/');
  const size_t second = path.find('/', first + 1);
  return second == std::string::npos ? "" : path.substr(first + 1, second - first - 1);
}

bool is_viewer(const std::string& floor) { return floor == "viewer"; }

// System headers plain code may use: the C++ library's computing headers and
// the x86 intrinsics, not those for threads, files, streams or clocks.
bool system_header_allowed_in_plain_code(const std::string& name) {
  static const std::set<std::string> refused = {
      "thread", "mutex", "shared_mutex", "condition_variable", "future", "semaphore", "latch",
      "barrier", "stop_token", "fstream", "filesystem", "iostream", "chrono", "ctime", "csignal"};
  if (refused.count(name)) return false;
  if (name.find('/') != std::string::npos) return false;  // SDL2/SDL.h, CLI/CLI.hpp, sys/...
  if (name.size() > 2 && name.compare(name.size() - 2, 2, ".h") == 0)
    return name.size() >= 10 && name.compare(name.size() - 10, 10, "mmintrin.h") == 0;  // emmintrin.h
  return name.find('.') == std::string::npos;  // <cstdint>, <cmath>, <array>, ...
}

// What is wrong with one file's includes; `path` is relative to src/.
std::vector<std::string> violations(const std::string& path, const std::string& text) {
  std::vector<std::string> found;
  const std::string floor = floor_of(path);
  for (const Include& inc : includes_of(text)) {
    const std::string where = path + ":" + std::to_string(inc.line) + ": " +
                              (inc.quoted ? "\"" + inc.name + "\"" : "<" + inc.name + ">");
    if (!inc.quoted) {
      if (inc.name.rfind("CLI/", 0) == 0 && floor != "app")
        found.push_back(where + ": only src/app/ sees the command line");
      else if ((is_plain_code(floor) || is_viewer(floor)) && !system_header_allowed_in_plain_code(inc.name))
        found.push_back(where + ": plain code sees no SDL, libraries, threads, files or clocks");
      continue;
    }
    const std::string target = floor_of(inc.name);
    if (floor == "platform" && (target == "app" || is_plain_code(target)))
      found.push_back(where + ": the platform includes nothing from the floors above it");
    if (is_viewer(floor) && !is_viewer(target) && inc.name != "platform/platform.h")
      found.push_back(where + ": the viewer core sees only itself and platform/platform.h");
    if (!is_plain_code(floor) || inc.name == "platform/platform.h") continue;
    if (floor == "driver" && inc.name == "viewer/show_time.h") continue;
    if (plain_floor_may_include(floor, target)) {
      // One scene's folder uses another's code only through the shared
      // picture distortion (scenes/picture/) or the root of scenes/.
      const std::string own = scene_folder_of(path), other = scene_folder_of(inc.name);
      if (floor == "scenes" && target == "scenes" && !other.empty() && other != own && other != "picture")
        found.push_back(where + ": a scene folder shares code only through scenes/picture/ and scenes/*.h");
      continue;
    }
    if (floor == "frame")
      found.push_back(where + ": the frame floor sees only its own headers and platform/platform.h");
    else if (!is_plain_code(target))
      found.push_back(where + ": plain code sees only its own floors and platform/platform.h");
    else if (target == "scenes")
      found.push_back(where + ": the renderer includes no scene");
    else
      found.push_back(where + ": the scenes and the renderer never include the driver above them");
  }
  return found;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Layering, TheRuleCatchesEveryKindOfWrongInclude) {
  struct Case {
    const char* path;
    const char* text;
    size_t expected;
  };
  const Case cases[] = {
      // Allowed.
      {"scenes/middle/lens.cpp", "#include \"scenes/middle/lens.h\"\n#include \"frame/shared.h\"\n", 0},
      {"render3d/gouraud_filler.cpp", "#include \"frame/shared.h\"\n#include \"render3d/span_fill.h\"\n", 0},
      {"frame/frame_services.cpp", "#include \"frame/shared.h\"\n#include \"platform/platform.h\"\n", 0},
      {"driver/seek.cpp", "#include \"frame/shared.h\"\n#include \"driver/timeline.h\"\n", 0},
      {"scenes/closing/swirl_scene.cpp",
       "#include \"scenes/closing/swirl.h\"\n#include \"scenes/picture/picture_distortion.h\"\n"
       "#include \"scenes/twofold.h\"\n#include \"render3d/mat4.h\"\n", 0},
      {"scenes/polygons/ring_mesh.cpp", "#include \"render3d/mesh_normals.h\"\n", 0},
      {"scenes/twofold_test_only.h", "#include \"scenes/picture/picture_distortion.h\"\n", 0},
      {"render3d/mat4.cpp", "#include <cmath>\n#include <emmintrin.h>\n#include \"platform/platform.h\"\n", 0},
      {"driver/demo.cpp", "#include \"scenes/opening/cards.h\"\n#include <atomic>\n", 0},
      {"platform/live/live_audio.cpp", "#include <SDL.h>\n#include \"platform/xm_player.h\"\n", 0},
      {"app/main.cpp", "#include <CLI/CLI.hpp>\n#include \"platform/live/live_backend.h\"\n", 0},
      {"scenes/a.cpp", "// #include <SDL.h> in a comment is no include\n", 0},
      // Refused.
      {"scenes/middle/lens.cpp", "#include <SDL.h>\n", 1},
      {"render3d/mat4.cpp", "  #  include <SDL2/SDL.h>\n", 1},
      {"scenes/a.cpp", "#include <thread>\n#include <fstream>\n#include <xmp.h>\n", 3},
      {"scenes/a.cpp", "#include \"platform/backend.h\"\n", 1},
      {"render3d/a.cpp", "#include \"app/show_runner.h\"\n", 1},
      {"driver/a.cpp", "#include \"platform/offline/offline_backend.h\"\n", 1},
      {"platform/backend.cpp", "#include \"frame/shared.h\"\n", 1},
      // The scenes share code only through scenes/picture/ and the root of
      // scenes/; the renderer knows none of them.
      {"scenes/closing/ripple_scene.cpp", "#include \"scenes/middle/refraction.h\"\n", 1},
      {"scenes/picture/smooth_heights.cpp", "#include \"scenes/closing/ripple.h\"\n", 1},
      {"render3d/mesh_pipeline.cpp", "#include \"scenes/polygons/ring_mesh.h\"\n", 1},
      {"platform/backend.cpp", "#include \"driver/seek.h\"\n", 1},
      {"platform/web/page.cpp", "#include \"scenes/opening/cards.h\"\n#include \"app/show_runner.h\"\n", 2},
      {"platform/live/live_input.cpp", "#include <CLI/CLI.hpp>\n", 1},
      {"driver/timeline.cpp", "#include <CLI/CLI.hpp>\n", 1},
      // The viewer core: below the window and the page, beside nothing else.
      {"viewer/viewer.cpp", "#include \"viewer/show_time.h\"\n#include \"platform/platform.h\"\n#include <deque>\n", 0},
      {"platform/live/live_events.cpp", "#include \"viewer/viewer.h\"\n", 0},
      {"app/web/web_main.cpp", "#include \"viewer/viewer.h\"\n", 0},
      {"viewer/viewer.cpp", "#include <SDL_scancode.h>\n#include <chrono>\n#include <mutex>\n", 3},
      {"viewer/viewer.cpp", "#include \"platform/live/overlay.h\"\n#include \"driver/show_position.h\"\n", 2},
      {"viewer/viewer.cpp", "#include <CLI/CLI.hpp>\n", 1},
      {"scenes/a.cpp", "#include \"viewer/viewer.h\"\n", 1},
      {"driver/a.cpp", "#include \"viewer/show_time.h\"\n", 0},
      {"driver/a.cpp", "#include \"viewer/viewer.h\"\n", 1},
      // The frame floor is under the scenes, and they are under the driver.
      {"scenes/middle/lens.cpp", "#include \"driver/seek.h\"\n", 1},
      {"render3d/poly_scene_loop.cpp", "#include \"driver/demo.h\"\n#include \"app/show_runner.h\"\n", 2},
      {"frame/frame_services.cpp", "#include \"driver/demo.h\"\n#include \"app/main.h\"\n", 2},
      {"frame/shared.cpp", "#include \"scenes/twofold.h\"\n#include \"render3d/mat4.h\"\n", 2},
      {"frame/frame_services.cpp", "#include \"platform/backend.h\"\n#include <thread>\n", 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found = violations(c.path, c.text);
    std::string listed;
    for (const std::string& v : found) listed += "\n  " + v;
    EXPECT_EQ(found.size(), c.expected) << c.path << " with\n" << c.text << "gives" << listed;
  }
}

TEST(Layering, EveryFileUnderSrcKeepsToItsFloor) {
  const fs::path src = fs::path(MOONLARK_SOURCE_DIR) / "src";
  std::map<std::string, int> files_per_floor;
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c")) continue;
    const std::string path = entry.path().lexically_relative(src).generic_string();
    ++files_per_floor[floor_of(path)];
    const std::string text = read_text(entry.path());
    for (std::string& v : violations(path, text)) found.push_back(std::move(v));
    // A quoted include names a file under src/ or, for a file of the same
    // folder or a library's own header, one beside it.
    for (const Include& inc : includes_of(text))
      if (inc.quoted && !fs::exists(src / inc.name) && !fs::exists(entry.path().parent_path() / inc.name) &&
          floor_of(path) != "platform")
        found.push_back(path + ":" + std::to_string(inc.line) + ": \"" + inc.name + "\" is not under src/");
  }
  // The walk saw every floor, so a moved tree cannot pass by being empty.
  for (const char* floor : {"app", "driver", "scenes", "render3d", "frame", "platform", "viewer"})
    EXPECT_GT(files_per_floor[floor], 0) << "no files under src/" << floor;
  std::string listed;
  for (const std::string& v : found) listed += "\n  " + v;
  EXPECT_TRUE(found.empty()) << found.size() << " includes break the floors:" << listed;
}

}  // namespace
