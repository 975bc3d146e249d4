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
  const std::regex option_line(R"(^\s+(-\w,)?(--[a-z][a-z0-9-]*))");
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, option_line)) found.insert(m[2]);
  }
  return found;
}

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
  std::string out;
  for (char c : option) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

const fs::path kSource = MOONLARK_SOURCE_DIR;

TEST(ManualPage, DocumentsEveryOptionOfTheProgramAndItsCommands) {
  const std::string man = read_text(kSource / "packaging/moonlark.6");
  ASSERT_FALSE(man.empty());
  const std::string help = run(std::string(MOONLARK_EXE) + " --help");
  std::set<std::string> options = long_options(help);
  ASSERT_TRUE(options.count("--setup") && options.count("--save-setup")) << help;
  const std::set<std::string> commands = subcommands(help);
  EXPECT_TRUE(commands.count("frames")) << help;
  for (const std::string& command : commands) {
    EXPECT_NE(man.find(".BI \"" + command + " "), std::string::npos) << command << " has no entry";
    for (const std::string& o : long_options(run(std::string(MOONLARK_EXE) + " " + command + " --help")))
      options.insert(o);
  }
  for (const std::string& o : options) EXPECT_NE(man.find(roff(o)), std::string::npos) << o;
  for (const char* section : {".SH FILES", ".SH ENVIRONMENT", ".SH EXIT STATUS", "setup.conf", "XDG_CONFIG_HOME"})
    EXPECT_NE(man.find(section), std::string::npos) << section;
}

bool png_of_size(const fs::path& path, unsigned size) {
  const std::string bytes = read_text(path);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return false;
  auto be32 = [&](size_t at) {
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
  EXPECT_EQ(read_text(root / "share/man/man6/moonlark.6"), read_text(kSource / "packaging/moonlark.6"));
  // The installed program runs.
  EXPECT_NE(run((root / "bin/moonlark").string() + " --version").find("moonlark"), std::string::npos);
}

TEST(IconTool, RedrawsTheCommittedIcons) {
  TempDir out;
  ASSERT_EQ(std::system((std::string("\"") + MOONLARK_ICON_TOOL + "\" \"" + out.path() + "\"").c_str()), 0);
  for (const char* name : {"moonlark-48.png", "moonlark-128.png", "moonlark-256.png"}) {
    const std::string drawn = read_text(fs::path(out.path()) / name);
    ASSERT_FALSE(drawn.empty()) << name;
    EXPECT_TRUE(drawn == read_text(kSource / "packaging/icons" / name))
        << name << " differs from the tool's output; rerun moonlark_icon";
  }
}

}  // namespace
