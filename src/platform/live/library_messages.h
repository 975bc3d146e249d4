// SDL and the libraries it loads (ALSA, libwayland) print their own lines on
// machines without sound or display ("ALSA lib ... cannot find card '0'",
// "XDG_RUNTIME_DIR is invalid or not set"), ahead of the program's own clear
// message. This routes them through our messages instead: dropped by
// default, shown under -v marked with the library that said them.
#pragma once

// Installs the handlers; call before SDL starts a subsystem. Safe to call
// again; a library that is not installed is skipped.
void route_library_messages();
