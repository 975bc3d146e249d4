#include "scenes/draw_kit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The ramp's anchors, evenly spaced over its 256 steps.
constexpr Rgb kRampAnchors[] = {
    {10, 10, 70}, {20, 70, 200}, {0, 190, 220}, {40, 200, 90}, {240, 220, 40}, {250, 120, 20}, {220, 30, 30},
};
constexpr int kAnchorCount = sizeof(kRampAnchors) / sizeof(kRampAnchors[0]);

constexpr std::array<Rgb, 256> make_ramp() {
  std::array<Rgb, 256> ramp{};
  for (int s = 0; s < 256; ++s) {
    // Integer interpolation, so the table is the same whatever the compiler.
    const int scaled = s * (kAnchorCount - 1);
    const int a = scaled / 255, f = scaled % 255;
    const Rgb lo = kRampAnchors[a], hi = kRampAnchors[a + (f > 0 ? 1 : 0)];
    auto mix = [&](int l, int h) { return static_cast<uint8_t>((l * (255 - f) + h * f + 127) / 255); };
    ramp[s] = {mix(lo.r, hi.r), mix(lo.g, hi.g), mix(lo.b, hi.b)};
  }
  return ramp;
}
constexpr std::array<Rgb, 256> kRamp = make_ramp();

// std::floor for a value well inside int64_t's range, as a number: the same
// result, without the library call the lines' inner loops would pay per step.
inline int64_t floor_whole(double v) {
  const int64_t t = static_cast<int64_t>(v);
  return v < static_cast<double>(t) ? t - 1 : t;
}

}  // namespace

FieldMap field_map(const ViewRect& rect, int field_width, int field_height) {
  return {static_cast<double>(rect.x), static_cast<double>(rect.y), static_cast<double>(rect.width) / field_width,
          static_cast<double>(rect.height) / field_height};
}

ViewRect whole_canvas(const ViewCanvas& canvas) { return {0, 0, canvas.width, canvas.height}; }

void put_pixel(ViewCanvas& canvas, int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  uint8_t* p = canvas.rgb + (static_cast<int64_t>(y) * canvas.width + x) * 3;
  p[0] = colour.r;
  p[1] = colour.g;
  p[2] = colour.b;
}

Rgb pixel_at(const ViewCanvas& canvas, int x, int y) {
  const uint8_t* p = canvas.rgb + (static_cast<int64_t>(y) * canvas.width + x) * 3;
  return {p[0], p[1], p[2]};
}

void fill_rect(ViewCanvas& canvas, const ViewRect& rect, Rgb colour) {
  const int x0 = std::max(rect.x, 0), x1 = std::min(rect.x + rect.width, canvas.width);
  const int y0 = std::max(rect.y, 0), y1 = std::min(rect.y + rect.height, canvas.height);
  if (x1 <= x0 || y1 <= y0) return;
  uint8_t* first = canvas.rgb + (static_cast<int64_t>(y0) * canvas.width + x0) * 3;
  for (int x = 0; x < x1 - x0; ++x) {
    first[x * 3] = colour.r;
    first[x * 3 + 1] = colour.g;
    first[x * 3 + 2] = colour.b;
  }
  for (int y = y0 + 1; y < y1; ++y)
    std::memcpy(canvas.rgb + (static_cast<int64_t>(y) * canvas.width + x0) * 3, first, static_cast<size_t>(x1 - x0) * 3);
}

void start_field_walk(const ViewCanvas& canvas, const ViewRect& rect, int field_width, FieldWalk* walk) {
  walk->x0 = std::max(rect.x, 0);
  walk->x1 = std::min({rect.x + rect.width, canvas.width, walk->x0 + 8192});
  walk->y0 = std::max(rect.y, 0);
  walk->y1 = std::min(rect.y + rect.height, canvas.height);
  for (int x = walk->x0; x < walk->x1; ++x) walk->cells[x - walk->x0] = field_cell(x - rect.x, rect.width, field_width);
}

void write_field_row(ViewCanvas& canvas, const FieldWalk& walk, int y, const PixelWord* cell_colours) {
  const int count = walk.x1 - walk.x0;
  if (count <= 0) return;
  uint8_t* line = canvas.rgb + (static_cast<int64_t>(y) * canvas.width + walk.x0) * 3;
  // Every pixel but the last is stored as four bytes, the fourth landing on
  // the next pixel's red, which that pixel's own store then writes: one store
  // a pixel instead of three, and nothing written past the row's last pixel.
  for (int k = 0; k + 1 < count; ++k) std::memcpy(line + k * 3, cell_colours[walk.cells[k]].bytes, 4);
  std::memcpy(line + (count - 1) * 3, cell_colours[walk.cells[count - 1]].bytes, 3);
}

