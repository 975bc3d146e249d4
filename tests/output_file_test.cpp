// OutputFile, the one way the program writes a file for the user: whatever
// happens between create and commit, the temporary goes and the target is
// either the whole new file or what it was before. And the screenshots
// written through it.
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dac.h"
#include "platform/io/output_file.h"
#include "platform/io/screenshot.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;

int entry_count(const std::string& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += !e.path().empty();
  return n;
}

// Something happens to the target after the file was created and before it
// is committed: the commit fails, says why, and leaves no temporary.
TEST(OutputFile, ACommitThatFailsRemovesItsTemporary) {
  struct Case {
    const char* what;
    Replace replace;
    std::function<void(const std::string& target)> meanwhile;
    const char* says;
    bool exists;  // reported as a file that was not to be replaced
  };
  const Case cases[] = {
      {"a directory took the name", Replace::kAllowed,
       [](const std::string& t) { fs::create_directory(t); }, "is a directory", false},
      {"a non-empty directory took the name", Replace::kAllowed,
       [](const std::string& t) {
         fs::create_directory(t);
         std::ofstream(t + "/inside") << "x";
       },
       "is a directory", false},
      {"a link took the name", Replace::kAllowed,
       [](const std::string& t) { fs::create_symlink("/etc/hostname", t); }, "is a symbolic link", false},
      {"a file took the name, nothing may be replaced", Replace::kRefused,
       [](const std::string& t) { std::ofstream(t) << "theirs"; }, "already exists", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir top;
    const std::string dir = top.file("out");
    fs::create_directory(dir);
    const std::string target = dir + "/picture.png";
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.create(target, c.replace, &error)) << error;
    ASSERT_TRUE(file.write("new", 3, &error)) << error;
    const std::string temp = file.temp_path();
    EXPECT_TRUE(fs::exists(temp));
    c.meanwhile(target);
    bool exists = false;
    EXPECT_FALSE(file.commit(&error, &exists));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(exists, c.exists);
    EXPECT_FALSE(fs::exists(temp)) << "temporary left behind";
    EXPECT_EQ(entry_count(dir), 1) << "something besides the target is left";
  }
}

TEST(OutputFile, ReplacesAFileKeepingItsModeAndOnlyEverRenames) {
  TempDir dir;
  const std::string target = dir.file("frames.csv");
  std::ofstream(target) << "old";
  chmod(target.c_str(), 0640);
  struct stat before {};
  stat(target.c_str(), &before);
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.create(target, Replace::kAllowed, &error)) << error;
  // The temporary is private, hidden and beside the target.
  struct stat st {};
  ASSERT_EQ(stat(file.temp_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(fs::path(file.temp_path()).parent_path(), fs::path(target).parent_path());
  EXPECT_EQ(fs::path(file.temp_path()).filename().string().rfind(".frames.csv.part-", 0), 0u);
  ASSERT_TRUE(file.write("new", 3, &error));
  ASSERT_TRUE(file.commit(&error)) << error;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_NE(st.st_ino, before.st_ino) << "written in place instead of renamed";
  EXPECT_EQ(entry_count(dir.path()), 1);
}

TEST(OutputFile, ADiscardedFileLeavesNothing) {
  TempDir dir;
  std::string error, temp;
  {
    OutputFile file;
    ASSERT_TRUE(file.create(dir.file("v.mp4"), Replace::kAllowed, &error));
    temp = file.temp_path();
    ASSERT_TRUE(file.write("half", 4, &error));
  }
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(entry_count(dir.path()), 0);
}

}  // namespace

namespace {

// F12's screenshots never replace a file: a name that is taken (by an
// earlier screenshot, or a link planted there) moves the pair to the next
// number, and the link's target is left alone.
TEST(Screenshot, TakesTheNextFreeNameAndNeverWritesThroughALink) {
  TempDir dir;
  std::ofstream(dir.file("victim")) << "precious";
  const std::time_t when = 1700000000;
  char stamp[32];
  std::tm local{};
  localtime_r(&when, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = dir.file(std::string("moonlark-") + stamp);
  fs::create_symlink(dir.file("victim"), base + ".png");
  fs::create_symlink(dir.file("victim"), base + "-2-4x3.png");
  std::vector<unsigned char> pixels(64000, 7);
  Dac dac;
  std::string error;
  const std::vector<std::string> names = write_screenshot(dir.path(), pixels.data(), dac, when, &error);
  ASSERT_EQ(names.size(), 2u) << error;
  EXPECT_EQ(names[0], base + "-3.png");
  EXPECT_EQ(names[1], base + "-3-4x3.png");
  std::ifstream in(dir.file("victim"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "precious");
  EXPECT_FALSE(fs::exists(base + "-2.png")) << "half a pair left under a taken name";
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

}  // namespace
