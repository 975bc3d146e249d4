#include "platform/xm_player.h"

#include <cstring>
#include <xmp.h>

namespace {
xmp_context ctx_of(void* p) { return static_cast<xmp_context>(p); }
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
  // libxmp 4.5 in FastTracker 2 mode can crash playing the envelope-position
  // effect (Lxx): on a channel without an instrument, or whose instrument's
  // envelope is not what it expects. The effect is dropped from every event;
  // the show's own module never uses it, and another module only loses its
  // envelope jumps instead of ending the program.
  xmp_module_info info;
  xmp_get_module_info(ctx_of(ctx_), &info);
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
  loaded_ = true;
  return true;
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
