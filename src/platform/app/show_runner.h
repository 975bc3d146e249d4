// Runs the show on one backend, catching the exit that ends it.
#pragma once

#include <string>
#include <vector>

class Backend;
struct ShowStart;

// Data directories in lookup order: --data-dir (if any), then data/ beside
// the executable.
std::vector<std::string> data_search_path(const std::string& data_dir);
// Runs demo_main on the backend and returns the process's exit code.
int run_show(Backend& backend);
// The same, starting at a scene.
int run_show_at(Backend& backend, const ShowStart& start);

struct FramesOptions {
  std::string dir;
  long long from = 0;
  long long to = -1;  // -1: to the end of the show
  std::string data_dir;
};
// `moonlark frames`: writes the frames of the offline show as indexed PNGs and
// frames.csv. Returns the exit code.
int write_frames(const FramesOptions& options);
