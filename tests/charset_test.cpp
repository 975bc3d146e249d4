// The committed character set is exactly what tools/charset makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/fixtures.h"

namespace {

std::string read_text(const std::filesystem::path& path) {
  // Binary mode keeps the PNG bytes unchanged. A file that cannot be opened reads as an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CharsetTool, RegeneratesTheCommittedCharacterSet) {
  TempDir out;
  const std::string command = std::string("\"") + MOONLARK_CHARSET_TOOL + "\" \"" + out.path() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* file : {"src/platform/live/charset_8x16.cpp", "docs/charset.png"}) {
    SCOPED_TRACE(file);
    const std::string generated = read_text(std::filesystem::path(out.path()) / file);
    // Without this check, two unreadable files would compare as equal.
    ASSERT_FALSE(generated.empty());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole files, one of them
    // binary.
    EXPECT_TRUE(generated == read_text(std::filesystem::path(MOONLARK_SOURCE_DIR) / file))
        << "the committed file differs from the tool's output; rerun moonlark_charset";
  }
}

}  // namespace
