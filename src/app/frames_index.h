// frames.csv: one row per frame that `moonlark frames` wrote into the folder,
// "frame,ticks,step", in frame order. A later run into the same folder
// merges its rows with the earlier ones by frame number, so the file keeps
// describing every frame there.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class FramesIndex {
 public:
  // Adds the rows of an earlier frames.csv for which `keep(frame)` holds;
  // the header and lines that are not rows of ours are skipped.
  template <typename Keep>
  void merge_old(std::string_view text, Keep keep) {
    for (const auto& [frame, row] : read_rows(text))
      if (keep(frame)) rows_[frame] = row;
  }
  // This run's row for `frame`, replacing any earlier one.
  void set(int64_t frame, int32_t ticks, const char* step);
  // The whole file: the header and the rows in frame order.
  std::string text() const;
  size_t size() const { return rows_.size(); }

  // The rows of a frames.csv by frame number, each as its whole line.
  static std::map<int64_t, std::string> read_rows(std::string_view text);

 private:
  std::map<int64_t, std::string> rows_;
};
