/*
 * Runs the sound menu as a modal loop: the audio outputs are listed once before it starts, key
 * presses go through setup_key to press_setup_key, and the text screen is composed and drawn again
 * when something may have changed. The texture lives only as long as the loop, while the window
 * and renderer remain the caller's. The caller's choice is overwritten only when an entry is
 * chosen, so quitting leaves it as it came in.
 */
#include "platform/live/setup_dialog.h"

#include <SDL.h>

#include <vector>

#include "platform/live/key_script.h"
#include "platform/live/library_messages.h"
#include "platform/live/presenter.h"

namespace {

std::vector<std::string> audio_outputs() {
  std::vector<std::string> names;
  route_library_messages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;  // only "No sound" and the default then
  const int n = SDL_GetNumAudioDevices(0);
  // The names are copied into strings because SDL's pointers do not outlive the subsystem; a
  // device without a name is left out.
  for (int i = 0; i < n; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
  // SDL counts subsystem starts, so this undoes only the one above.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

SetupKey setup_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_UP: case SDLK_KP_8: return SetupKey::kUp;
    case SDLK_DOWN: case SDLK_KP_2: return SetupKey::kDown;
    case SDLK_HOME: return SetupKey::kHome;
    case SDLK_END: return SetupKey::kEnd;
    case SDLK_PAGEUP: return SetupKey::kPageUp;
    case SDLK_PAGEDOWN: return SetupKey::kPageDown;
    case SDLK_RETURN: case SDLK_KP_ENTER: return SetupKey::kEnter;
    case SDLK_ESCAPE: return SetupKey::kEscape;
    default: return SetupKey::kOther;
  }
}

// The 640x400 text screen at 4:3, letterboxed, as the show is shown.
void present(SDL_Renderer* renderer, SDL_Texture* texture, const SetupMenu& menu) {
  // Static because 640 x 400 x 4 bytes, about 1 MB, is a lot for a stack.
  static uint32_t pixels[kTextPixelWidth * kTextPixelHeight];
  render_text_screen(compose_setup_screen(menu), pixels);
  SDL_UpdateTexture(texture, nullptr, pixels, kTextPixelWidth * 4);
  int out_w, out_h;
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  Rect r = picture_rect(out_w, out_h, ScaleMode::kAspect);  // 4:3, like the show
  SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  // The whole output is cleared first, since the picture does not cover the bars beside or above
  // it.
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
  SDL_RenderPresent(renderer);
}

}  // namespace

SetupOutcome run_setup_dialog(void* window, void* renderer_handle, SetupChoice* choice) {
  (void)window;
  auto* renderer = static_cast<SDL_Renderer*>(renderer_handle);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           kTextPixelWidth, kTextPixelHeight);
  if (!texture) return SetupOutcome::kQuit;
  SetupMenu menu = make_setup_menu(audio_outputs(), *choice);
  start_key_script();
  SetupOutcome outcome = SetupOutcome::kOpen;
  bool redraw = true;
  while (outcome == SetupOutcome::kOpen) {
    // Events that change nothing here, such as mouse movement, go back to waiting without a
    // redraw.
    if (redraw) present(renderer, texture, menu);
    redraw = false;
    SDL_Event e;
    // A timeout, so a window uncovered without an event is still redrawn.
    if (!SDL_WaitEventTimeout(&e, 250)) {
      redraw = true;
      continue;
    }
    if (e.type == SDL_QUIT) {
      outcome = SetupOutcome::kQuit;
    } else if (e.type == SDL_KEYDOWN) {
      outcome = press_setup_key(&menu, setup_key(e.key.keysym.sym));
      redraw = true;
    } else if (e.type == SDL_WINDOWEVENT) {
      redraw = true;
    }
  }
  SDL_DestroyTexture(texture);
  if (outcome == SetupOutcome::kChosen) *choice = menu.entries[menu.selected].choice;
  return outcome;
}
