// Scripted key presses for automated runs of the live window. When
// MOONLARK_TEST_KEYS is set, its words are sent as key presses, one every
// 100 ms; a number instead of a key name waits that many milliseconds more.
// Key names are SDL's ("Down", "Return", "Escape"). Example:
//   MOONLARK_TEST_KEYS="Down Return 2000 Escape"
#pragma once

// Starts sending the script, once per process; does nothing when the
// variable is unset. The presses arrive as ordinary SDL key events.
void start_key_script();
