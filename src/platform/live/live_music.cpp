#include "platform/live/live_backend.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/messages.h"

// --- music -----------------------------------------------------------------------

void LiveBackend::kit_init() {
  if (options_.sound) audio_.open(options_.audio_device);
}

MusicHandle LiveBackend::load_module(const char* name) {
  std::vector<uint8_t> bytes;
  std::string where, error;
  if (!read_data_file(name, &bytes, &where, &error)) {
    print_note("no music (%s: %s); the show runs silently", name, error.c_str());
    return MusicHandle{};
  }
  if (!audio_.load(bytes, &error)) {
    print_note("no music (%s: %s); the show runs silently", where.c_str(), error.c_str());
    return MusicHandle{};
  }
  print_detail("music: %s", where.c_str());
  return MusicHandle{1};
}

bool LiveBackend::start_module(MusicHandle handle) {
  if (!handle.loaded() || !audio_.module_loaded()) return false;
  volume_ = 128;
  // Paused before the first frame (--paused), the music starts held, as the
  // clock does: not a note sounds until the viewer resumes.
  return audio_.start(viewer_.paused());  // no sound chosen: false, and the show runs silently
}

void LiveBackend::position_music(int32_t ticks) { audio_.position(ticks); }

void LiveBackend::set_music_volume(uint8_t v) {
  Backend::set_music_volume(v);
  audio_.set_volume(v);
}

void LiveBackend::stop_music() { audio_.stop(); }

void LiveBackend::free_module(MusicHandle handle) {
  if (handle.loaded()) audio_.release();
}
