/*
 * Plays a module through an SDL audio device and tells how far playback has come, in show ticks.
 * SDL's audio thread calls callback, which renders from player_ and counts the frames handed over;
 * played_ticks turns that count into a position. Methods that change player_ while the device is
 * open hold the SDL device lock, which keeps callback out. The count and its time have their own
 * mutex, so reading the position does not wait for rendering. The device is opened and a module
 * loaded before start can succeed.
 */
#include "platform/live/live_audio.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

#include "platform/live/library_messages.h"
#include "platform/messages.h"
#include "platform/platform.h"

namespace {

// Audio buffer: 512 frames (11.6 ms) keeps the added output latency low.
constexpr int kAudioBufferFrames = 512;

}  // namespace

// On failure device_ stays 0: start then returns false and the playback controls do nothing, so
// the show goes on without sound.
void LiveAudio::open(const std::string& device_name) {
  if (device_) return;
  route_library_messages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    print_note("no sound (%s); the show runs silently", SDL_GetError());
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = XmPlayer::kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kAudioBufferFrames;
  want.callback = &LiveAudio::callback;
  want.userdata = this;
  const char* device = device_name.empty() ? nullptr : device_name.c_str();
  // Allowing no changes (the last 0) makes SDL convert for the hardware, so callback can rely on
  // 16-bit stereo. The device opens paused.
  device_ = SDL_OpenAudioDevice(device, 0, &want, &have, 0);
  if (device_ == 0) {
    print_note("cannot open audio device %s%s%s (%s); the show runs silently",
               device ? "\"" : "", device ? device : "(default)", device ? "\"" : "", SDL_GetError());
    return;
  }
  buffer_frames_ = have.samples;
  print_detail("sound: audio device %s (%s driver), %d Hz, buffer of %d frames (%.1f ms)",
               device ? device : "(the default)", SDL_GetCurrentAudioDriver(), have.freq, have.samples,
               1000.0 * have.samples / have.freq);
}

// Opens the device and closes it again without playing anything.
bool LiveAudio::try_output(const std::string& device_name, std::string* error) {
  route_library_messages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = XmPlayer::kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kAudioBufferFrames;
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(device_name.empty() ? nullptr : device_name.c_str(), 0, &want, &have, 0);
  if (device == 0) *error = SDL_GetError();
  else SDL_CloseAudioDevice(device);
  // SDL counts subsystem starts, so this undoes only the one above and leaves a LiveAudio that is
  // already open alone.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return device != 0;
}

void LiveAudio::close() {
  // Closing waits for a running callback to end, so the player can be released after it.
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  player_.release();
}

void LiveAudio::callback(void* self, uint8_t* stream, int len) {
  auto* audio = static_cast<LiveAudio*>(self);
  // A frame is two 16-bit samples, 4 bytes: a 2048-byte buffer holds 512.
  int frames = len / 4;
  audio->player_.render(reinterpret_cast<int16_t*>(stream), frames);
  audio->frames_rendered_.fetch_add(frames);
  std::lock_guard<std::mutex> lock(audio->position_mutex_);
  audio->frames_ += frames;
  audio->callback_time_ = Clock::now();
}

double LiveAudio::played_ticks(Clock::time_point now) const {
  std::lock_guard<std::mutex> lock(position_mutex_);
  // What the device has played: the frames handed over before the last
  // callback's buffer, plus the time since that callback, never past the
  // end of what it was given.
  double since = std::chrono::duration<double>(now - callback_time_).count();
  // With 1536 frames handed over, a buffer of 512 and 5 ms gone at 44100 Hz, this is 1024 + 220.5
  // = 1244.5 frames, or about 1.98 ticks at 70 a second. While paused the time keeps growing, and
  // the limit below holds the position at the last frame given.
  double played = static_cast<double>(frames_ - buffer_frames_) + since * XmPlayer::kSampleRate;
  double limit = static_cast<double>(frames_);
  if (played > limit) played = limit;
  if (played < 0) played = 0;
  return played / XmPlayer::kSampleRate * kTicksPerSecond;
}

// Makes played_ticks count from here, not from the start of the music. It stays at 0 until the
// next callback.
void LiveAudio::restart_position() {
  std::lock_guard<std::mutex> lock(position_mutex_);
  frames_ = 0;
  callback_time_ = Clock::now();
}

