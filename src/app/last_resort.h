// The program's last line of defence: a failure that no step caught (a
// thread that could not start, memory that ran out) is reported in one line
// and ends the run with exit 1, after the stack has unwound, so that every
// temporary file's owner has removed it. Nothing reaches std::terminate.
#pragma once

#include <functional>

// Runs `body` and returns its exit code, or 1 after reporting what escaped
// it. A ProgramExit that escapes gives its own code.
int run_with_last_resort(const std::function<int()>& body);
