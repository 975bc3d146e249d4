// The page's ?blend: each refresh shows the frames of the two ticks around
// its time, mixed by the viewer core's weight (viewer/frame_blend.h), the
// pair kept by viewer/blend_pair.h.
#include <memory>

#include "platform/web/page.h"
#include "platform/web/web_backend.h"
#include "viewer/frame_blend.h"

void WebBackend::set_blend(bool blend) {
  if (blend && !blend_) blend_ = std::make_unique<BlendPair>();
  if (!blend) blend_.reset();
}

bool WebBackend::blending() const {
  const RefreshGrid& grid = pacer_.grid();
  return blend_ && timer_ && !held_ && !paused_ && !seek_pending_ && grid.fitted() &&
         blending_helps(1.0 / grid.period());
}

void WebBackend::present_blended() {
  static uint32_t mixed[BlendPair::kPixels];
  const uint32_t* shown = blend_->newest();
  int steps = 256;
  if (blending() && blend_->paired()) {
    // The newer frame's weight: how far the clock has gone past its tick at
    // the refresh the picture goes up at.
    const double at = pacer_.presentation(page_now_ms() / 1000.0);
    const double reading = bridging_ ? bridged_at(at) : pacer_.ticks_at(at);
    const double tick = static_cast<double>(periods_fired_ - periods_origin_);
    steps = blend_steps(blend_weight((reading - tick) / kTicksPerSecond));
    if (steps < 256) {
      mix_argb(mixed, blend_->older_pixels(), blend_->newest(), BlendPair::kPixels, steps / 256.0);
      shown = mixed;
    }
  }
  shown_mixed_ = shown == mixed;
  note_blend(shown_mixed_ ? steps : 256);
  page_present(reinterpret_cast<const uint8_t*>(shown), ++frames_presented_);
}

void WebBackend::show_whole() {
  shown_mixed_ = false;
  note_blend(256);
  page_present(reinterpret_cast<const uint8_t*>(blend_->newest()), frames_presented_);
}

void WebBackend::note_blend(int steps) const {
  const RefreshGrid& grid = pacer_.grid();
  const double hz = grid.fitted() ? 1.0 / grid.period() : 0.0;
  const bool mixed = steps < 256;
  page_note_blend(static_cast<int32_t>(mixed ? blend_->older_position() : -1),
                  static_cast<int32_t>(blend_->newest_position()), steps, hz, hz > 0 && blending_helps(hz) ? 1 : 0,
                  mixed ? reinterpret_cast<const uint8_t*>(blend_->newest()) : nullptr);
}
