#include "viewer/overlay_layout.h"

#include <algorithm>

namespace {

constexpr int kCell = 8;             // a character's width at scale 1
constexpr int kLine = 16;            // its height
constexpr int kGapCells = 2;         // between two fields on a line
constexpr int kTimeCells = 17;       // "0:00.00 / 2:14.95" must fit at the chosen scale
constexpr int kMaxLines = 4;

struct Placed {
  std::string text;
};

struct Line {
  std::vector<Placed> left, right;  // right: from the outside in
  int cells = 0;                    // used, with the gaps
  void add(const std::string& text, bool at_right) {
    int n = static_cast<int>(text.size());
    cells += (left.empty() && right.empty() ? 0 : kGapCells) + n;
    (at_right ? right : left).push_back({text});
  }
  bool fits(int n, int width_cells) const {
    return cells + (left.empty() && right.empty() ? 0 : kGapCells) + n <= width_cells;
  }
};

OverlayLayout frame_of(int out_w, int out_h) {
  OverlayLayout l;
  out_w = std::max(out_w, 1);
  out_h = std::max(out_h, 1);
  // Characters stay readable from a small window to a 4K screen: one text
  // pixel per 360 output rows, fewer when the time would not fit across.
  l.glyph_scale = std::max(1, out_h / 360);
  while (l.glyph_scale > 1 && (kTimeCells + 2) * kCell * l.glyph_scale > out_w) --l.glyph_scale;
  l.margin = kCell * l.glyph_scale;
  l.mark_reach = 2 * l.glyph_scale;
  const int bar_h = std::max(4, 6 * l.glyph_scale);
  l.bar = {l.margin, out_h - l.margin - bar_h, std::max(1, out_w - 2 * l.margin), bar_h};
  l.panel = {0, l.bar.y - l.margin, out_w, out_h - (l.bar.y - l.margin)};
  return l;
}

}  // namespace

OverlayLayout layout_overlay_bar(int out_w, int out_h) { return frame_of(out_w, out_h); }

OverlayLayout layout_overlay(int out_w, int out_h, const OverlayView& view) {
  OverlayLayout l = frame_of(out_w, out_h);
  const int s = l.glyph_scale;
  const int width_cells = std::max(0, out_w - 2 * l.margin) / (kCell * s);
  const int line_h = kLine * s, line_step = line_h + 2 * s;
  // Lines of text above the bar, the first nearest it, as many as fit in the
  // lower half of the output.
  const int first_y = l.bar.y - l.margin - line_h;
  const int room = first_y - out_h / 2;
  const int max_lines = std::clamp(room / line_step + 1, 1, kMaxLines);

  struct Field {
    const OverlayField* field;
    bool right;
  };
  const Field order[] = {{&view.time, false}, {&view.state, true}, {&view.note, true},
                         {&view.volume, true}, {&view.title, false}};
  std::vector<Line> lines;
  for (const Field& f : order) {
    if (f.field->empty()) continue;
    // The fullest form that fits some line; on none, the shortest form cut to
    // a whole line when a new line is still free.
    bool placed = false;
    for (const std::string& form : f.field->forms) {
      const int n = static_cast<int>(form.size());
      for (Line& line : lines)
        if (line.fits(n, width_cells)) {
          line.add(form, f.right);
          placed = true;
          break;
        }
      if (!placed && static_cast<int>(lines.size()) < max_lines && n <= width_cells) {
        lines.emplace_back();
        lines.back().add(form, f.right);
        placed = true;
      }
      if (placed) break;
    }
    if (!placed && static_cast<int>(lines.size()) < max_lines && width_cells >= 4) {
      std::string cut = f.field->forms.back().substr(0, static_cast<size_t>(width_cells - 3)) + "...";
      lines.emplace_back();
      lines.back().add(cut, f.right);
    }
  }

  for (size_t k = 0; k < lines.size(); ++k) {
    const int y = first_y - static_cast<int>(k) * line_step;
    int x = l.margin;
    for (const Placed& p : lines[k].left) {
      const int w = static_cast<int>(p.text.size()) * kCell * s;
      l.texts.push_back({p.text, {x, y, w, line_h}});
      x += w + kGapCells * kCell * s;
    }
    int right = out_w - l.margin;
    for (const Placed& p : lines[k].right) {
      const int w = static_cast<int>(p.text.size()) * kCell * s;
      l.texts.push_back({p.text, {right - w, y, w, line_h}});
      right -= w + kGapCells * kCell * s;
    }
  }
  if (!lines.empty()) {
    const int top = first_y - static_cast<int>(lines.size() - 1) * line_step - l.margin;
    l.panel = {0, top, out_w, out_h - top};
  }
  return l;
}
