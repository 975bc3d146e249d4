// How much the program tells on stderr besides its errors. -q/--quiet keeps
// only the errors; -v/--verbose adds what it uses: the data files, the audio
// device and its buffer, the renderer, ffmpeg's command lines. Errors are
// always printed, by whoever meets them.
#pragma once

enum class Verbosity { kQuiet, kNormal, kVerbose };

void set_verbosity(Verbosity verbosity);
Verbosity verbosity();

// "moonlark: " and the text and a newline, unless quiet: warnings and notes
// a user wants by default (a show that runs silently, a saved setup).
void print_note(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, only when verbose.
void print_detail(const char* format, ...) __attribute__((format(printf, 1, 2)));
