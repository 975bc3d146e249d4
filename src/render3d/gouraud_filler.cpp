#include "render3d/gouraud_filler.h"

#include <utility>

#include "frame/shared.h"
#include "render3d/span_fill.h"

namespace {

// The filler's arithmetic is 32-bit and wraps; products and shifted values are
// formed in 64 bits and brought back to 32 bits explicitly so nothing relies on
// signed overflow.
constexpr int64_t kOne = 65536;  // 1.0 in 16.16

int32_t wrap32(int64_t v) { return static_cast<int32_t>(v); }

// The 16.16 per-row step of a quantity that changes by `delta` over `rows`.
int32_t per_row_step(int32_t delta, int32_t rows) {
  return wrap32(int64_t{delta} * kOne / rows);
}

// One edge as it steps down the rows from its upper corner.
struct ActiveEdge {
  int32_t x = 0;
  int32_t x_step = 0;
  int32_t colour = 0;
  int32_t colour_step = 0;
  int32_t rows = 0;
};

// A side of the triangle: its one or two edges as a corner chain, and the
// edge being walked. Edges of zero height are passed over.
struct Side {
  const tri_vertex* corners[3];
  int corner_count;
  int next_upper = 0;  // upper corner of the edge to set up next
  ActiveEdge edge;

  // Sets up the next edge with a non-zero height; false when none is left.
  bool start_next_edge(bool with_colour) {
    while (next_upper + 1 < corner_count) {
      const tri_vertex& u = *corners[next_upper];
      const tri_vertex& w = *corners[next_upper + 1];
      ++next_upper;
      const int32_t h = w.y - u.y;
      if (h == 0) continue;
      edge.x = wrap32(int64_t{u.x} * kOne);
      edge.x_step = per_row_step(w.x - u.x, h);
      edge.rows = h;
      if (with_colour) {
        edge.colour = wrap32(int64_t{u.colour} * kOne);
        edge.colour_step = per_row_step(w.colour - u.colour, h);
      }
      return true;
    }
    return false;
  }

  // Moves one row down; false when the side has run out of edges.
  bool advance(bool with_colour) {
    if (--edge.rows > 0) {
      edge.x = wrap32(int64_t{edge.x} + edge.x_step);
      if (with_colour) edge.colour = wrap32(int64_t{edge.colour} + edge.colour_step);
      return true;
    }
    return start_next_edge(with_colour);
  }
};

// Writes one row's span. The accumulator is 8.8 and wraps at 16 bits; its
// high byte is the pixel. A span clipped at column 0 keeps the edge's colour
// at its first pixel rather than the colour the clipped part would reach.
void draw_span(uint8_t* row, int32_t left_x, int32_t right_x, int32_t left_colour,
               int32_t gradient) {
  int32_t xl = left_x >> 16;
  if (xl < 0) xl = 0;
  const int32_t count = right_x > (319 << 16) ? 319 - xl : (right_x >> 16) - xl;
  if (count <= 0) return;
  const uint16_t start = static_cast<uint16_t>(left_colour >> 8);
  const uint16_t step = static_cast<uint16_t>(gradient >> 8);
  uint8_t* out = row + xl;
  fill_span(out, count, start, step);
}

}  // namespace

void fill_gouraud_triangle(tri_vertex p0, tri_vertex p1, tri_vertex p2) {
  // Three compare-and-swaps, strictly greater only: the order of corners on
  // one row is part of the result (it picks which edge is skipped).
  if (p0.y > p1.y) std::swap(p0, p1);
  if (p0.y > p2.y) std::swap(p0, p2);
  if (p1.y > p2.y) std::swap(p1, p2);
  const tri_vertex& top = p0;
  const tri_vertex& mid = p1;
  const tri_vertex& bottom = p2;

  const int32_t height = bottom.y - top.y;
  if (height == 0) return;
  // How far down the long edge the middle row lies, and the signed width from
  // the middle corner to the long edge on that row.
  const int32_t t = wrap32(int64_t{mid.y - top.y} * kOne / height);
  int32_t w = wrap32(int64_t{bottom.x - top.x} * t + int64_t{top.x - mid.x} * kOne);
  if (w == 0) return;

  Side left;
  Side right;
  if (w < 0) {  // long edge on the left
    left.corners[0] = &top;
    left.corners[1] = &bottom;
    left.corner_count = 2;
    right.corners[0] = &top;
    right.corners[1] = &mid;
    right.corners[2] = &bottom;
    right.corner_count = 3;
    if (w > -4096) w = -4096;
  } else {
    left.corners[0] = &top;
    left.corners[1] = &mid;
    left.corners[2] = &bottom;
    left.corner_count = 3;
    right.corners[0] = &top;
    right.corners[1] = &bottom;
    right.corner_count = 2;
    if (w < 4096) w = 4096;
  }
  // At least 1/16 pixel of width keeps the gradient of a sliver bounded.

  // The colour change per pixel, the same on every row.
  const int32_t d = wrap32(int64_t{bottom.colour - top.colour} * t +
                           int64_t{top.colour - mid.colour} * kOne);
  const int32_t gradient = wrap32(int64_t{d} * kOne / w);

  // Each side has an edge of non-zero height: the long edge spans the whole
  // height and the two short ones add up to it.
  left.start_next_edge(true);
  right.start_next_edge(false);

  for (int32_t y = top.y;; ++y) {
    if (y >= kScreenHeight) return;
    if (y >= 0) {
      draw_span(back_buffer + y * kScreenWidth, left.edge.x, right.edge.x, left.edge.colour,
                gradient);
    }
    // Rows above the frame are not drawn but still step the edges.
    if (!left.advance(true)) return;
    if (!right.advance(false)) return;
  }
}
