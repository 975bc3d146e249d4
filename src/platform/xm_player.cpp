#include "platform/xm_player.h"

#include <cstring>
#include <xmp.h>

namespace {
xmp_context ctx_of(void* p) { return static_cast<xmp_context>(p); }

// libxmp 4.5 in FastTracker 2 mode can crash playing the envelope-position
// effect (Lxx): on a channel without an instrument, or whose instrument's
// envelope is not what it expects. The effect is dropped from every event;
// the show's own module never uses it, and another module only loses its
// envelope jumps instead of ending the program.
void drop_envelope_jumps(void* ctx) {
  xmp_module_info info;
  xmp_get_module_info(ctx_of(ctx), &info);
  if (info.mod) {
    constexpr uint8_t kEnvelopePosition = 0x15;
    for (int t = 0; t < info.mod->trk; ++t) {
      xmp_track* track = info.mod->xxt[t];
      for (int r = 0; track && r < track->rows; ++r) {
        xmp_event& e = track->event[r];
        if (e.fxt == kEnvelopePosition) e.fxt = e.fxp = 0;
        if (e.f2t == kEnvelopePosition) e.f2t = e.f2p = 0;
      }
    }
  }
}
}  // namespace

XmPlayer::XmPlayer() : ctx_(xmp_create_context()) {}

XmPlayer::~XmPlayer() {
  release();
  xmp_free_context(ctx_of(ctx_));
}

bool XmPlayer::load(const std::vector<uint8_t>& bytes, std::string* error) {
  release();
  if (bytes.empty()) {
    *error = "the file is empty";
    return false;
  }
  // libxmp reads the buffer while loading only; the bytes need not outlive it.
  int rc = xmp_load_module_from_memory(ctx_of(ctx_), const_cast<uint8_t*>(bytes.data()),
                                       static_cast<long>(bytes.size()));
  if (rc != 0) {
    *error = rc == -XMP_ERROR_FORMAT ? "not a module libxmp can play"
             : rc == -XMP_ERROR_LOAD ? "the module is damaged"
                                     : "the module cannot be loaded";
    return false;
  }
  drop_envelope_jumps(ctx_);
  loaded_ = true;
  index_orders(bytes);
  return true;
}

void XmPlayer::index_orders(const std::vector<uint8_t>& bytes) {
  // The same module loaded again (the next show of --loop) has the same
  // orders: each start of libxmp's player keeps a little memory until the
  // module is released, so the pass runs once per module and process.
  static std::vector<OrderStart> known;
  static uint64_t known_key = 0;
  uint64_t key = 1469598103934665603ull ^ bytes.size();
  for (uint8_t b : bytes) key = (key ^ b) * 1099511628211ull;
  if (key == known_key) {
    order_starts_ = known;
    return;
  }
  // One silent pass over the module before it is started: with every channel
  // muted libxmp only steps through the rows (about 20 ms for the whole
  // show), and each tracker frame lasts as long as when it mixes.
  order_starts_.clear();
  xmp_context ctx = ctx_of(ctx_);
  if (xmp_start_player(ctx, kSampleRate, 0) != 0) return;
  xmp_set_player(ctx, XMP_PLAYER_MODE, XMP_MODE_FT2);
  for (int ch = 0; ch < XMP_MAX_CHANNELS; ++ch) xmp_channel_mute(ctx, ch, 1);
  std::vector<bool> seen(256, false);
  int64_t at = 0;
  xmp_frame_info info;
  while (xmp_play_frame(ctx) == 0) {
    xmp_get_frame_info(ctx, &info);
    // One pass; a module that never comes round is indexed for an hour.
    if (info.loop_count > 0 || at > int64_t{3600} * kSampleRate) break;
    if (info.pos >= 0 && info.pos < 256 && !seen[info.pos] && info.row == 0) {
      seen[info.pos] = true;
      order_starts_.push_back({info.pos, at});
    }
    at += info.buffer_size / 4;
  }
  for (int ch = 0; ch < XMP_MAX_CHANNELS; ++ch) xmp_channel_mute(ctx, ch, 0);
  xmp_end_player(ctx);
  known = order_starts_;
  known_key = key;
}

void XmPlayer::seek(int64_t frames) {
  if (!playing_) return;
  if (frames < 0) frames = 0;
  // The last order that starts at or before the point.
  const OrderStart* from = nullptr;
  for (const OrderStart& o : order_starts_)
    if (o.frame <= frames && (!from || o.frame >= from->frame)) from = &o;
  if (!from) {
    xmp_restart_module(ctx_of(ctx_));
    xmp_play_buffer(ctx_of(ctx_), nullptr, 0, 0);
    ended_ = false;
    skip(frames);
    return;
  }
  xmp_set_position(ctx_of(ctx_), from->order);
  xmp_play_buffer(ctx_of(ctx_), nullptr, 0, 0);  // drop what the last frame left over
  ended_ = false;
  skip(frames - from->frame);
}

bool XmPlayer::start() {
  if (!loaded_) return false;
  if (xmp_start_player(ctx_of(ctx_), kSampleRate, 0) != 0) return false;
  xmp_set_player(ctx_of(ctx_), XMP_PLAYER_MODE, XMP_MODE_FT2);
  xmp_set_player(ctx_of(ctx_), XMP_PLAYER_VOLUME, 100);
  playing_ = true;
  ended_ = false;
  return true;
}

int XmPlayer::volume_to_xmp(uint8_t v) {
  int clamped = v > 128 ? 128 : v;
  return (clamped * 100 + 64) / 128;  // nearest step of libxmp's 0..100
}

void XmPlayer::set_volume(uint8_t v) {
  if (playing_) xmp_set_player(ctx_of(ctx_), XMP_PLAYER_VOLUME, volume_to_xmp(v));
}

void XmPlayer::render(int16_t* out, int frames) {
  if (!playing_ || ended_) {
    std::memset(out, 0, sizeof(int16_t) * 2 * frames);
    return;
  }
  // loop = 1: play the module once, then silence.
  if (xmp_play_buffer(ctx_of(ctx_), out, frames * 4, 1) != 0) {
    ended_ = true;
    std::memset(out, 0, sizeof(int16_t) * 2 * frames);
  }
}

void XmPlayer::skip(int64_t frames) {
  int16_t scratch[2 * 1024];
  while (frames > 0) {
    int n = frames > 1024 ? 1024 : static_cast<int>(frames);
    render(scratch, n);
    frames -= n;
  }
}

void XmPlayer::stop() {
  if (playing_) {
    xmp_end_player(ctx_of(ctx_));
    playing_ = false;
  }
}

void XmPlayer::release() {
  stop();
  if (loaded_) {
    xmp_release_module(ctx_of(ctx_));
    loaded_ = false;
  }
}

int XmPlayer::duration_ms() const {
  if (!loaded_) return 0;
  xmp_module_info info;
  xmp_get_module_info(ctx_of(ctx_), &info);
  return info.seq_data[0].duration;
}
