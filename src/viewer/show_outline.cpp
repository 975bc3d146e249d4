/*
 * Finds a frame's chapter by walking the ascending starts; an empty list also gives 0, so callers
 * check before indexing.
 */
#include "viewer/show_outline.h"

size_t ShowOutline::chapter_at(int64_t frame) const {
  size_t k = 0;
  while (k + 1 < starts.size() && starts[k + 1] <= frame) ++k;
  return k;
}
