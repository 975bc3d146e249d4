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

void place_keys(const std::vector<std::string>& keys, int width_cells, int line_h, int line_step,
                OverlayLayout* l) {
  if (keys.empty() || width_cells < 4) return;
  const int s = l->glyph_scale;
  int longest = 0;
  for (int k = 0, y = 2 * l->margin; k < static_cast<int>(keys.size()); ++k, y += line_step) {
    if (y + line_h > l->panel.y - l->margin) break;  // the rest does not fit above the panel
    std::string text = keys[static_cast<size_t>(k)];
    if (static_cast<int>(text.size()) > width_cells) text = text.substr(0, static_cast<size_t>(width_cells - 3)) + "...";
    const int w = static_cast<int>(text.size()) * kCell * s;
    longest = std::max(longest, w);
    l->key_texts.push_back({text, {l->margin, y, w, line_h}});
  }
  if (l->key_texts.empty()) return;
  const OverlayRect& last = l->key_texts.back().box;
  l->keys_panel = {0, l->margin, std::min(longest + 2 * l->margin, 2 * l->margin + width_cells * kCell * s),
                   last.y + last.h};  // a margin above the first line and below the last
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
  const Field order[] = {{&view.time, false}, {&view.state, true},  {&view.note, true},
                         {&view.view, false}, {&view.volume, true}, {&view.title, false}};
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
  place_keys(view.keys, width_cells, line_h, line_step, &l);
  return l;
}
