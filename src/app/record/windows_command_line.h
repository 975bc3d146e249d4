// How a program is started on Windows, as plain string work that every build
// compiles (and tests): CreateProcessW takes one command line, which the
// program splits back into its arguments with the C runtime's rules (those
// of CommandLineToArgvW), and finding the program means trying PATH's
// folders with the extensions PATHEXT names.
#pragma once

#include <string>
#include <vector>

// The arguments (the program's name first) as one command line that splits
// back into exactly them: an argument with no space, tab, newline or quote
// goes as it is; any other (the empty one too) in double quotes, with each
// quote preceded by a backslash and the backslashes before a quote (or the
// closing one) doubled.
std::string windows_command_line(const std::vector<std::string>& args);

// The files to try for `program`, in order: each folder in `folders` (the
// program's own folder, say) and then each in `path` (PATH: split at ';',
// quotes around a folder removed, empty entries skipped), joined with
// `program` plus each of PATHEXT's extensions that CreateProcessW runs
// directly (.exe and .com; a .bat or .cmd would need a shell). A program
// already named with one of those extensions is tried as it is.
std::vector<std::string> windows_program_candidates(const std::string& program,
                                                    const std::vector<std::string>& folders,
                                                    const std::string& path, const std::string& pathext);
