// The program's last line of defence: whatever escapes a command is
// reported in one line and ends it with exit 1, after the stack has unwound,
// so the temporary files of the outputs being written are gone.
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "app/last_resort.h"
#include "platform/files.h"
#include "platform/io/output_file.h"
#include "platform/platform.h"
#include "support/fixtures.h"

namespace {

TEST(LastResort, WhatEscapesIsReportedAndEndsWithOneAfterCleaningUp) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    int code;
    const char* says;  // "" for nothing on stderr
  };
  const Case cases[] = {
      {"a thread that cannot start",
       [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }, 1,
       "moonlark: stopped by an internal failure: Resource temporarily unavailable\n"},
      {"no memory", [] { throw std::bad_alloc(); }, 1, "moonlark: stopped by an internal failure: out of memory\n"},
      {"any other exception", [] { throw std::runtime_error("odd"); }, 1,
       "moonlark: stopped by an internal failure: odd\n"},
      {"something that is no exception", [] { throw 42; }, 1,
       "moonlark: stopped by an internal failure: an unknown failure\n"},
      {"the show's own exit", [] { throw ProgramExit{7}; }, 7, ""},
      {"no failure", [] {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string temporary;
    testing::internal::CaptureStderr();
    const int code = run_with_last_resort([&] {
      OutputFile out;
      std::string error;
      if (!out.create(dir.file("show.wav"), Replace::kAllowed, &error)) return 99;
      temporary = out.temp_path();
      c.fail();
      return 0;
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.says);
    EXPECT_EQ(code, c.code);
    ASSERT_FALSE(temporary.empty());
    EXPECT_FALSE(name_exists(temporary)) << "the temporary was left";
    EXPECT_FALSE(name_exists(dir.file("show.wav")));
  }
}

}  // namespace
