// A frame's "how it's made" view as an RGB picture, for `frames --view` and
// `record --view`: drawn from the scene's state while the frame is complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Dac;
struct OfflineFrame;

// The view `name` of the scene drawn by timeline step `step`, from a frame
// complete this moment (its indices and DAC), fitted as draw_view_picture
// fits it. False, drawing nothing, when that scene has no such view.
bool draw_step_view_picture(const char* step, const uint8_t* screen, const Dac& dac, int32_t ticks,
                            const std::string& name, int width, int height, std::vector<uint8_t>* rgb);

// Draws the view `name` of the frame's scene into `rgb` (width x height x 3
// bytes, resized): the view fills the largest 4:3 rectangle, centred, black
// around it. False, drawing nothing, when the frame's scene has no such view.
bool draw_view_picture(const OfflineFrame& frame, const std::string& name, int width, int height,
                       std::vector<uint8_t>* rgb);
// The view `name` at exactly width x height (the recording's picture, 4:3
// or stretched), or where the frame's scene has no such view the plain frame
// scaled nearest-neighbour: a recording keeps every frame, in step with
// its sound.
void draw_view_or_plain_picture(const OfflineFrame& frame, const std::string& name, int width, int height,
                                std::vector<uint8_t>* rgb);
// "" when `name` is a view of some scene, else the usage error, naming them.
std::string check_view_name(const std::string& name);
