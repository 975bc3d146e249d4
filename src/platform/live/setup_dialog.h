// The sound setup screen in the show's window: lists SDL's audio outputs,
// runs the menu until Enter or Escape, and leaves the window for the show.
#pragma once

#include "platform/live/setup_screen.h"

// `window` and `renderer` are the SDL_Window* and SDL_Renderer* the show
// will use. `choice` comes in as the current setting (selected at first) and
// goes out as the chosen one. Escape or closing the window gives kQuit.
SetupOutcome run_setup_dialog(void* window, void* renderer, SetupChoice* choice);
