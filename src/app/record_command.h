// The `record` subcommand on the command line.
#pragma once

#include <CLI/CLI.hpp>

#include "app/record_options.h"

// Adds `record FILE [--size] [--fps] [--from] [--to]`, filling `options`.
// Bad values are parse errors (the usage message and exit code 2).
CLI::App* add_record_command(CLI::App& app, RecordOptions* options);
