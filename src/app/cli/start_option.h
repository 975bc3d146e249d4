// --start: a scene name, or a time (65.25, 1:05) or frame of the show.
#pragma once

#include <string>

struct ShowStart;

// Fills `start`; returns "" or a message that gives the valid range.
std::string parse_start_option(const std::string& text, ShowStart* start);
