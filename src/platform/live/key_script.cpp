/*
 * Turns the words of an environment variable into timed keyboard events. start_key_script() parses
 * the whole script into a key list and a schedule, then starts one SDL timer per key. Each timer
 * carries an index into the list; press_key() queues the key-down event and starts a second timer
 * that queues the release.
 */
#include "platform/live/key_script.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr Uint32 kStepMs = 100;
// A key is held this long, a few frames of the show, as a finger would: the
// show looks at the keyboard once a frame.
constexpr Uint32 kHoldMs = 60;

std::vector<SDL_Keycode>& scripted_keys() {
  static std::vector<SDL_Keycode> keys;  // lives as long as the timers that read it
  return keys;
}

void push_key(uintptr_t index, bool down) {
  const SDL_Keycode key = scripted_keys()[index];
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  SDL_PushEvent(&e);
}

Uint32 release_key(Uint32, void* param) {
  push_key(reinterpret_cast<uintptr_t>(param), false);
  return 0;  // once
}

Uint32 press_key(Uint32, void* param) {
  push_key(reinterpret_cast<uintptr_t>(param), true);
  SDL_AddTimer(kHoldMs, &release_key, param);
  return 0;
}

}  // namespace

void start_key_script() {
  static bool started = false;
  const char* script = std::getenv("MOONLARK_TEST_KEYS");
  if (started || !script) return;
  started = true;
  if (SDL_InitSubSystem(SDL_INIT_TIMER) != 0) return;
  std::istringstream words{std::string(script)};
  std::string word;
  // Times add up from the call: "Down Return 2000 Escape" gives 100, 200 and 2300 ms.
  Uint32 at = 0;
  std::vector<std::pair<Uint32, size_t>> schedule;
  while (words >> word) {
    // At most six digits, which keeps std::stoul() in range; a longer number is looked up as a key
    // name.
    if (word.find_first_not_of("0123456789") == std::string::npos && word.size() < 7) {
      at += static_cast<Uint32>(std::stoul(word));
      continue;
    }
    const SDL_Keycode key = SDL_GetKeyFromName(word.c_str());
    if (key == SDLK_UNKNOWN) {
      std::fprintf(stderr, "moonlark: MOONLARK_TEST_KEYS: unknown key '%s' skipped\n", word.c_str());
      continue;
    }
    at += kStepMs;
    schedule.emplace_back(at, scripted_keys().size());
    scripted_keys().push_back(key);
  }
  // Timers start after the list is complete, because their callbacks read it on another thread and
  // push_back() could move its elements.
  for (auto [when, index] : schedule)
    SDL_AddTimer(when, &press_key, reinterpret_cast<void*>(static_cast<uintptr_t>(index)));
}
