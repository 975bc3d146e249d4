// A small plain drawing kit for the views: a scaled frame, false-colour
// fields, dots, lines, arrows, triangles, iso-lines and a palette strip, all
// clipped to the canvas and worked out the same way on every machine.
#pragma once

#include <cstdint>

#include "scenes/view_canvas.h"

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct ViewRect {
  int x, y, width, height;
};

// Where a field of field_width x field_height cells (the frame: 320 x 200)
// lies on the canvas: cell (i, j) covers [x(i), x(i + 1)) x [y(j), y(j + 1)).
struct FieldMap {
  double x0, y0, scale_x, scale_y;
  double x(double field_x) const { return x0 + field_x * scale_x; }
  double y(double field_y) const { return y0 + field_y * scale_y; }
};
FieldMap field_map(const ViewRect& rect, int field_width, int field_height);

ViewRect whole_canvas(const ViewCanvas& canvas);
// The cell of a field of `field_size` cells shown by canvas pixel `pixel` of
// a span of `span` pixels: the nearest-neighbour rule draw_field uses.
inline int field_cell(int pixel, int span, int field_size) {
  return static_cast<int>(static_cast<int64_t>(pixel) * field_size / span);
}

void fill_canvas(ViewCanvas& canvas, Rgb colour);
void fill_rect(ViewCanvas& canvas, const ViewRect& rect, Rgb colour);
void put_pixel(ViewCanvas& canvas, int x, int y, Rgb colour);
Rgb pixel_at(const ViewCanvas& canvas, int x, int y);

// The frame scaled into `rect` (nearest neighbour), each colour times
// percent / 100, so what is drawn over it stands out.
void draw_frame(ViewCanvas& canvas, const ViewRect& rect, const ViewFrame& frame, int percent);

// The canvas rows and columns a rect covers, clipped, with the field cell
// each canvas column shows; the shared walk of draw_field and draw_frame.
struct FieldWalk {
  int x0, x1, y0, y1;  // canvas pixels [x0, x1) x [y0, y1)
  int cells[8192];     // the field column of canvas column x0 + k
};
void start_field_walk(const ViewCanvas& canvas, const ViewRect& rect, int field_width, FieldWalk* walk);
// A colour as the four bytes red, green, blue, 0 in memory order, so a
// pixel is written with one store.
struct PixelWord {
  uint8_t bytes[4];
};
inline PixelWord pixel_word(Rgb c) { return {{c.r, c.g, c.b, 0}}; }
// Writes one canvas row from a row of cell colours through the walk.
void write_field_row(ViewCanvas& canvas, const FieldWalk& walk, int y, const PixelWord* cell_colours);
// Copies canvas row `from` over row `y` within the walk's columns.
void repeat_row(ViewCanvas& canvas, const FieldWalk& walk, int from, int y);

// A field of colours scaled into `rect`, nearest neighbour: colour_at(i, j)
// for cell (i, j), asked once per cell; canvas rows that show the same field
// row are copies. Fields are at most 8192 cells wide.
template <class ColourAt>
void draw_field(ViewCanvas& canvas, const ViewRect& rect, int field_width, int field_height, ColourAt colour_at) {
  static FieldWalk walk;
  static PixelWord row[8192];
  start_field_walk(canvas, rect, field_width, &walk);
  int last_j = -1, last_y = -1;
  for (int y = walk.y0; y < walk.y1; ++y) {
    const int j = field_cell(y - rect.y, rect.height, field_height);
    if (j == last_j) {
      repeat_row(canvas, walk, last_y, y);
      continue;
    }
    for (int i = 0; i < field_width; ++i) row[i] = pixel_word(colour_at(i, j));
    write_field_row(canvas, walk, y, row);
    last_j = j;
    last_y = y;
  }
}

// The false-colour ramp: 256 steps from deep blue through cyan, green and
// yellow to red. ramp_of places v on it between lo and hi (clamped).
Rgb ramp_colour(int step);
Rgb ramp_of(double v, double lo, double hi);
// Signed values: blue below zero, black at zero, orange above, full at
// +-limit (clamped).
Rgb signed_of(double v, double limit);

void draw_line(ViewCanvas& canvas, double x0, double y0, double x1, double y1, Rgb colour, int thickness);
void draw_dot(ViewCanvas& canvas, double x, double y, double radius, Rgb colour);
void draw_circle(ViewCanvas& canvas, double x, double y, double radius, Rgb colour);
// A line from (x0, y0) to (x1, y1) with a head at the end.
void draw_arrow(ViewCanvas& canvas, double x0, double y0, double x1, double y1, Rgb colour);
// Flat fill of the pixels whose centres lie inside the triangle.
void fill_triangle(ViewCanvas& canvas, const double xs[3], const double ys[3], Rgb colour);
void outline_rect(ViewCanvas& canvas, double x0, double y0, double x1, double y1, Rgb colour, int thickness);

// The 256 palette entries across `rect`, entry 0 at the left.
void draw_palette_strip(ViewCanvas& canvas, const ViewRect& rect, const uint8_t* palette_rgb);

// A field of fixed-point values, one per cell: cell (i, j) holds
// values[j * width + i] / 2^fraction_bits.
struct FixedField {
  const int32_t* values;
  int width, height, fraction_bits;
};
// Lines where the field (taken at each cell's centre) crosses a multiple of
// 2^spacing_bits, drawn through `map` by marching squares between
// neighbouring centres. fraction_bits + spacing_bits is from 0 to 31.
void draw_iso_lines(ViewCanvas& canvas, const FieldMap& map, const FixedField& field, int spacing_bits, Rgb colour,
                    int thickness);

// A line thickness that reads at this canvas size: 1 px per 640 columns.
int stroke_for(const ViewCanvas& canvas);
