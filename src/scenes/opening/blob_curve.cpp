#include "scenes/opening/blob_curve.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "frame/frame_services.h"
#include "frame/shared.h"
#include "scenes/opening/blob_constants.h"
#include "scenes/opening/blob_points.h"
#include "scenes/opening/blob_sprite.h"
#include "scenes/twofold.h"

using namespace blob;
using namespace twofold;

CurvePoint curve_points[kCurvePoints];

namespace {

// blob_sprite with each row padded to 16 bytes of which the last 3 are 0, so
// a row is stamped as one 16-byte saturating add.
struct WideSprite {
  uint8_t value[kSpriteSize][16];
};

constexpr WideSprite make_wide_sprite() {
  WideSprite w{};
  for (int r = 0; r < kSpriteSize; ++r) {
    for (int c = 0; c < kSpriteSize; ++c) w.value[r][c] = blob_sprite.value[r][c];
  }
  return w;
}

constexpr WideSprite wide_sprite = make_wide_sprite();

// Corners up to here leave room for the 3 padding bytes in the same row.
constexpr int32_t kMaxWideCornerX = kScreenWidth - 16;

// Byte arithmetic is exact here: targets are at most 63 and sprite values at
// most 8, so a sum never leaves a byte. Written this way, with a width known
// at compile time and the row and the sprite declared apart, GCC and clang
// (for WebAssembly SIMD too) turn a row into one vector add and one minimum.
template <int kWidth>
inline void saturating_add_row(uint8_t* __restrict target, const uint8_t* __restrict add) {
  for (int c = 0; c < kWidth; ++c) {
    const uint8_t v = static_cast<uint8_t>(target[c] + add[c]);
    target[c] = v < kSaturation ? v : kSaturation;
  }
}

// out[p] for the n positions from in: the byte itself, its right neighbour and
// the bytes one row below and above, averaged, one step darker. Four values of
// at most 63 sum to at most 252, so the sum fits a byte and the compiler can
// do sixteen positions per vector; the restrict qualifiers tell it the frames
// are distinct.
void smooth_span(const uint8_t* __restrict in, uint8_t* __restrict out, int n) {
  for (int p = 0; p < n; ++p) {
    const uint8_t sum =
        static_cast<uint8_t>(in[p] + in[p + 1] + in[p + kScreenWidth] + in[p - kScreenWidth]);
    const uint8_t v = sum >> 2;
    out[p] = static_cast<uint8_t>(v - (v != 0));
  }
}

}  // namespace

namespace {

// cos and sin of k * step for k = 0, 1, 2, ...: each call turns the pair on by
// one step. In extended precision the pair drifts by about 1e-16 over the
// curve's 800 steps, far below the 6e-8 that the float results keep.
struct Phasor {
  long double c = 1.0L, s = 0.0L;
  long double step_c, step_s;
  explicit Phasor(long double step) : step_c(cosl(step)), step_s(sinl(step)) {}
  void advance() {
    const long double c2 = c * step_c - s * step_s;
    s = s * step_c + c * step_s;
    c = c2;
  }
};

// The frame's factors A, B and C, each a float, from the tick.
struct CurveFactors {
  float a, b, c;
};

CurveFactors extended_factors(int32_t t) {
  const long double time = static_cast<long double>(t) * kTimeScale;
  return {static_cast<float>(time * kInvTwoPi), static_cast<float>(sinl(time)),
          static_cast<float>(sinl(kTwo * time))};
}

}  // namespace

void build_curve_points_extended(int32_t t) {
  const CurveFactors f = extended_factors(t);
  // x_i = 60 sin(u a) and y_i = 40 (sin(u b) + cos(u c)) with u = i du. The
  // angles grow by du a, du b and du c from one point to the next, so the
  // three waves are turned on step by step instead of taking 2400 sines.
  // One wave per loop, so that each loop's values fit the eight extended-
  // precision registers.
  static long double wave_b_sines[kCurvePoints];
  Phasor wave_x(static_cast<long double>(kParameterStep) * f.a);
  for (int i = 0; i < kCurvePoints; ++i) {
    curve_points[i].x = static_cast<float>(kAmplitudeX * wave_x.s);
    wave_x.advance();
  }
  Phasor wave_b(static_cast<long double>(kParameterStep) * f.b);
  for (int i = 0; i < kCurvePoints; ++i) {
    wave_b_sines[i] = wave_b.s;
    wave_b.advance();
  }
  Phasor wave_c(static_cast<long double>(kParameterStep) * f.c);
  for (int i = 0; i < kCurvePoints; ++i) {
    curve_points[i].y = static_cast<float>(kAmplitudeY * (wave_b_sines[i] + wave_c.c));
    wave_c.advance();
  }
}

