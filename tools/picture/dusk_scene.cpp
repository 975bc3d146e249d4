#include "dusk_scene.h"

#include <algorithm>
#include <cmath>

#include "noise.h"

namespace {

constexpr double kMoonX = 218, kMoonY = 62, kMoonR = 46;
constexpr double kWaterline = 150;

double moon_glow(double x, double y) {
  const double dx = x - kMoonX, dy = y - kMoonY;
  const double r2 = kMoonR * kMoonR;
  return r2 / (dx * dx + dy * dy + r2);
}

// Hills: ridge heights as rows, from noise along x.
double far_ridge(double x) { return 108 + 26 * fractal_noise(x / 64.0, 0.5, 6, 11); }
double mid_ridge(double x) { return 126 + 22 * fractal_noise(x / 38.0, 3.7, 6, 23); }
// The near shore on the left rises to the tree's knoll.
double knoll(double x) {
  const double u = (x - 12) / 140.0;
  return 128 + 42 * u * u + 8 * (fractal_noise(x / 16.0, 9.1, 4, 37) - 0.5);
}
// The far bank at the bottom right.
double bank(double x) {
  return 200 - 18 * smoothstep(210, 320, x) + 4 * (fractal_noise(x / 12.0, 2.3, 4, 41) - 0.5);
}

}  // namespace

DuskScene::DuskScene() {
  // The moonlark crosses the lower left of the moon; two more fly far off.
  birds_.push_back(moonlark_outline(194, 82, 1.15, 0.9781476007338057, -0.20791169081775934));
  birds_.push_back(moonlark_outline(118, 46, 0.32, 0.9945218953682733, 0.10452846326765347));
  birds_.push_back(moonlark_outline(134, 36, 0.26, 0.9876883405951378, -0.15643446504023087));
  tree_ = grow_tree({46, 131}, 64, 7, 5);
  tree_box_ = {tree_[0].from.x, tree_[0].from.y, tree_[0].from.x, tree_[0].from.y};
  for (const Branch& b : tree_)
    for (const Point& p : {b.from, b.to}) {
      const double pad = b.width_from;
      tree_box_.left = std::min(tree_box_.left, p.x - pad);
      tree_box_.right = std::max(tree_box_.right, p.x + pad);
      tree_box_.top = std::min(tree_box_.top, p.y - pad);
      tree_box_.bottom = std::max(tree_box_.bottom, p.y + pad);
    }
  // Grass blades rooted just below the knoll's crest.
  for (int i = 0; i < 70; ++i) {
    const double bx = 150 * lattice_hash(i, 7, 73);
    blades_.push_back({bx, knoll(bx) + 1.5, 4 + 12 * lattice_hash(i, 8, 73),
                       6 * (lattice_hash(i, 9, 73) - 0.5)});
  }
}

double DuskScene::sky(double x, double y) const {
  const double g = std::clamp(y / kWaterline, 0.0, 1.0);
  double t = 0.04 + 0.62 * g * g * (1.6 - 0.6 * g) + 0.30 * moon_glow(x, y);
  // Stars in the dark upper sky: at most one in each 8 x 8 cell.
  const int cx = static_cast<int>(std::floor(x / 8)), cy = static_cast<int>(std::floor(y / 8));
  const double sx = cx * 8 + 8 * lattice_hash(cx, cy, 3), sy = cy * 8 + 8 * lattice_hash(cx, cy, 4);
  const double bright = lattice_hash(cx, cy, 5);
  if (bright > 0.45 && (x - sx) * (x - sx) + (y - sy) * (y - sy) < 0.36)
    t += (0.25 + 0.5 * bright) * (1 - smoothstep(30, 100, y)) * (1 - smoothstep(0.25, 0.6, moon_glow(x, y)));
  // Long streaks of cloud, dark against the glow, their edges lit by the moon.
  const double n = fractal_noise(x / 72.0, y / 8.5, 6, 7);
  const double band = smoothstep(58, 84, y) * (1 - smoothstep(112, 134, y));
  const double cloud = smoothstep(0.48, 0.66, n) * band;
  const double cloud_tone = 0.55 * t + 0.22 * moon_glow(x, y) + 0.25 * (n - 0.5);
  t = mix(t, cloud_tone, cloud);
  return t;
}

