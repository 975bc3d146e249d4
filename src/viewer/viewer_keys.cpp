/*
 * Translates between key ids and their written names through one table, searched from the front in
 * both directions. Names match exactly, case included, and a miss gives an empty name or kNone
 * instead of an error.
 */
#include "viewer/viewer_keys.h"

#include <array>
#include <utility>

namespace {

// A new key needs its entry here and a larger array size; without the entry it has no name and
// can't be found by one.
constexpr std::array<std::pair<ViewerKey, std::string_view>, 27> kNames = {{
    {ViewerKey::kSpace, "Space"},     {ViewerKey::kP, "p"},           {ViewerKey::kLeft, "Left"},
    {ViewerKey::kRight, "Right"},     {ViewerKey::kPageUp, "PageUp"}, {ViewerKey::kPageDown, "PageDown"},
    {ViewerKey::kComma, ","},         {ViewerKey::kPeriod, "."},      {ViewerKey::kHome, "Home"},
    {ViewerKey::kEscape, "Escape"},   {ViewerKey::kQ, "q"},           {ViewerKey::kO, "o"},
    {ViewerKey::kM, "m"},             {ViewerKey::k9, "9"},           {ViewerKey::k0, "0"},
    {ViewerKey::kF, "f"},             {ViewerKey::kS, "s"},           {ViewerKey::kF11, "F11"},
    {ViewerKey::kF12, "F12"},         {ViewerKey::kReturn, "Return"}, {ViewerKey::kWheelUp, "WheelUp"},
    {ViewerKey::kWheelDown, "WheelDown"}, {ViewerKey::kDoubleClick, "DoubleClick"},
    {ViewerKey::kI, "i"},             {ViewerKey::kH, "h"},           {ViewerKey::kQuestion, "?"},
    {ViewerKey::kTap, "Tap"},
}};

}  // namespace

std::string_view viewer_key_name(ViewerKey key) {
  for (const auto& [k, name] : kNames)
    if (k == key) return name;
  return "";
}

ViewerKey viewer_key_named(std::string_view name) {
  for (const auto& [k, n] : kNames)
    if (n == name) return k;
  return ViewerKey::kNone;
}

KeyPress key_press_named(std::string_view text) {
  KeyPress press;
  for (;;) {
    // The loop takes the prefixes in either order, as in "Alt+Shift+Left". The length check wants
    // something after the prefix, so a bare "Shift+" is looked up whole and gives kNone with shift
    // unset.
    if (text.size() > 6 && text.substr(0, 6) == "Shift+") {
      press.shift = true;
      text.remove_prefix(6);
    } else if (text.size() > 4 && text.substr(0, 4) == "Alt+") {
      press.alt = true;
      text.remove_prefix(4);
    } else {
      break;
    }
  }
  press.key = viewer_key_named(text);
  return press;
}