bool LiveAudio::load(const std::vector<uint8_t>& bytes, std::string* error) {
  // The device may be open already, with callback reading the player. Without a device, loading
  // works unlocked.
  if (device_) SDL_LockAudioDevice(device_);
  bool ok = player_.load(bytes, error);
  if (device_) SDL_UnlockAudioDevice(device_);
  if (ok) module_loaded_ = true;
  return ok;
}

// When held, the music is made ready but the device is not unpaused and the clock flag stays false
// until resume.
bool LiveAudio::start(bool held) {
  if (!module_loaded_ || !device_) return false;
  SDL_LockAudioDevice(device_);
  bool ok = player_.start();
  show_volume_ = 128;
  apply_volume();
  restart_position();
  SDL_UnlockAudioDevice(device_);
  started_ = ok;
  clock_running_.store(ok && !held);
  if (!held) SDL_PauseAudioDevice(device_, 0);
  return ok;
}

void LiveAudio::position(int32_t ticks) {
  if (!device_ || ticks <= 0) return;
  // libxmp seeks only to the start of an order, so the music is rendered
  // ahead and the samples dropped.
  auto frames = static_cast<int64_t>(std::llround(ticks * XmPlayer::kSampleRate / kTicksPerSecond));
  SDL_LockAudioDevice(device_);
  player_.skip(frames);
  restart_position();
  SDL_UnlockAudioDevice(device_);
}

// Combines the show's volume (0 to 128) with the viewer's percentage, rounding to nearest: 5 at 50
// per cent gives (250 + 50) / 100 = 3. Callers hold the device lock.
void LiveAudio::apply_volume() {
  int v = viewer_muted_ ? 0 : (show_volume_ * viewer_percent_ + 50) / 100;
  player_.set_volume(static_cast<uint8_t>(v));
}

void LiveAudio::set_volume(uint8_t v) {
  show_volume_ = v > 128 ? 128 : v;
  if (!device_) return;
  SDL_LockAudioDevice(device_);
  apply_volume();
  SDL_UnlockAudioDevice(device_);
}

void LiveAudio::set_viewer_volume(int percent, bool muted) {
  if (!device_) return;
  SDL_LockAudioDevice(device_);
  viewer_percent_ = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  viewer_muted_ = muted;
  apply_volume();
  SDL_UnlockAudioDevice(device_);
}

void LiveAudio::pause() {
  if (!device_ || !started_) return;
  SDL_PauseAudioDevice(device_, 1);
  // Cleared after the device pauses, and set before it restarts in resume, so the flag is true for
  // as long as callbacks may run.
  clock_running_.store(false);
}

void LiveAudio::resume() {
  if (!device_ || !started_) return;
  clock_running_.store(true);
  SDL_PauseAudioDevice(device_, 0);
}

void LiveAudio::seek(int64_t frame) {
  if (!device_ || !started_) return;
  // `frame` counts show ticks, while `frames` counts audio samples per channel: 7000 becomes
  // 4410000 at 44100 Hz.
  auto frames = static_cast<int64_t>(std::llround(static_cast<double>(frame) * XmPlayer::kSampleRate / kTicksPerSecond));
  SDL_LockAudioDevice(device_);
  player_.seek(frames);
  last_seek_frame_.store(frame);
  apply_volume();
  restart_position();
  SDL_UnlockAudioDevice(device_);
}

void LiveAudio::stop() {
  // The flags are cleared even without a device. module_loaded_ is kept, so start can play the
  // module again.
  clock_running_.store(false);
  started_ = false;
  if (!device_) return;
  // Silence the device before the module goes.
  SDL_PauseAudioDevice(device_, 1);
  SDL_LockAudioDevice(device_);
  player_.stop();
  SDL_UnlockAudioDevice(device_);
}

void LiveAudio::release() {
  if (!module_loaded_) return;
  // Keeps callback out of the player while the module is freed; the device itself stays open.
  if (device_) SDL_LockAudioDevice(device_);
  player_.release();
  module_loaded_ = false;
  if (device_) SDL_UnlockAudioDevice(device_);
}