double DuskScene::moon(double x, double y, double under) const {
  const double nx = (x - kMoonX) / kMoonR, ny = (y - kMoonY) / kMoonR;
  const double d2 = nx * nx + ny * ny;
  if (d2 >= 1.0) return under;
  const double z = std::sqrt(1.0 - d2);
  double t = 0.80 + 0.20 * z;
  // Dark seas, then craters with a shaded floor and a bright rim.
  const double sea = fractal_noise(nx * 2.1 + 5, ny * 2.1 + 5, 6, 17);
  t -= 0.22 * smoothstep(0.48, 0.62, sea);
  for (int i = 0; i < 18; ++i) {
    const double ccx = 1.6 * lattice_hash(i, 1, 19) - 0.8, ccy = 1.6 * lattice_hash(i, 2, 19) - 0.8;
    const double cr = 0.04 + 0.12 * lattice_hash(i, 3, 19) * lattice_hash(i, 4, 19);
    const double dx = nx - ccx, dy = ny - ccy;
    const double dc = std::sqrt(dx * dx + dy * dy) / cr;
    // Lit from the lower left: the floor darkens toward the upper left.
    if (dc < 1.0) t -= 0.06 * (1 - dc * dc) + 0.05 * (dx + dy) / cr;
    else if (dc < 1.18) t += 0.035;
  }
  // A thin veil of cloud over the moon's lower half.
  const double veil = smoothstep(0.5, 0.7, fractal_noise(x / 60.0, y / 5.0, 5, 29)) * smoothstep(70, 90, y);
  t = mix(t, 0.6 * t, veil);
  return std::clamp(t, 0.0, 1.0);
}

double DuskScene::above_water(double x, double y) const {
  double t = moon(x, y, sky(x, y));
  for (const auto& bird : birds_)
    if (inside_outline(bird, x, y)) t = 0.02;
  const double far = far_ridge(x), mid = mid_ridge(x);
  if (y > far) {
    // Far hills: pale with haze, a lit crest, a little texture.
    const double below = y - far;
    t = 0.36 - 0.10 * smoothstep(0, 30, below) + 0.10 * (1 - smoothstep(0, 2.5, below)) +
        0.10 * (fractal_noise(x / 9.0, y / 4.0, 4, 31) - 0.5);
  }
  if (y > mid) {
    const double below = y - mid;
    t = 0.17 + 0.08 * (1 - smoothstep(0, 2.0, below)) + 0.12 * (fractal_noise(x / 6.0, y / 3.0, 4, 43) - 0.5) +
        0.14 * smoothstep(kWaterline - 10, kWaterline, y);  // mist on the water
  }
  return t;
}

double DuskScene::lake(double x, double y) const {
  const double k = (y - kWaterline) / (200 - kWaterline);  // 0 at the waterline, 1 nearest
  // The mirror image, broken by ripples that grow toward the viewer.
  const double wx = (fractal_noise(x / 22.0, y / 1.4, 3, 53) - 0.5) * (3 + 14 * k);
  const double wy = (value_noise(x / 30.0, y / 1.1, 59) - 0.5) * (1 + 5 * k);
  double t = 0.72 * above_water(x + wx, 2 * kWaterline - y + wy) * (1 - 0.35 * k);
  t *= 0.82 + 0.36 * value_noise(x / 28.0, y * 0.8, 61);
  // The moon's glitter path: bright broken dashes in a widening column.
  const double width = 6 + 46 * k;
  const double across = std::abs(x - kMoonX) / width;
  if (across < 1.0) {
    const double dash = value_noise(x / (2 + 4 * k), y * 1.2, 67);
    if (dash > 0.58 + 0.35 * across * across) t = std::max(t, 0.96 - 0.3 * across);
  }
  return t;
}

double DuskScene::near_shore(double x, double y, double under) const {
  const double top = knoll(x);
  double t = under;
  if (y > top && x < 175) {
    // Dark ground with its crest caught by the moonlight.
    t = 0.03 + 0.16 * (1 - smoothstep(0, 1.6, y - top)) * smoothstep(0, 120, x) +
        0.05 * fractal_noise(x / 5.0, y / 5.0, 3, 71);
  }
  // Grass blades on the knoll: thin wedges leaning a little.
  for (const Blade& b : blades_) {
    const double u = (b.y - y) / b.height;
    if (u < 0 || u > 1) continue;
    if (std::abs(x - (b.x + b.lean * u * u)) < 0.7 * (1 - u)) t = 0.03;
  }
  if (x >= tree_box_.left && x <= tree_box_.right && y >= tree_box_.top && y <= tree_box_.bottom)
    for (const Branch& b : tree_)
      if (on_branch(b, x, y)) t = 0.01;
  const double far_bank = bank(x);
  if (y > far_bank)
    t = 0.04 + 0.12 * (1 - smoothstep(0, 1.6, y - far_bank)) + 0.05 * fractal_noise(x / 4.0, y / 4.0, 3, 79);
  return t;
}

double DuskScene::tone(double x, double y) const {
  const double scene = y < kWaterline ? above_water(x, y) : lake(x, y);
  return std::clamp(near_shore(x, y, scene), 0.0, 1.0);
}