void repeat_row(ViewCanvas& canvas, const FieldWalk& walk, int from, int y) {
  if (walk.x1 <= walk.x0) return;
  std::memcpy(canvas.rgb + (static_cast<int64_t>(y) * canvas.width + walk.x0) * 3,
              canvas.rgb + (static_cast<int64_t>(from) * canvas.width + walk.x0) * 3,
              static_cast<size_t>(walk.x1 - walk.x0) * 3);
}

void fill_canvas(ViewCanvas& canvas, Rgb colour) { fill_rect(canvas, whole_canvas(canvas), colour); }

void draw_frame(ViewCanvas& canvas, const ViewRect& rect, const ViewFrame& frame, int percent) {
  Rgb colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = {static_cast<uint8_t>(frame.palette_rgb[i * 3] * percent / 100),
                  static_cast<uint8_t>(frame.palette_rgb[i * 3 + 1] * percent / 100),
                  static_cast<uint8_t>(frame.palette_rgb[i * 3 + 2] * percent / 100)};
  draw_field(canvas, rect, 320, 200, [&](int x, int y) { return colours[frame.screen[y * 320 + x]]; });
}

Rgb ramp_colour(int step) { return kRamp[static_cast<size_t>(std::clamp(step, 0, 255))]; }

Rgb ramp_of(double v, double lo, double hi) {
  const double t = hi > lo ? (v - lo) / (hi - lo) : 0.0;
  return ramp_colour(static_cast<int>(std::nearbyint(std::clamp(t, 0.0, 1.0) * 255.0)));
}

Rgb signed_of(double v, double limit) {
  const double t = std::clamp(limit > 0 ? v / limit : 0.0, -1.0, 1.0);
  const int k = static_cast<int>(std::nearbyint(std::fabs(t) * 255.0));
  if (t < 0) return {static_cast<uint8_t>(k / 5), static_cast<uint8_t>(k * 3 / 5), static_cast<uint8_t>(k)};
  return {static_cast<uint8_t>(k), static_cast<uint8_t>(k * 3 / 5), static_cast<uint8_t>(k / 6)};
}

void draw_dot(ViewCanvas& canvas, double x, double y, double radius, Rgb colour) {
  const int x0 = static_cast<int>(std::floor(x - radius)), x1 = static_cast<int>(std::ceil(x + radius));
  const int y0 = static_cast<int>(std::floor(y - radius)), y1 = static_cast<int>(std::ceil(y + radius));
  for (int py = y0; py <= y1; ++py)
    for (int px = x0; px <= x1; ++px) {
      const double dx = px + 0.5 - x, dy = py + 0.5 - y;
      if (dx * dx + dy * dy <= radius * radius) put_pixel(canvas, px, py, colour);
    }
}

void draw_circle(ViewCanvas& canvas, double x, double y, double radius, Rgb colour) {
  const int x0 = static_cast<int>(std::floor(x - radius - 1)), x1 = static_cast<int>(std::ceil(x + radius + 1));
  const int y0 = static_cast<int>(std::floor(y - radius - 1)), y1 = static_cast<int>(std::ceil(y + radius + 1));
  for (int py = y0; py <= y1; ++py)
    for (int px = x0; px <= x1; ++px) {
      const double dx = px + 0.5 - x, dy = py + 0.5 - y;
      if (std::fabs(std::sqrt(dx * dx + dy * dy) - radius) <= 0.6) put_pixel(canvas, px, py, colour);
    }
}

