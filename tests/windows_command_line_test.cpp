// The Windows form of starting ffmpeg, as plain string work: the argument
// vector quoted into one command line, checked against the lines Windows
// programs must get and split back with the C runtime's rules (those of
// CommandLineToArgvW, written out below from their documentation), and the
// files tried for a program on PATH.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/record/windows_command_line.h"

namespace {

// How the C runtime splits a command line: 2n backslashes before a quote
// are n backslashes and the quote opens or closes a quoted part, 2n + 1 are
// n and a literal quote; other backslashes are literal; outside quotes a
// space or tab ends the argument; "" inside quotes is a literal quote.
// (The program's own name is read plainly up to a space or a quote, which
// the lines here never need otherwise.)
std::vector<std::string> split_like_windows(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    std::string arg;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '\\') {
        size_t n = 0;
        while (i < line.size() && line[i] == '\\') ++n, ++i;
        if (i < line.size() && line[i] == '"') {
          arg.append(n / 2, '\\');
          if (n % 2 == 1) {
            arg += '"';
            continue;
          }
        } else {
          arg.append(n, '\\');
        }
        --i;
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        continue;
      }
      if (!quoted && (c == ' ' || c == '\t')) break;
      arg += c;
    }
    args.push_back(arg);
  }
  return args;
}

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsItAndSplitsBackWhole) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"C:\\ffmpeg\\bin\\ffmpeg.exe", "-i", "pipe:0"}, "C:\\ffmpeg\\bin\\ffmpeg.exe -i pipe:0"},
      {{"C:\\Program Files\\ffmpeg\\ffmpeg.exe", "-y"}, "\"C:\\Program Files\\ffmpeg\\ffmpeg.exe\" -y"},
      // An empty argument still counts.
      {{"ffmpeg", "", "x"}, "ffmpeg \"\" x"},
      {{"ffmpeg", "a b", "tab\there"}, "ffmpeg \"a b\" \"tab\there\""},
      {{"ffmpeg", "say \"hi\""}, "ffmpeg \"say \\\"hi\\\"\""},
      // Backslashes are literal unless a quote follows...
      {{"ffmpeg", "a\\\\b", "C:\\dir\\"}, "ffmpeg a\\\\b C:\\dir\\"},
      // ... and doubled before one, the closing quote included.
      {{"ffmpeg", "C:\\my dir\\"}, "ffmpeg \"C:\\my dir\\\\\""},
      {{"ffmpeg", "a\\\"b"}, "ffmpeg \"a\\\\\\\"b\""},
      {{"ffmpeg", "\\\\ \\"}, "ffmpeg \"\\\\ \\\\\""},
      // UTF-8 bytes pass as they are; they become UTF-16 after quoting.
      {{"ffmpeg", "file:Z:\\tmp\\Ünïcødé 目录\\Mélodie 月光.mkv"},
       "ffmpeg \"file:Z:\\tmp\\Ünïcødé 目录\\Mélodie 月光.mkv\""},
      {{"ffmpeg", "scale=1280:960:flags=neighbor,setsar=1"}, "ffmpeg scale=1280:960:flags=neighbor,setsar=1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windows_command_line(c.args), c.line);
    EXPECT_EQ(split_like_windows(c.line), c.args) << c.line;
  }
}

TEST(WindowsCommandLine, ProgramCandidatesFollowPathAndPathext) {
  struct Case {
    std::string program, path, pathext;
    std::vector<std::string> folders, candidates;
  };
  const std::vector<Case> cases = {
      // The program's own folder first, then PATH in order; batch files are
      // not run (they would need a shell).
      {"ffmpeg", "C:\\Windows;C:\\ff\\bin", ".COM;.EXE;.BAT;.CMD", {"D:\\moonlark"},
       {"D:\\moonlark\\ffmpeg.COM", "D:\\moonlark\\ffmpeg.EXE", "C:\\Windows\\ffmpeg.COM",
        "C:\\Windows\\ffmpeg.EXE", "C:\\ff\\bin\\ffmpeg.COM", "C:\\ff\\bin\\ffmpeg.EXE"}},
      // Quoted folders, empty entries and a trailing separator.
      {"ffmpeg", ";\"C:\\Program Files\\ff\";;C:\\tools\\", ".exe", {},
       {"C:\\Program Files\\ff\\ffmpeg.exe", "C:\\tools\\ffmpeg.exe"}},
      // No PATHEXT: .COM and .EXE, as Windows assumes.
      {"ffmpeg", "C:\\a", "", {}, {"C:\\a\\ffmpeg.COM", "C:\\a\\ffmpeg.EXE"}},
      // A name with its extension is tried as it is.
      {"ffmpeg.exe", "C:\\a", ".COM;.EXE", {}, {"C:\\a\\ffmpeg.exe"}},
      {"ffmpeg", "", ".EXE", {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(windows_program_candidates(c.program, c.folders, c.path, c.pathext), c.candidates)
        << c.program << " on " << c.path;
}

}  // namespace
