/*
 * Pure string functions: one turns an argument list into a single command line, the other lists
 * the paths at which a program may be found. Neither looks at the disk or the environment; PATH
 * and PATHEXT come in as text, and trying the candidates is left to the caller.
 */
#include "app/record/windows_command_line.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Keeps empty pieces: "a;;b" gives "a", "" and "b", and an empty text gives one empty piece, so
// the callers drop the empties themselves.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t begin = 0;
  for (;;) {
    const size_t end = text.find(separator, begin);
    parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) return parts;
    begin = end + 1;
  }
}

}  // namespace

std::string windows_command_line(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += arg;
      continue;
    }
    line += '"';
    // The run of backslashes just read, held back until the next character shows how many to
    // write. In a\"b the run is 1 and a quote follows, so 2 * 1 + 1 = 3 backslashes go before the
    // quote; in a\b the one stays one.
    size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes are literal unless a quote follows them.
      line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, '\\');  // before the closing quote
    line += '"';
  }
  return line;
}

std::vector<std::string> windows_program_candidates(const std::string& program,
                                                    const std::vector<std::string>& folders,
                                                    const std::string& path, const std::string& pathext) {
  // Keeps PATHEXT's order and spelling. If it names neither kind, the list stays empty and a
  // program without such an extension of its own gets no candidates.
  std::vector<std::string> extensions;
  for (const std::string& e : split(pathext.empty() ? ".COM;.EXE" : pathext, ';'))
    if (lower(e) == ".exe" || lower(e) == ".com") extensions.push_back(e);
  const size_t dot = program.rfind('.');
  // The last dot need not start a real extension: "tool-1.2" gives ".2", which matches neither
  // kind, so the extensions are still appended to the whole name.
  const std::string own = dot == std::string::npos ? "" : lower(program.substr(dot));
  std::vector<std::string> names;
  if (own == ".exe" || own == ".com") names.push_back(program);
  else
    for (const std::string& e : extensions) names.push_back(program + e);

  std::vector<std::string> dirs = folders;
  for (std::string dir : split(path, ';')) {
    dir.erase(std::remove(dir.begin(), dir.end(), '"'), dir.end());
    if (!dir.empty()) dirs.push_back(dir);
  }
  std::vector<std::string> candidates;
  for (const std::string& dir : dirs) {
    if (dir.empty()) continue;
    const bool separated = dir.back() == '\\' || dir.back() == '/';
    for (const std::string& name : names) candidates.push_back(dir + (separated ? "" : "\\") + name);
  }
  return candidates;
}
