/*
 * Replaces the message handlers of SDL, ALSA and libwayland with ones that pass each line to
 * print_detail under the library's name. The last two are looked up at run time with dlopen and
 * dlsym, so the program needs neither to start. Their handlers share print_library_line, which
 * formats the text.
 */
#include "platform/live/library_messages.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include "platform/messages.h"

namespace {

void sdl_message(void*, int, SDL_LogPriority, const char* message) { print_detail("SDL: %s", message); }

#if defined(__linux__)
// A line from a printf-style format, without its trailing newline.
void print_library_line(const char* library, const char* format, va_list args) {
  char text[1024];
  // Longer text is cut to 1023 characters; vsnprintf still ends it with a zero.
  std::vsnprintf(text, sizeof text, format, args);
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '\n') text[--n] = '\0';
  print_detail("%s: %s", library, text);
}

// ALSA's snd_lib_error_handler_t.
void alsa_message(const char* file, int line, const char* function, int, const char* format, ...) {
  char where[256];
  // ALSA's source position becomes part of the label, with "?" for a null file or function name.
  std::snprintf(where, sizeof where, "ALSA %s:%d (%s)", file ? file : "?", line, function ? function : "?");
  va_list args;
  va_start(args, format);
  print_library_line(where, format, args);
  va_end(args);
}

void wayland_message(const char* format, va_list args) { print_library_line("Wayland", format, args); }

// The library SDL will load itself, loaded first so its handler is ours. It
// stays loaded: SDL's own dlopen then gets this same copy.
void* shared_library(const char* name) { return dlopen(name, RTLD_NOW | RTLD_GLOBAL); }
#endif

}  // namespace

void route_library_messages() {
  static bool routed = false;
  // Later calls return at once, so more than one audio entry point can call this first.
  if (routed) return;
  routed = true;
  SDL_LogSetOutputFunction(sdl_message, nullptr);
#if defined(__linux__)
  if (void* alsa = shared_library("libasound.so.2")) {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // If the library lacks this symbol, its own handler simply stays.
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(alsa_message);
  }
  if (void* wayland = shared_library("libwayland-client.so.0")) {
    using SetHandler = void (*)(void (*)(const char*, va_list));
    if (auto set = reinterpret_cast<SetHandler>(dlsym(wayland, "wl_log_set_handler_client"))) set(wayland_message);
  }
#endif
}