void draw_line(ViewCanvas& canvas, double x0, double y0, double x1, double y1, Rgb colour, int thickness) {
  const double dx = x1 - x0, dy = y1 - y0;
  // A line far off the canvas (a point thrown out of the frame) is not walked.
  const double reach = 4.0 * (canvas.width + canvas.height);
  if (std::fabs(x0) > reach || std::fabs(x1) > reach || std::fabs(y0) > reach || std::fabs(y1) > reach) return;
  const int steps = std::max(1, static_cast<int>(-floor_whole(-std::max(std::fabs(dx), std::fabs(dy)))));
  const int before = (thickness - 1) / 2;
  // Every step's square lies within a pixel of the ends' box: when that box
  // is on the canvas the squares are written without a clip per pixel.
  const int left = static_cast<int>(floor_whole(std::min(x0, x1))) - before - 1;
  const int top = static_cast<int>(floor_whole(std::min(y0, y1))) - before - 1;
  const int right = static_cast<int>(floor_whole(std::max(x0, x1))) - before + thickness + 1;
  const int bottom = static_cast<int>(floor_whole(std::max(y0, y1))) - before + thickness + 1;
  const bool inside = left >= 0 && top >= 0 && right <= canvas.width && bottom <= canvas.height;
  if (!inside) {
    for (int s = 0; s <= steps; ++s) {
      const int px = static_cast<int>(floor_whole(x0 + dx * s / steps)) - before;
      const int py = static_cast<int>(floor_whole(y0 + dy * s / steps)) - before;
      for (int ty = 0; ty < thickness; ++ty)
        for (int tx = 0; tx < thickness; ++tx) put_pixel(canvas, px + tx, py + ty, colour);
    }
    return;
  }
  // On the canvas every step's place is at least 1 (the box's left and top
  // edges are at least 0), so rounding toward zero is the floor there. The
  // first step is the start itself: dx * 0 / steps adds nothing.
  const int64_t stride = static_cast<int64_t>(canvas.width) * 3;
  // A row of the square is four-byte stores: one a pixel, the fourth byte on
  // the next pixel's red, which that pixel's store then writes, and the last
  // pixel's store ending at its blue, its first byte the blue before it.
  const uint8_t bytes[4] = {colour.r, colour.g, colour.b, 0};
  const uint8_t tail[4] = {colour.b, colour.r, colour.g, colour.b};
  // The step count as a double, counted in doubles: the same numbers as
  // converting s each step, without the conversions.
  const double count = steps;
  double s = 0;
  int px = static_cast<int>(x0) - before, py = static_cast<int>(y0) - before;
  for (;;) {
    uint8_t* row = canvas.rgb + (static_cast<int64_t>(py) * canvas.width + px) * 3;
    if (thickness == 1) {
      std::memcpy(row, bytes, 3);
    } else {
      for (int ty = 0; ty < thickness; ++ty, row += stride) {
        for (int tx = 0; tx + 1 < thickness; ++tx) std::memcpy(row + tx * 3, bytes, 4);
        std::memcpy(row + thickness * 3 - 4, tail, 4);
      }
    }
    if (++s > count) break;
    px = static_cast<int>(x0 + dx * s / count) - before;
    py = static_cast<int>(y0 + dy * s / count) - before;
  }
}

void draw_arrow(ViewCanvas& canvas, double x0, double y0, double x1, double y1, Rgb colour) {
  const int stroke = stroke_for(canvas);
  draw_line(canvas, x0, y0, x1, y1, colour, stroke);
  const double dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
  if (length < 1.0) {
    draw_dot(canvas, x0, y0, stroke, colour);
    return;
  }
  // Two barbs a third of the length back (at most 8 strokes), 30 degrees out.
  const double head = std::min(length / 3.0, 8.0 * stroke);
  const double ux = dx / length, uy = dy / length;
  const double c = 0.8660254037844386, s = 0.5;
  draw_line(canvas, x1, y1, x1 - head * (ux * c - uy * s), y1 - head * (uy * c + ux * s), colour, stroke);
  draw_line(canvas, x1, y1, x1 - head * (ux * c + uy * s), y1 - head * (uy * c - ux * s), colour, stroke);
}

void fill_triangle(ViewCanvas& canvas, const double xs[3], const double ys[3], Rgb colour) {
  const double area = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0]);
  if (area == 0) return;
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({ys[0], ys[1], ys[2]}))));
  const int y1 = std::min(canvas.height - 1, static_cast<int>(std::ceil(std::max({ys[0], ys[1], ys[2]}))));
  for (int py = y0; py <= y1; ++py) {
    // The span of pixel centres on this row inside the triangle: where the
    // row's centre line meets the edges that cross it.
    const double cy = py + 0.5;
    double lo = 1e300, hi = -1e300;
    for (int e = 0; e < 3; ++e) {
      const int n = (e + 1) % 3;
      const double ya = ys[e], yb = ys[n];
      if ((cy < ya) == (cy < yb)) continue;
      const double x = xs[e] + (xs[n] - xs[e]) * (cy - ya) / (yb - ya);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    if (lo > hi) continue;
    const int first = std::max(0, static_cast<int>(std::ceil(lo - 0.5)));
    const int last = std::min(canvas.width - 1, static_cast<int>(std::floor(hi - 0.5)));
    uint8_t* p = canvas.rgb + (static_cast<int64_t>(py) * canvas.width) * 3;
    for (int x = first; x <= last; ++x) {
      p[x * 3] = colour.r;
      p[x * 3 + 1] = colour.g;
      p[x * 3 + 2] = colour.b;
    }
  }
}

