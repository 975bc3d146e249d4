// The frame loop both polygon scenes share: fade in, hold, fade out.
#pragma once

#include <cstdint>

#include "scenes/polygons/fade_palettes.h"

// Draws the scene's objects into back_buffer for the current ticks.
using RenderStep = void (*)();

// Every frame: render step, grid, inset, then the palette (a fade level, or a
// plain retrace wait while holding), then the frame is shown and back_buffer
// cleared. Each stretch tests ticks after its frame, so it draws at least one
// frame even when entered late. Starts and ends with the palette all black.
void poly_scene_loop(RenderStep render, const FadePaletteSet& palettes, int32_t t_in,
                     int32_t t_hold, int32_t t_out);

// Copies back_buffer to screen, clears back_buffer and checks for Escape.
void show_poly_frame();