namespace {

// --- the curve and the rotation in double precision ------------------------------
//
// Where long double is emulated in software (WebAssembly) the extended forms
// above cost most of a frame; where it is the x87 unit they are slower than
// SSE2 doubles. The double forms below give the same floats, and prove it
// value by value: each double result comes with a bound on how far it can lie
// from the exact value, and the extended result lies even closer to it. When
// no float rounding boundary lies within that bound, both round to the same
// float; otherwise the frame's values are taken in extended precision after
// all (a few frames in a hundred, at a point near zero or a boundary).

// For a double rounded once from an exact value that extended precision holds
// exactly or rounds once to 64 bits: both round on to the same float unless the
// double landed on a float midpoint (the rounding to 53 or 64 bits cannot step
// over one, as midpoints lie on both grids) or is too small for normal floats.
// Zero is exact in both. Integer operations only, so loops over it vectorise.
inline bool rounds_like_extended(double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  const uint64_t magnitude = bits & 0x7FFFFFFFFFFFFFFF;
  const bool midpoint = (bits & 0x1FFFFFFF) == 0x10000000;
  const bool normal_float = magnitude >= (uint64_t{1023 - 120} << 52);
  return magnitude == 0 || (normal_float & !midpoint);
}

// The float nearest to a value given in double precision within `error`, or
// the extended form when that float is in doubt.
template <typename Extended>
inline float nearest_float(double v, double error, Extended extended) {
  return rounds_safely(v, error) ? static_cast<float>(v) : extended();
}

// Ticks up to 2^29 in size times a float constant are exact in a double.
constexpr int32_t kExactTickLimit = 1 << 29;

struct TwofoldTurn {
  Twofold c, s;
};

inline TwofoldTurn compose(const TwofoldTurn& p, const TwofoldTurn& q) {
  return {add(mul(p.c, q.c), negate(mul(p.s, q.s))), add(mul(p.s, q.c), mul(p.c, q.s))};
}

// One wave's cos and sin of k * step, k = 0..799, in doubles. Every 32nd pair
// is an anchor, turned on from the last in double-double from the step's own
// cosine and sine (turn_by); the 31 pairs between are turned on from
// their anchor in doubles.
//
// Error: the step's cosine and sine are within 2^-63 of the truth (2^-100
// from the series), so 800 steps of double-double turning stay within 1e-16 at an
// anchor before it is rounded to doubles (1.2e-16 more); each of the 31 double
// steps adds at most 3 units of 2^-53 and 2^-53 for the step's own rounding
// to doubles. So every pair is within 1.4e-14 of the exact cos and sin, and
// the extended form's stepping, within 2e-16 of them, lies within 1.45e-14.
constexpr int kAnchorEvery = 32;
constexpr double kWaveError = 1.45e-14;
static_assert(kWaveError > 2.2e-16 + 1.2e-16 + (kAnchorEvery - 1) * 4 * 0x1p-53 + 2e-16);

struct DoubleWave {
  alignas(16) double c[kCurvePoints];
  alignas(16) double s[kCurvePoints];
};

// cos and sin of the step. A step up to 1/8 in size (every tick of the scene
// and far around it: |A|, |B| and |C| stay below 1 there, du is 0.047) takes
// ten terms of each series in double-double, within 2^-100 of the truth and
// without the extended-precision sine, which WebAssembly emulates in
// software; a larger one, extended precision's cosl and sinl.
TwofoldTurn turn_by(long double step) {
  const double x = static_cast<double>(step);  // du times a float: exact
  if (!(std::fabs(x) <= 0.125)) return {from_long_double(cosl(step)), from_long_double(sinl(step))};
  const Twofold x2 = two_product(x, x);
  Twofold c = exact(1.0), s = exact(x), term_c = exact(1.0), term_s = exact(x);
  for (int n = 1; n <= 10; ++n) {
    term_c = divide(mul(term_c, x2), (2.0 * n - 1) * (2.0 * n));
    term_s = divide(mul(term_s, x2), (2.0 * n) * (2.0 * n + 1));
    if (n % 2 == 1) {
      c = sub(c, term_c);
      s = sub(s, term_s);
    } else {
      c = add(c, term_c);
      s = add(s, term_s);
    }
  }
  return {c, s};
}

// The runs of kRuns anchors, from `base` on, for the three waves at once.
// Their chains are independent, so the unit works on all of them together;
// each pair gets the same operations, in the same order, as in a run of its
// own.
template <int kRuns>
void turn_runs(int base, const double (&step_c)[3], const double (&step_s)[3],
               TwofoldTurn (&anchor)[3], const TwofoldTurn (&leap)[3], DoubleWave (&out)[3]) {
  double c[3][kRuns], s[3][kRuns];
  for (int w = 0; w < 3; ++w) {
    for (int r = 0; r < kRuns; ++r) {
      c[w][r] = anchor[w].c.hi;
      s[w][r] = anchor[w].s.hi;
      anchor[w] = compose(anchor[w], leap[w]);
    }
  }
  for (int k = 0; k < kAnchorEvery; ++k) {
    for (int w = 0; w < 3; ++w) {
      for (int r = 0; r < kRuns; ++r) {
        const int at = base + r * kAnchorEvery + k;
        out[w].c[at] = c[w][r];
        out[w].s[at] = s[w][r];
        const double next_c = c[w][r] * step_c[w] - s[w][r] * step_s[w];
        s[w][r] = s[w][r] * step_c[w] + c[w][r] * step_s[w];
        c[w][r] = next_c;
      }
    }
  }
}

// The three waves together, two runs of each at a time: six independent
// chains keep the unit busy where one run's chain would have it wait on
// each product.
void turn_waves(const long double (&steps)[3], DoubleWave (&out)[3]) {
  double step_c[3], step_s[3];
  TwofoldTurn leap[3], anchor[3];
  for (int w = 0; w < 3; ++w) {
    const TwofoldTurn one = turn_by(steps[w]);
    leap[w] = one;
    for (int k = 1; k < kAnchorEvery; k *= 2) leap[w] = compose(leap[w], leap[w]);
    step_c[w] = one.c.hi;
    step_s[w] = one.s.hi;
    anchor[w] = {{1.0, 0.0}, {0.0, 0.0}};
  }
  static_assert(kCurvePoints % kAnchorEvery == 0);
  int base = 0;
  for (; base + 2 * kAnchorEvery <= kCurvePoints; base += 2 * kAnchorEvery)
    turn_runs<2>(base, step_c, step_s, anchor, leap, out);
  if (base < kCurvePoints) turn_runs<1>(base, step_c, step_s, anchor, leap, out);
}

// The factors in doubles: t * kTimeScale is exact, its sines within a unit
// of 2^-53 (glibc and musl), and t * kTimeScale * kInvTwoPi is rounded once
// (extended precision holds it exactly).
bool double_factors(int32_t t, CurveFactors* f) {
  if (t <= -kExactTickLimit || t >= kExactTickLimit) return false;
  const double time = static_cast<double>(t) * static_cast<double>(kTimeScale);
  const double a = time * static_cast<double>(kInvTwoPi);
  const double b = std::sin(time), c = std::sin(2.0 * time);
  // Zero is exact in both (t = 0); rounds_safely refuses it.
  if (t == 0) {
    *f = {0.0f, 0.0f, 0.0f};
    return true;
  }
  if (!rounds_like_extended(a) || !rounds_safely(b, 0x1p-51) || !rounds_safely(c, 0x1p-51))
    return false;
  *f = {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)};
  return true;
}

}  // namespace

