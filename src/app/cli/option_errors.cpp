/*
 * Words the usage errors that parse_command_line prints. For a leftover argument, extras_message
 * collects the known names with option_names and lets closest_name choose by edit_distance. For a
 * missing value, missing_value_message takes the option's name out of CLI11's text and describes
 * its type name.
 */
#include "app/cli/option_errors.h"

#include <algorithm>

size_t edit_distance(std::string_view a, std::string_view b) {
  // d[i][j]: the distance between the first i letters of a and the first j of b.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  // Against an empty prefix, each letter costs one deletion or insertion.
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      // The cheapest of dropping a letter, adding one, or replacing one, which is free when the
      // two match.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two neighbours swapped cost 1, added to the distance before both letters.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::string closest_name(std::string_view name, const std::vector<std::string>& names) {
  // The dashes are not letters anyone mistypes.
  const size_t letters = name.size() - std::min(name.find_first_not_of('-'), name.size());
  // "--form" has 4 letters and 4 / 3 = 1, so one slip is allowed; "--screenshot-dri" has 14, which
  // gives 4, cut to 3. A name of dashes alone has 0 letters and still gets 1.
  const size_t most = std::min<size_t>(3, std::max<size_t>(1, letters / 3));
  std::string best;
  // Starting one above the limit makes a candidate beyond it lose the strict comparison, so best
  // stays empty.
  size_t best_distance = most + 1;
  for (const std::string& candidate : names) {
    const size_t d = edit_distance(name, candidate);
    if (d < best_distance) {
      best = candidate;
      best_distance = d;
    }
  }
  return best;
}

std::vector<std::string> option_names(const std::vector<const CLI::App*>& apps) {
  std::vector<std::string> names;
  for (const CLI::App* app : apps) {
    for (const CLI::Option* option : app->get_options()) {
      for (const std::string& l : option->get_lnames()) names.push_back("--" + l);
      for (const std::string& s : option->get_snames()) names.push_back("-" + s);
    }
  }
  return names;
}

std::string extras_message(const std::vector<std::string>& extras, const std::vector<const CLI::App*>& apps) {
  for (const std::string& extra : extras) {
    if (extra.size() < 2 || extra[0] != '-') continue;
    // Drops "=value", which would otherwise count as wrong letters.
    const std::string name = extra.substr(0, extra.find('='));
    const std::string meant = closest_name(name, option_names(apps));
    return "unknown option " + name + (meant.empty() ? "" : "; did you mean " + meant + "?");
  }
  // Needed before extras.front(), which must not be called on an empty vector.
  if (extras.empty()) return "";
  return "unexpected argument '" + extras.front() + "' (the commands are frames and record)";
}

namespace {

// "1..16" as "a number from 1 to 16"; a position; else the value's name.
std::string what_it_needs(const std::string& type_name) {
  const size_t dots = type_name.find("..");
  if (dots != std::string::npos)
    return "a number from " + type_name.substr(0, dots) + " to " + type_name.substr(dots + 2);
  if (type_name == "POS") return "a position: a time (12.5s, 1:05), a frame (#140) or a scene";
  if (type_name.empty() || type_name == "TEXT") return "a value";
  return "a value, " + type_name;
}

}  // namespace

std::string missing_value_message(const std::string& cli11_message, const std::vector<const CLI::App*>& apps) {
  const std::string name = cli11_message.substr(0, cli11_message.find(':'));
  for (const CLI::App* app : apps) {
    const CLI::Option* option = app->get_option_no_throw(name);
    // A flag expects no value, so it is passed over here.
    if (option && option->get_expected_min() > 0) return name + " needs " + what_it_needs(option->get_type_name());
  }
  return "";
}
