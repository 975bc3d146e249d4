// Usage errors that say what was probably meant: an unknown option with the
// known one closest to it, an option left without its value with what it
// needs ("--scale needs a number from 1 to 16").
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>
#include <vector>

// The number of single-character insertions, deletions, substitutions and
// swaps of two neighbours that turn `a` into `b` (the optimal string
// alignment distance: "--form" is one swap from "--from").
size_t edit_distance(std::string_view a, std::string_view b);

// The name in `names` closest to `name` by edit distance, if close enough to
// be a slip of the keyboard (at most a third of its letters, and no more
// than 3); "" otherwise. The first of equally close names wins.
std::string closest_name(std::string_view name, const std::vector<std::string>& names);

// The long and short names of every option of `apps`, as written ("--scale", "-q").
std::vector<std::string> option_names(const std::vector<const CLI::App*>& apps);

// For the arguments CLI11 could not place (`extras`, in order): "unknown
// option --scal; did you mean --scale?" for the first that looks like an
// option, else "unexpected argument foo". "" when there are none.
std::string extras_message(const std::vector<std::string>& extras, const std::vector<const CLI::App*>& apps);

// What an option of `apps` named in CLI11's "--scale: 1 required 1..16
// missing" needs, as "--scale needs a number from 1 to 16"; "" when the
// message names no known option.
std::string missing_value_message(const std::string& cli11_message, const std::vector<const CLI::App*>& apps);
