// What an installation carries: the manual page documents every option the
// program offers, cmake --install lays the files out where desktops look, and
// the committed icons are what tools/icon draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "support/fixtures.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, with no error, so callers that depend on
// the content check for that. Binary mode keeps the bytes unchanged, which the PNG comparisons
// need.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the command prints, stdout and stderr together.
std::string run(const std::string& command) { return run_command(command).out; }

// The long options on the option lines of a --help text, and the names of
// its subcommands.
std::set<std::string> long_options(const std::string& help) {
  std::set<std::string> found;
  // The short form, if present, must touch the comma and the long one: "  -o,--output TEXT" yields
  // "--output". Anchoring at the line's indent keeps options mentioned inside a description out of
  // the set.
  const std::regex option_line(R"(^\s+(-\w,)?(--[a-z][a-z0-9-]*))");
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, option_line)) found.insert(m[2]);
  }
  return found;
}

// Reading starts after a line that begins with "Subcommands:" and ends at the first line that
// isn't an indented lowercase word followed by whitespace. A name with a digit or hyphen would
// therefore end the list early.
std::set<std::string> subcommands(const std::string& help) {
  std::set<std::string> found;
  std::istringstream lines(help);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Subcommands:", 0) == 0) {
      inside = true;
    } else if (inside) {
      std::smatch m;
      if (!std::regex_search(line, m, std::regex(R"(^\s+([a-z]+)\s)"))) break;
      found.insert(m[1]);
    }
  }
  return found;
}

