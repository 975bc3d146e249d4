/*
 * Converts between a short key = value text and a SetupChoice, and moves that text to and from
 * disk. Loading passes through a bounded read, then the parser, whose messages gain the file's
 * path on the way out. Saving formats the choice, writes it to a temporary and swaps that in.
 * Nothing is kept between calls: problems go into the caller's warnings or error string.
 */
#include "platform/setup_config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace {

// Said of every problem after which none of the file is used.
constexpr const char* kDefaultsNote = "; using the default sound setup";

// '\r' counts as space, so files with CRLF line ends parse alike. For "  on\r" first is 2 and the
// last kept index 3, giving length 3 - 2 + 1 = 2, "on".
std::string trim(const std::string& s) {
  const char* space = " \t\r";
  const size_t first = s.find_first_not_of(space);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// Newline counts as a control byte here: the parser has already split on it, and in a name being
// saved it would start a second line.
bool has_control_bytes(const std::string& s) {
  // The bytes are taken as unsigned because UTF-8 bytes from 0x80 up would be negative in a signed
  // char and pass for control bytes.
  for (unsigned char c : s)
    if (c < 0x20 && c != '\t' && c != '\r') return true;
  return s.find('\x7F') != std::string::npos;
}

}  // namespace

std::string setup_config_path() {
  const std::string dir = user_config_dir();
  return dir.empty() ? "" : utf8_path(native_path(dir) / "setup.conf");
}

SetupChoice parse_setup_config(const std::string& text, std::vector<std::string>* warnings) {
  SetupChoice choice;
  int line_number = 0;
  int unknown = 0, first_unknown_line = 0, last_unknown_line = 0;
  std::string first_unknown;
  size_t start = 0;
  // Returns a fresh SetupChoice, not `choice`, so settings accepted on earlier lines are dropped
  // too. The early return also skips the summary of unknown keys.
  auto broken = [&](const std::string& why) {
    warnings->push_back("line " + std::to_string(line_number) + ": " + why + kDefaultsNote);
    return SetupChoice{};
  };
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++line_number;
    // Checked before the line is copied, and for comment lines as well; 1024 bytes pass, 1025 do
    // not.
    if (end - start > kMaxConfigLine) return broken("longer than " + std::to_string(kMaxConfigLine) + " bytes");
    const std::string raw = text.substr(start, end - start);
    // Without a final newline, end is text.size(), so start lands one past it and the loop ends.
    start = end + 1;
    if (has_control_bytes(raw)) return broken("holds control characters");
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' splits: "audio_device = a=b" gives the value "a=b". A '#' after it stays
    // part of the value.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return broken("not of the form key = value");
    const std::string key = trim(line.substr(0, equals));
    const std::string value = trim(line.substr(equals + 1));
    if (key == "sound") {
      if (value == "on") {
        choice.sound = true;
      } else if (value == "off") {
        choice.sound = false;
      } else {
        return broken("sound must be on or off");
      }
    } else if (key == "audio_device") {
      // A repeated key overwrites the earlier value, so the last line wins.
      choice.audio_device = value;
    } else {
      // A newer version's setting: skipped, the rest still counts. Said
      // once, however many there are.
      if (unknown++ == 0) {
        first_unknown_line = line_number;
        first_unknown = key.substr(0, 64);
      }
      last_unknown_line = line_number;
    }
  }
  if (unknown == 1) {
    warnings->push_back("line " + std::to_string(first_unknown_line) + ": unknown setting '" + first_unknown +
                        "' ignored; the other settings apply");
  } else if (unknown > 1) {
    warnings->push_back("lines " + std::to_string(first_unknown_line) + " to " + std::to_string(last_unknown_line) +
                        ": " + std::to_string(unknown) + " unknown settings ignored (the first is '" + first_unknown +
                        "'); the other settings apply");
  }
  return choice;
}

SetupChoice load_setup_config(const std::string& path, std::vector<std::string>* warnings) {
  if (path.empty()) return {};
  // Opening a FIFO put there must not wait for a writer; only a regular
  // file is read, and only so much of it.
  std::string text;
  switch (read_small_file(path, kMaxConfigSize, &text)) {
    case SmallFile::kRead: break;
    case SmallFile::kMissing: return {};
    case SmallFile::kNotRegular:
      warnings->push_back(path + " is not a regular file; not read" + kDefaultsNote);
      return {};
    case SmallFile::kTooLarge:
      warnings->push_back(path + " is larger than " + std::to_string(kMaxConfigSize) + " bytes" + kDefaultsNote);
      return {};
    case SmallFile::kFailed:
      warnings->push_back("cannot read " + path + ": " + std::strerror(errno) + kDefaultsNote);
      return {};
  }
  // Collected apart from `warnings`, so the path is put only before this file's messages and not
  // before those the caller already holds.
  std::vector<std::string> problems;
  SetupChoice choice = parse_setup_config(text, &problems);
  for (const std::string& p : problems) warnings->push_back(path + ", " + p);
  return choice;
}

std::string format_setup_config(const SetupChoice& choice) {
  std::string text = "# moonlark sound setup, written by moonlark --save-setup\n";
  text += std::string("sound = ") + (choice.sound ? "on" : "off") + "\n";
  // With sound off the device name is not written, so loading the file again gives an empty
  // audio_device.
  if (choice.sound && !choice.audio_device.empty()) text += "audio_device = " + choice.audio_device + "\n";
  return text;
}

bool save_setup_config(const std::string& path, const SetupChoice& choice, std::string* error) {
  if (path.empty()) {
    *error = "no configuration directory (neither XDG_CONFIG_HOME nor HOME is set)";
    return false;
  }
  // Half the line limit leaves room for the key: 512 bytes of name after the 15 of "audio_device =
  // " make 527, well under 1024.
  if (has_control_bytes(choice.audio_device) || choice.audio_device.size() > kMaxConfigLine / 2) {
    *error = "the audio output's name cannot be saved";
    return false;
  }
  if (!make_parent_directories(path, error)) return false;
  std::string temporary;
  // The temporary's name is built from the target's own path, which keeps both in one directory,
  // as a rename needs one file system.
  const int fd = create_private_file(path + ".", &temporary);
  if (fd < 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = format_setup_config(choice);
  const bool written = write_fully(fd, text.data(), text.size(), -1);
  // Called even after a failed write, so the descriptor is closed on both paths. The old file is
  // replaced only when write and close both succeeded.
  const bool closed = sync_and_close(fd);
  if (!written || !closed || !replace_file(temporary, path)) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    remove_file(temporary);
    return false;
  }
  return true;
}
