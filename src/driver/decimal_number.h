// Numbers as people write them on the command line or in the
// web page's address: always decimal, whatever digit they start with. "010"
// is ten, never eight; "0x10" is not a number. A value too large for any use
// saturates, so it fails a range check instead of wrapping round to zero.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct DecimalNumber {
  bool negative = false;  // a '-' in front of a value other than zero
  // The whole part; INT64_MAX when it does not fit (more than 18 digits).
  int64_t whole = 0;
  // The fraction: its first kept digits as a number over 10^fraction_length,
  // and whether any later digit was not zero.
  uint64_t fraction = 0;
  int fraction_length = 0;
  bool fraction_rest = false;
  bool is_whole() const { return fraction == 0 && !fraction_rest; }
};

// Reads [-]DIGITS[.DIGITS], nothing before or after it. False for anything
// else: empty text, spaces, '+', hex, an exponent ("1e3": not as written),
// "inf", "nan", "1.", ".5".
bool read_decimal(std::string_view text, DecimalNumber* number);

// |number| times `scale`, rounded to the nearest whole number (ties to even),
// saturating at INT64_MAX. `scale` is at most 10^6.
int64_t scaled_magnitude(const DecimalNumber& number, int64_t scale);

// A whole number from `min` to `max`, written in decimal. Returns "" and sets
// *value, or the message: "WHAT must be a whole number from MIN to MAX, not TEXT".
std::string parse_whole_number(std::string_view what, std::string_view text, int64_t min, int64_t max,
                               int64_t* value);

// `text` for a message: as written, cut short when long, control bytes shown as '?'.
std::string quoted_for_message(std::string_view text);