void build_curve_points(int32_t t) {
  CurveFactors f;
  if (!double_factors(t, &f)) {
    build_curve_points_extended(t);
    return;
  }
  static DoubleWave waves[3];
  const long double du = kParameterStep;
  turn_waves({du * f.a, du * f.b, du * f.c}, waves);
  const DoubleWave &wave_x = waves[0], &wave_b = waves[1], &wave_c = waves[2];
  // y = 40 (sin + cos) carries 80 times the waves' error, plus the sum's
  // rounding (2^-53 of 2, times 40) and the product's (2^-53 of 80); x less.
  // kPointError keeps a margin of 6 over that.
  static_assert(kPointError > 6 * (40 * 2 * kWaveError + 160 * 0x1p-53));
  if (!curve_points_from_waves(wave_x.s, wave_b.s, wave_c.c)) build_curve_points_extended(t);
}

bool curve_points_from_waves(const double* sine_x, const double* sine_b, const double* cosine_c) {
#if defined(__SSE2__) && defined(__x86_64__)
  return curve_points_from_waves_sse2(sine_x, sine_b, cosine_c);
#else
  return curve_points_from_waves_scalar(sine_x, sine_b, cosine_c);
#endif
}

void rotate_points(int32_t t_angle) {
  const long double angle = static_cast<long double>(t_angle) * kRotationRate;
  float c, s;
  if (t_angle > -kExactTickLimit && t_angle < kExactTickLimit && t_angle != 0) {
    const double exact_angle = static_cast<double>(t_angle) * static_cast<double>(kRotationRate);
    c = nearest_float(std::cos(exact_angle), 0x1p-51, [&] { return static_cast<float>(cosl(angle)); });
    s = nearest_float(std::sin(exact_angle), 0x1p-51, [&] { return static_cast<float>(sinl(angle)); });
  } else {
    c = static_cast<float>(cosl(angle));
    s = static_cast<float>(sinl(angle));
  }
  // Products of two floats are exact in a double and in extended precision,
  // so x c - y s is rounded once in either. All points go through doubles
  // first; the rare one in doubt is turned again from the saved input.
  static CurvePoint input[kCurvePoints];
  std::memcpy(input, curve_points, sizeof input);
  const double dc = c, ds = s;
  bool all_exact = true;
  for (int i = 0; i < kCurvePoints; ++i) {
    const double x = input[i].x, y = input[i].y;
    const double u = x * dc - y * ds;
    const double v = x * ds + y * dc;
    all_exact &= rounds_like_extended(u) & rounds_like_extended(v);
    curve_points[i] = {static_cast<float>(u), static_cast<float>(v)};
  }
  if (all_exact) return;
  for (int i = 0; i < kCurvePoints; ++i) {
    const double x = input[i].x, y = input[i].y;
    if (!rounds_like_extended(x * dc - y * ds) || !rounds_like_extended(x * ds + y * dc)) {
      const long double lx = input[i].x, ly = input[i].y;
      curve_points[i] = {static_cast<float>(lx * c - ly * s), static_cast<float>(lx * s + ly * c)};
    }
  }
}

