// render_warp written out plainly: the row correction summed one column at a
// time and each picture byte fetched as soon as its position is known. The
// reference render_warp must match byte for byte.
#pragma once

void render_warp_plain();