void outline_rect(ViewCanvas& canvas, double x0, double y0, double x1, double y1, Rgb colour, int thickness) {
  draw_line(canvas, x0, y0, x1, y0, colour, thickness);
  draw_line(canvas, x1, y0, x1, y1, colour, thickness);
  draw_line(canvas, x1, y1, x0, y1, colour, thickness);
  draw_line(canvas, x0, y1, x0, y0, colour, thickness);
}

void draw_palette_strip(ViewCanvas& canvas, const ViewRect& rect, const uint8_t* palette_rgb) {
  draw_field(canvas, rect, 256, 1, [&](int i, int) {
    return Rgb{palette_rgb[i * 3], palette_rgb[i * 3 + 1], palette_rgb[i * 3 + 2]};
  });
}

void draw_iso_lines(ViewCanvas& canvas, const FieldMap& map, const FixedField& field, int spacing_bits, Rgb colour,
                    int thickness) {
  // One cell of the marching squares spans four neighbouring centres; a level
  // crosses an edge where it lies between the edge's two values. A value's
  // band between levels is its fixed-point number shifted down (a floor), so
  // the cells whose four corners share one band, most of them, are passed
  // over with integer compares alone. Values and levels are exact doubles, a
  // fixed-point number times a power of two, so a level is crossed between
  // two corners exactly where their integers lie on either side of it.
  const int shift = field.fraction_bits + spacing_bits;
  const double unit = std::ldexp(1.0, -field.fraction_bits), spacing = std::ldexp(1.0, spacing_bits);
  struct Corner {
    double x, y, v;
  };
  // The segments are drawn a batch at a time, in the order they are found,
  // so the search keeps its values in registers across a line's drawing.
  struct Segment {
    double x0, y0, x1, y1;
  };
  constexpr int kBatch = 256;
  Segment batch[kBatch];
  int pending = 0;
  auto flush = [&] {
    for (int k = 0; k < pending; ++k)
      draw_line(canvas, batch[k].x0, batch[k].y0, batch[k].x1, batch[k].y1, colour, thickness);
    pending = 0;
  };
  const int w = field.width;
  for (int j = 0; j + 1 < field.height; ++j) {
    const int32_t* upper = field.values + static_cast<size_t>(j) * w;
    const int32_t* lower = upper + w;
    for (int i = 0; i + 1 < w; ++i) {
      const int32_t b = upper[i] >> shift;
      if (b == upper[i + 1] >> shift && b == lower[i] >> shift && b == lower[i + 1] >> shift) continue;
      const int32_t f[4] = {upper[i], upper[i + 1], lower[i + 1], lower[i]};
      const Corner c[4] = {
          {i + 0.5, j + 0.5, f[0] * unit},
          {i + 1.5, j + 0.5, f[1] * unit},
          {i + 1.5, j + 1.5, f[2] * unit},
          {i + 0.5, j + 1.5, f[3] * unit},
      };
      // The levels from the lowest corner's up to the highest's, each a
      // whole number of steps of 2^shift in the field's own units.
      const int64_t lo = std::min({f[0], f[1], f[2], f[3]}), hi = std::max({f[0], f[1], f[2], f[3]});
      for (int64_t step = -((-lo) >> shift); (step << shift) <= hi; ++step) {
        const int64_t at = step << shift;
        const double level = static_cast<double>(step) * spacing;
        double px[4], py[4];
        int found = 0;
        for (int e = 0; e < 4; ++e) {
          const int n = (e + 1) % 4;
          if ((f[e] < at) == (f[n] < at)) continue;
          const Corner& a = c[e];
          const Corner& b = c[n];
          const double t = (level - a.v) / (b.v - a.v);
          px[found] = map.x(a.x + (b.x - a.x) * t);
          py[found] = map.y(a.y + (b.y - a.y) * t);
          ++found;
        }
        for (int k = 0; k + 1 < found; k += 2) {
          if (pending == kBatch) flush();
          batch[pending++] = {px[k], py[k], px[k + 1], py[k + 1]};
        }
      }
    }
  }
  flush();
}

int stroke_for(const ViewCanvas& canvas) { return std::max(1, canvas.width / 640); }
