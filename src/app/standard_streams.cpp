#include "app/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

bool guard_standard_streams() {
#ifdef _WIN32
  // A windows-subsystem program may start with no handle behind a stream
  // (-2 from _get_osfhandle) or with the descriptor closed (-1); the C
  // runtime gives the lowest free descriptor to the next _open, as POSIX does.
  FILE* streams[3] = {stdin, stdout, stderr};
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) >= 0) continue;
    const int null_fd = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (null_fd < 0) return false;
    if (null_fd != fd) {
      if (_dup2(null_fd, fd) != 0) return false;
      _close(null_fd);
    }
    if (_fileno(streams[fd]) < 0 && !std::freopen("NUL", fd == 0 ? "r" : "w", streams[fd])) return false;
  }
  return true;
#else
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one: the lower ones are open.
    const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd != fd) {
      if (null_fd >= 0) close(null_fd);
      return false;
    }
  }
  return true;
#endif
}
