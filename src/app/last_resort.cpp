/*
 * Runs the body in a try block and turns whatever escapes into an exit code; a ProgramExit returns
 * silently, other failures are reported on stderr first.
 */
#include "app/last_resort.h"

#include <cstdio>
#include <exception>
#include <new>
#include <system_error>

#include "platform/platform.h"

int run_with_last_resort(const std::function<int()>& body) {
  const char* what = nullptr;
  try {
    return body();
  } catch (const ProgramExit& e) {
    return e.code;
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, which would otherwise take it.
    what = "out of memory";
  } catch (const std::exception& e) {
    // Copied out before the exception object goes.
    static thread_local char text[256];
    std::snprintf(text, sizeof text, "%s", e.what());
    what = text;
  } catch (...) {
    what = "an unknown failure";
  }
  std::fprintf(stderr, "moonlark: stopped by an internal failure: %s\n", what);
  std::fflush(stderr);
  return 1;
}
