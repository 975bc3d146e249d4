// A tap on a touch screen, one rule for the window and the page: a finger
// lifted close to where it went down, soon after. Anything longer or farther
// is a press held or a swipe, and does nothing on the picture.
#pragma once

// How far the finger may wander (CSS pixels on the page, window units in the
// window: about a fingertip's wobble) and how long it may stay down.
inline constexpr double kTapSlop = 12;
inline constexpr double kTapMilliseconds = 500;

// Whether a touch that moved (dx, dy) between going down and lifting, and
// stayed down `held_ms`, is a tap. The edges count as a tap.
bool is_tap(double dx, double dy, double held_ms);
