#include "platform/live/picture_scaler.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int whole_multiple(int source, int out) {
  int k = out / source;
  return k < 1 ? 1 : k;
}

AxisSamples axis_samples(int source, int out, ScaleFilter filter) {
  AxisSamples s;
  s.index.resize(out);
  s.weight.assign(out, 0);
  if (filter == ScaleFilter::kNearest) {
    for (int i = 0; i < out; ++i) s.index[i] = static_cast<int>(static_cast<int64_t>(i) * source / out);
    return s;
  }
  const int k = whole_multiple(source, out);
  const int64_t middle = static_cast<int64_t>(k) * source;  // the whole-multiple picture
  for (int i = 0; i < out; ++i) {
    // The output pixel's centre on the whole-multiple picture, and the two
    // pixels of it a linear filter blends there.
    double c = (i + 0.5) * static_cast<double>(middle) / out - 0.5;
    int64_t j = static_cast<int64_t>(std::floor(c));
    double t = c - static_cast<double>(j);
    if (j < 0) j = 0, t = 0;
    if (j >= middle - 1) j = middle - 1, t = 0;
    int a = static_cast<int>(j / k), b = static_cast<int>((j + 1) / k);
    int w = static_cast<int>(std::lrint(t * 256));
    if (a == b || w == 0) {
      s.index[i] = a;
    } else if (w == 256) {
      s.index[i] = b;
    } else {
      s.index[i] = a;
      s.weight[i] = w;
    }
  }
  return s;
}

namespace {

uint32_t blend(uint32_t p, uint32_t q, int w) {
  uint32_t rb = ((p & 0xFF00FFu) * (256 - w) + (q & 0xFF00FFu) * w + 0x800080u) >> 8 & 0xFF00FFu;
  uint32_t g = ((p & 0x00FF00u) * (256 - w) + (q & 0x00FF00u) * w + 0x008000u) >> 8 & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

// A whole row of the two rows' blend, (p * (256 - w) + q * w + 128) >> 8 per
// channel as blend() has it; four pixels at a time where SSE2 is there (every
// x86-64), since this is most of the cost at sizes that are not a whole
// multiple of 200 rows.
void blend_rows(const uint32_t* upper, const uint32_t* lower, int w, uint32_t* out, int n) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - w));
  const __m128i take = _mm_set1_epi16(static_cast<short>(w));
  const __m128i half = _mm_set1_epi16(128);
  for (; x + 4 <= n; x += 4) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
    __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
    // Each product and their sum stay below 65536: exact in 16 bits.
    __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), keep),
                                             _mm_mullo_epi16(_mm_unpacklo_epi8(q, zero), take)),
                               half);
    __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), keep),
                                             _mm_mullo_epi16(_mm_unpackhi_epi8(q, zero), take)),
                               half);
    __m128i r = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), r);
  }
#endif
  for (; x < n; ++x) out[x] = blend(upper[x], lower[x], w);
}

}  // namespace

void scale_picture(const uint8_t* pixels, const uint32_t* argb, const AxisSamples& xs, const AxisSamples& ys,
                   uint8_t* out, int pitch, std::vector<uint32_t>* rows) {
  const int out_w = static_cast<int>(xs.index.size());
  const int out_h = static_cast<int>(ys.index.size());
  // Each source row scaled across once, into two slots (the rows a blended
  // output row mixes); output rows that repeat a source row are copied.
  rows->resize(static_cast<size_t>(out_w) * 2);
  int held[2] = {-1, -1};
  auto across = [&](int sy) -> const uint32_t* {
    for (int k = 0; k < 2; ++k)
      if (held[k] == sy) return rows->data() + static_cast<size_t>(k) * out_w;
    int k = held[0] == sy - 1 ? 1 : 0;  // keep the row above when moving down
    uint32_t* row = rows->data() + static_cast<size_t>(k) * out_w;
    const uint8_t* src = pixels + sy * 320;
    for (int x = 0; x < out_w; ++x) {
      uint32_t p = argb[src[xs.index[x]]];
      row[x] = xs.weight[x] ? blend(p, argb[src[xs.index[x] + 1]], xs.weight[x]) : p;
    }
    held[k] = sy;
    return row;
  };
  for (int y = 0; y < out_h; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * pitch);
    int sy = ys.index[y];
    if (!ys.weight[y]) {
      std::memcpy(line, across(sy), static_cast<size_t>(out_w) * 4);
      continue;
    }
    const uint32_t* upper = across(sy);
    const uint32_t* lower = across(sy + 1);
    blend_rows(upper, lower, ys.weight[y], line, out_w);
  }
}
