/*
 * Rows are kept as finished text without their newline, in a map ordered by frame number, so
 * text() needs no sorting and a row read from an earlier file is written out again unchanged.
 */
#include "app/frames_index.h"

#include <cstdio>

#include "driver/decimal_number.h"

namespace {
constexpr const char* kHeader = "frame,ticks,step\n";
}  // namespace

void FramesIndex::set(int64_t frame, int32_t ticks, const char* step) {
  char row[96];
  std::snprintf(row, sizeof row, "%lld,%d,%s", static_cast<long long>(frame), ticks, step);
  rows_[frame] = row;
}

std::string FramesIndex::text() const {
  std::string text = kHeader;
  for (const auto& [frame, row] : rows_) text += row + "\n";
  return text;
}

std::map<int64_t, std::string> FramesIndex::read_rows(std::string_view text) {
  std::map<int64_t, std::string> rows;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A row of ours: a frame number, ticks (the end card's may restart at
    // 0, never below) and a step name.
    const size_t first = line.find(','), second = line.find(',', first + 1);
    // With no comma at all, first + 1 wraps to 0 and second is npos too. In "70,140,fade" the
    // commas sit at 2 and 6, so ticks is "140"; "70,140," has no step and is skipped.
    if (first == std::string_view::npos || second == std::string_view::npos || second + 1 >= line.size())
      continue;
    DecimalNumber frame, ticks;
    if (!read_decimal(line.substr(0, first), &frame) || !frame.is_whole() || frame.negative ||
        !read_decimal(line.substr(first + 1, second - first - 1), &ticks) || !ticks.is_whole() || ticks.negative)
      continue;
    // A frame number met twice keeps its later line.
    rows[frame.whole] = std::string(line);
  }
  return rows;
}
