// The three standard streams, made safe before anything is opened. A program
// started with one of them closed (`moonlark record r.mp4 >&-`) would hand
// that descriptor to the first file it opens, and a later log line would land
// inside the recording. Each closed one is opened on the null device, so it
// stays taken and what is written to it goes nowhere.
#pragma once

// Opens /dev/null (on Windows NUL) on each of descriptors 0, 1 and 2 that is
// closed. False if one could not be opened (then nothing can be trusted).
bool guard_standard_streams();
