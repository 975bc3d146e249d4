// The `record` subcommand on the command line.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "app/record/record_options.h"

// Adds `record FILE [--size] [--stretch] [--fps] [--from] [--to]`, filling
// `options`. Bad values are parse errors (the usage message and exit code 2);
// --from and --to are checked by make_record_plan.
CLI::App* add_record_command(CLI::App& app, RecordOptions* options);
// The one-line usage printed under record's usage errors.
std::string record_usage();
