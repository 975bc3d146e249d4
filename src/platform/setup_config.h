// The saved sound setup: which audio output the show uses when the command
// line does not say. Kept in $XDG_CONFIG_HOME/moonlark/setup.conf as lines of
// "key = value":
//   sound = on | off
//   audio_device = NAME      (absent or empty: the system's default output)
// The file is read as untrusted input: a line may not exceed kMaxConfigLine
// bytes, unknown keys are skipped with a warning, and a file that cannot be
// read or makes no sense gives a warning and the defaults.
#pragma once

#include <string>
#include <vector>

struct SetupChoice {
  bool sound = true;
  std::string audio_device;  // empty: the system's default output
  bool operator==(const SetupChoice&) const = default;
};

constexpr size_t kMaxConfigLine = 1024;
constexpr size_t kMaxConfigSize = 64 * 1024;

// $XDG_CONFIG_HOME/moonlark/setup.conf, or ~/.config/moonlark/setup.conf when
// XDG_CONFIG_HOME is unset or not absolute (on Windows
// %APPDATA%\moonlark\setup.conf); empty when neither is known.
std::string setup_config_path();

// Parses the text of a config file. On a broken file returns the defaults;
// every problem is added to `warnings` as one line of text.
SetupChoice parse_setup_config(const std::string& text, std::vector<std::string>* warnings);

// Reads and parses the file. A missing file gives the defaults silently; an
// unreadable or oversized one gives the defaults and a warning.
SetupChoice load_setup_config(const std::string& path, std::vector<std::string>* warnings);

// The file's text for `choice`.
std::string format_setup_config(const SetupChoice& choice);

// Writes the file through a temporary file and a rename, so a reader never
// sees half of it; creates the directory (mode 0700) when it is missing.
bool save_setup_config(const std::string& path, const SetupChoice& choice, std::string* error);
