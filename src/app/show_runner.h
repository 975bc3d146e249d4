// Runs the show on one backend, catching the exit that ends it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Backend;
class OfflineBackend;
struct ShowStart;

// Data directories in lookup order: --data-dir (if any), then data/ beside
// the executable.
std::vector<std::string> data_search_path(const std::string& data_dir);
// Runs demo_main on the backend and returns the process's exit code.
int run_show(Backend& backend);
// The same, starting at a scene.
int run_show_at(Backend& backend, const ShowStart& start);
// The same on the offline backend, ending the show with Escape, through its
// own check_escape and shutdown, once `is_last` says so of a completed frame
// (counted from the run's first frame; its tick and its sound are still done).
// It is asked after the backend's on_frame. An empty `is_last` lets the show
// run to its end.
int run_offline_show(OfflineBackend& backend, const ShowStart& start,
                     const std::function<bool(int64_t frame)>& is_last);