namespace {

// stamp_sprite's body, inlined into the frame's loop over the points so the
// sprite's rows stay in registers from one stamp to the next.
[[gnu::always_inline]] inline void stamp_at(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x > kMaxCornerX || y > kMaxCornerY) return;
  uint8_t* const frame = back_buffer;
  if (x <= kMaxWideCornerX) {
    // Rows a screen width apart, all thirteen written out: no table look-up
    // or loop counter per row.
    uint8_t* const corner = frame + row_offsets[y] + x;
#pragma GCC unroll 13
    for (int r = 0; r < kSpriteSize; ++r)
      saturating_add_row<16>(corner + r * kScreenWidth, wide_sprite.value[r]);
  } else {
    for (int r = 0; r < kSpriteSize; ++r)
      saturating_add_row<kSpriteSize>(frame + row_offsets[y + r] + x, wide_sprite.value[r]);
  }
}

}  // namespace

void stamp_sprite(int32_t x, int32_t y) { stamp_at(x, y); }

void smooth_to_screen() {
  smooth_span(back_buffer + kScreenWidth, screen + kScreenWidth, kFrameBytes - 2 * kScreenWidth);
}

void finish_blob_frame(int32_t t_angle) {
  rotate_points(t_angle);
  // Saturating additions of non-negative values give min(total, 63) in any
  // order. Neighbouring points overlap, and a stamp that reads bytes the one
  // before it has just written waits for them. Points eight apart on the
  // curve still often lie within a 16-byte row of each other; taking every
  // 50th point first keeps consecutive stamps apart.
  constexpr int kStride = 50;
  static_assert(kCurvePoints % kStride == 0);
  for (int first = 0; first < kStride; ++first) {
    for (int i = first; i < kCurvePoints; i += kStride) {
      stamp_at(static_cast<int32_t>(std::lrint(curve_points[i].x)) + kOffsetX,
               static_cast<int32_t>(std::lrint(curve_points[i].y)) + kOffsetY);
    }
  }
  smooth_to_screen();
  std::memset(back_buffer, 0, kFrameBytes);
}

void draw_blob_frame(int32_t t_shape, int32_t t_angle) {
  build_curve_points(t_shape);
  finish_blob_frame(t_angle);
}

void blob_curve_scene() {
  do {
    // The shape and the angle each read the clock; the second may be newer.
    build_curve_points(ticks.load());
    finish_blob_frame(ticks.load());
    check_escape();
  } while (ticks.load() <= kBlobEndTick);
}
