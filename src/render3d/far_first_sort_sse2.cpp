// The painter's order with SSE2: the exchange sort's result, eight keys at a
// time. sort_faces_far_first chooses it where the machine has SSE2.
#include <algorithm>
#include <cstdint>

#include "render3d/mesh_pipeline.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// One pass of the sort carries a held entry along the list and trades it for
// every later entry whose key beats the highest key seen so far. Seen that
// way, slot j ends the pass with min(key[j], highest key before j), and a slot
// whose key was a new highest receives the entry of the previous such slot.
// Both are prefix maxima, which eight 16-bit lanes work out at once: the
// result is the plain sort's, ties included, at a fraction of its branches.
constexpr int kLanes = 8;
constexpr int16_t kFaceMask = 511;  // face numbers fit in 9 bits
static_assert(kMaxMeshFaces <= 512);

// Keys less the smallest key, so they are >= 0 and the zeros that lane shifts
// bring in never win a maximum; -1 pads the last block.
int16_t lane_keys[kMaxMeshFaces + kLanes];
int16_t lane_faces[kMaxMeshFaces + kLanes];

__m128i prefix_max(__m128i v) {
  v = _mm_max_epi16(v, _mm_slli_si128(v, 2));
  v = _mm_max_epi16(v, _mm_slli_si128(v, 4));
  return _mm_max_epi16(v, _mm_slli_si128(v, 8));
}

__m128i broadcast_last_lane(__m128i v) {
  const __m128i high = _mm_shufflehi_epi16(v, _MM_SHUFFLE(3, 3, 3, 3));
  return _mm_unpackhi_epi64(high, high);
}

// The lane before each lane, with `first` in lane 0.
__m128i shift_in(__m128i v, __m128i first, __m128i lane0) {
  return _mm_or_si128(_mm_slli_si128(v, 2), _mm_and_si128(first, lane0));
}

void lane_pass(int i, int n) {
  const __m128i lane0 = _mm_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0);
  // A record's face is tagged with its lane + 1 above the face bits, so the
  // latest record wins the prefix maximum; the held face carries no tag.
  const __m128i lane_tags = _mm_setr_epi16(1 << 9, 2 << 9, 3 << 9, 4 << 9, 5 << 9, 6 << 9, 7 << 9, 8 << 9);
  const __m128i face_mask = _mm_set1_epi16(kFaceMask);
  __m128i held_key = _mm_set1_epi16(lane_keys[i]);
  __m128i held_face = _mm_set1_epi16(lane_faces[i]);
  for (int j = i + 1; j < n; j += kLanes) {
    __m128i* key_block = reinterpret_cast<__m128i*>(lane_keys + j);
    __m128i* face_block = reinterpret_cast<__m128i*>(lane_faces + j);
    const __m128i keys = _mm_loadu_si128(key_block);
    const __m128i highest = _mm_max_epi16(prefix_max(keys), held_key);
    const __m128i highest_before = shift_in(highest, held_key, lane0);
    const __m128i record = _mm_cmpgt_epi16(keys, highest_before);
    _mm_storeu_si128(key_block, _mm_min_epi16(keys, highest_before));

    const __m128i faces = _mm_loadu_si128(face_block);
    const __m128i tagged = _mm_and_si128(_mm_or_si128(faces, lane_tags), record);
    const __m128i latest = _mm_max_epi16(prefix_max(tagged), held_face);
    const __m128i latest_before = _mm_and_si128(shift_in(latest, held_face, lane0), face_mask);
    _mm_storeu_si128(face_block, _mm_or_si128(_mm_and_si128(record, latest_before),
                                              _mm_andnot_si128(record, faces)));
    held_key = broadcast_last_lane(highest);
    held_face = _mm_and_si128(broadcast_last_lane(latest), face_mask);
  }
  lane_keys[i] = static_cast<int16_t>(_mm_cvtsi128_si32(held_key));
  lane_faces[i] = static_cast<int16_t>(_mm_cvtsi128_si32(held_face));
}

}  // namespace

bool sort_faces_far_first_sse2(visible_face_list& list) {
  const int n = list.count;
  // A count is never negative; testing for it here tells the compiler so.
  if (n <= 0) return true;
  int32_t lowest = list.entries[0].key, top = lowest;
  for (int k = 1; k < n; ++k) {
    lowest = std::min(lowest, list.entries[k].key);
    top = std::max(top, list.entries[k].key);
  }
  if (int64_t{top} - lowest > 32000) return false;
  for (int k = 0; k < n; ++k) {
    lane_keys[k] = static_cast<int16_t>(list.entries[k].key - lowest);
    lane_faces[k] = static_cast<int16_t>(list.entries[k].face);
  }
  for (int k = n; k < n + kLanes; ++k) {
    lane_keys[k] = -1;
    lane_faces[k] = 0;
  }
  for (int i = 0; i + 1 < n; ++i) lane_pass(i, n);
  for (int k = 0; k < n; ++k) list.entries[k] = {lane_faces[k], lane_keys[k] + lowest};
  return true;
}

#endif