// How roff writes an option: every '-' as "\-".
std::string roff(const std::string& option) {
  // "--save-setup" becomes "\-\-save\-setup".
  std::string out;
  for (char c : option) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// Committed files are read from the source tree; the page filled in at configure time comes from
// kBuild.
const fs::path kSource = MOONLARK_SOURCE_DIR;

const fs::path kBuild = MOONLARK_BINARY_DIR;

// The version in CMakeLists.txt's project() line: the one place it is written.
std::string cmake_version() {
  // The match holds iterators into the searched text, so that text needs a named string, and str()
  // copies the version out before it goes away. No match gives an empty string, which the caller
  // rejects.
  std::smatch m;
  const std::string cmake = read_text(kSource / "CMakeLists.txt");
  return std::regex_search(cmake, m, std::regex(R"(project\(moonlark VERSION ([0-9.]+))")) ? m[1].str() : "";
}

TEST(ManualPage, DocumentsEveryOptionOfTheProgramAndItsCommands) {
  const std::string man = read_text(kBuild / "moonlark.6");
  ASSERT_FALSE(man.empty());
  const std::string help = run(std::string(MOONLARK_EXE) + " --help");
  std::set<std::string> options = long_options(help);
  // Two options known to exist prove that the help was parsed; an empty set would pass the loops
  // below without checking anything.
  ASSERT_TRUE(options.count("--setup") && options.count("--save-setup")) << help;
  const std::set<std::string> commands = subcommands(help);
  EXPECT_TRUE(commands.count("frames")) << help;
  for (const std::string& command : commands) {
    // The space after the name keeps a longer command with the same beginning from counting as
    // this one's entry.
    EXPECT_NE(man.find(".BI \"" + command + " "), std::string::npos) << command << " has no entry";
    for (const std::string& o : long_options(run(std::string(MOONLARK_EXE) + " " + command + " --help")))
      options.insert(o);
  }
  for (const std::string& o : options) EXPECT_NE(man.find(roff(o)), std::string::npos) << o;
  for (const char* section : {".SH FILES", ".SH ENVIRONMENT", ".SH EXIT STATUS", "setup.conf", "XDG_CONFIG_HOME"})
    EXPECT_NE(man.find(section), std::string::npos) << section;
}

// The page's heading carries the program's version and a date, both filled in
// at configure time; the program, the package's changelog and the page agree.
TEST(ManualPage, CarriesTheVersionOfTheBuildAndADate) {
  const std::string version = cmake_version();
  ASSERT_FALSE(version.empty());
  const std::string man = read_text(kBuild / "moonlark.6");
  std::smatch m;
  // The raw string needs the "re" delimiter because the pattern itself contains a parenthesis
  // followed by a quote, which would end a plain one.
  ASSERT_TRUE(std::regex_search(man, m, std::regex(R"re(\n\.TH MOONLARK 6 "(\d{4}-\d{2}-\d{2})" "moonlark ([^"]+)")re")))
      << man.substr(0, 200);
  EXPECT_EQ(m[2].str(), version);
  // rfind at position 0 tests for a prefix. The newline ends the version, so 1.2 would not pass
  // for 1.2.1.
  EXPECT_EQ(run(std::string(MOONLARK_EXE) + " --version").rfind("moonlark " + version + "\n", 0), 0u);
  const std::string changelog = read_text(kSource / "debian/changelog");
  const std::string entry = "moonlark (" + version;
  // The character after the version must close it or start a package revision, so 1.2 does not
  // match 1.20. It is looked at only once the prefix has matched, which keeps the index within the
  // string.
  EXPECT_TRUE(changelog.rfind(entry, 0) == 0 && (changelog[entry.size()] == ')' || changelog[entry.size()] == '-'))
      << changelog.substr(0, 80);
  // The source holds only the template: nothing to fall out of step.
  EXPECT_FALSE(fs::exists(kSource / "packaging/moonlark.6"));
  EXPECT_NE(read_text(kSource / "packaging/moonlark.6.in").find("@PROJECT_VERSION@"), std::string::npos);
}

// The page's tables of positions and scenes say what the program reads: every
// scene --help lists, with both its names, and the range the messages give.
TEST(ManualPage, ListsTheScenesAndPositionsAsTheProgramReadsThem) {
  const std::string man = read_text(kBuild / "moonlark.6");
  const std::string help = run(std::string(MOONLARK_EXE) + " --help");
  const size_t scenes = help.find("\nScenes:\n");
  ASSERT_NE(scenes, std::string::npos) << help;
  // 9 is the length of "\nScenes:\n", so reading starts at the first scene's row.
  std::istringstream lines(help.substr(scenes + 9));
  // The groups are the name, the title without its padding, the start time and the frame number
  // with its '#'.
  const std::regex row(R"(^  ([a-z_]+) +(\S.*\S) +from (\d:\d\d\.\d\d) \((#\d+)\)$)");
  int listed = 0;
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    std::smatch m;
    // The whole line must match, so a row in a new format fails here instead of being skipped.
    ASSERT_TRUE(std::regex_match(line, m, row)) << line;
    EXPECT_NE(man.find("\\fB" + m[1].str() + "\\fR\t" + m[2].str() + "\tfrom " + m[3].str() + " (" + m[4].str() + ")"),
              std::string::npos)
        << line;
    ++listed;
  }
  EXPECT_EQ(listed, 10) << "the show's ten scenes";
  // A start beyond the end makes the program print the range it accepts, which is then looked up
  // in the page.
  const std::string range = run(std::string(MOONLARK_EXE) + " --start 999");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(range, m, std::regex(R"(0 to ([0-9.]+) s, frames 0 to (\d+))"))) << range;
  // The newline is part of the search: rewrapping this sentence in the page breaks the match.
  EXPECT_NE(man.find("from 0\nto " + m[1].str() + " s, frames 0 to " + m[2].str()), std::string::npos) << m[0];
  for (const char* form : {"\\fB12.5s\\fR", "\\fB1:05\\fR", "\\fB#140\\fR", "\\fB12.5\\fR"})
    EXPECT_NE(man.find(form), std::string::npos) << form;
}

bool png_of_size(const fs::path& path, unsigned size) {
  const std::string bytes = read_text(path);
  // Width and height are the big-endian words at bytes 16 and 20 of a PNG, so 24 bytes are enough
  // to read both. A missing icon reads as empty and fails here.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return false;
  auto be32 = [&](size_t at) {
    // Without the casts, a width of 128 (last byte 0x80) would turn negative where char is signed.
    return (unsigned char)bytes[at] << 24 | (unsigned char)bytes[at + 1] << 16 |
           (unsigned char)bytes[at + 2] << 8 | (unsigned char)bytes[at + 3];
  };
  return be32(16) == size && be32(20) == size;
}

TEST(Install, LaysOutProgramDesktopEntryIconsAndManualPage) {
  TempDir prefix;
  const CommandResult install = run_command(std::string("\"") + MOONLARK_CMAKE + "\" --install \"" +
                                            MOONLARK_BINARY_DIR + "\" --prefix \"" + prefix.path() + "\"");
  const std::string& out = install.out;
  ASSERT_EQ(install.code, 0) << out;
  const fs::path root = prefix.path();
  struct stat st {};
  ASSERT_EQ(stat((root / "bin/moonlark").c_str(), &st), 0) << out;
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  const std::string desktop = read_text(root / "share/applications/moonlark.desktop");
  for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nExec=moonlark\n", "\nIcon=moonlark\n"})
    EXPECT_NE(desktop.find(line), std::string::npos) << line;
  for (unsigned size : {48u, 128u, 256u}) {
    const fs::path icon = root / ("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                                  "/apps/moonlark.png");
    EXPECT_TRUE(png_of_size(icon, size)) << icon;
  }
  // The comparison is byte for byte, so the page must be installed uncompressed.
  EXPECT_EQ(read_text(root / "share/man/man6/moonlark.6"), read_text(kBuild / "moonlark.6"));
  // The installed program runs.
  EXPECT_NE(run((root / "bin/moonlark").string() + " --version").find("moonlark"), std::string::npos);
}

TEST(IconTool, RedrawsTheCommittedIcons) {
  TempDir out;
  ASSERT_EQ(std::system((std::string("\"") + MOONLARK_ICON_TOOL + "\" \"" + out.path() + "\"").c_str()), 0);
  for (const char* name : {"moonlark-48.png", "moonlark-128.png", "moonlark-256.png"}) {
    const std::string drawn = read_text(fs::path(out.path()) / name);
    // Stops on a file the tool did not draw, before it is compared.
    ASSERT_FALSE(drawn.empty()) << name;
    // Comparing inside EXPECT_TRUE keeps the raw image bytes out of the failure message.
    EXPECT_TRUE(drawn == read_text(kSource / "packaging/icons" / name))
        << name << " differs from the tool's output; rerun moonlark_icon";
  }
}

}  // namespace
