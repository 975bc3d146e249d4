// Command-line options whose values are whole numbers, read by the shared
// decimal reader (driver/decimal_number.h): "010" is ten, "0x10" an error
// that names the option and its range.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

CLI::Option* add_whole_number_option(CLI::App& app, const std::string& name, int* value, int min, int max,
                                     const std::string& description);
