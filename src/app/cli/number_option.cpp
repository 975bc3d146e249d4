/*
 * Registers the option as text and converts it in a callback, so the shared reader, not CLI11's
 * integer conversion, decides what a number is. *value is written only after the check passes, and
 * must outlive the parse.
 */
#include "app/cli/number_option.h"

#include <cstdint>

#include "driver/decimal_number.h"

CLI::Option* add_whole_number_option(CLI::App& app, const std::string& name, int* value, int min, int max,
                                     const std::string& description) {
  // The "min..max" type name is also what missing_value_message puts into words.
  return app
      .add_option_function<std::string>(
          name,
          [name, value, min, max](const std::string& text) {
            int64_t number = 0;
            std::string error = parse_whole_number(name, text, min, max, &number);
            if (!error.empty()) throw CLI::ValidationError(error);
            *value = static_cast<int>(number);
          },
          description)
      ->type_name(std::to_string(min) + ".." + std::to_string(max));
}
