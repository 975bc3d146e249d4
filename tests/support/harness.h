// Test harness: prepares what start-up prepares (scene data, the shared
// buffers, screen) on an offline backend, without running the timeline, so a
// scene routine can be called directly and its frames inspected.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "frame/shared.h"
#include "platform/offline/offline_backend.h"

class SceneHarness {
 public:
  // Uses the given picture (at least 64000 bytes) as scene data, or the
  // project's data/ember.cmp when none is given.
  explicit SceneHarness(const std::vector<uint8_t>* scene_file = nullptr);
  ~SceneHarness();
  SceneHarness(const SceneHarness&) = delete;
  SceneHarness& operator=(const SceneHarness&) = delete;

  OfflineBackend& backend() { return backend_; }
  void set_ticks(int32_t value) { ticks.store(value); }
  // Runs a routine as the timeline would. Each check_escape inside it ends a
  // frame: on_frame sees it, then ticks advances by one. Returns the number of
  // frames the routine drew. An Escape injected with
  // backend().press_escape_at_frame() ends it early; run() then returns the
  // frames drawn and escaped() is true.
  int64_t run(const std::function<void()>& routine);
  bool escaped() const { return escaped_; }
  std::function<void(const OfflineFrame&)> on_frame;

 private:
  OfflineBackend backend_;
  std::vector<MemoryBlock> blocks_;
  LoadedFile file_{};
  bool escaped_ = false;
};
