/*
 * Reads decimal text into an integer whole part and an integer fraction, with no floating point,
 * so later rounding is exact. read_decimal does the parsing; parse_whole_number adds a range check
 * and an error message, and scaled_magnitude turns a parsed number into a count of smaller units.
 * A whole part that is too large is held at INT64_MAX instead of wrapping.
 */
#include "driver/decimal_number.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr int kWholeDigits = 18;     // 10^18 - 1 fits in int64_t
constexpr int kFractionDigits = 18;  // 10^18 fits in uint64_t

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Zero when `at` is the end of the text, which is how "1." comes to be refused in read_decimal.
size_t digit_run(std::string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end - at;
}

uint64_t power_of_ten(int n) {
  uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

bool read_decimal(std::string_view text, DecimalNumber* number) {
  size_t at = 0;
  const bool minus = !text.empty() && text[0] == '-';
  if (minus) ++at;
  const size_t whole_length = digit_run(text, at);
  if (whole_length == 0) return false;
  // Every significant digit in one string, with the point after `point` of them.
  std::string digits(text.substr(at, whole_length));
  at += whole_length;
  if (at < text.size() && text[at] == '.') {
    const size_t length = digit_run(text, at + 1);
    if (length == 0) return false;
    digits += text.substr(at + 1, length);
    at += 1 + length;
  }
  long point = static_cast<long>(whole_length);
  if (at != text.size()) return false;

  // Leading zeros say nothing about the value.
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) first = digits.size();
  digits.erase(0, first);
  // This can go below zero: "0.05" leaves the digits "5" and point -1, so the loop below puts one
  // zero back and the fraction becomes 5 over 10^2.
  point -= static_cast<long>(first);

  DecimalNumber result;
  if (point > kWholeDigits) {
    result.whole = INT64_MAX;
  } else {
    for (long i = 0; i < point; ++i)
      result.whole = result.whole * 10 + (i < static_cast<long>(digits.size()) ? digits[i] - '0' : 0);
  }
  // The fraction: -point zeros when the value is below 0.1, then the digits after the point.
  const long zeros = point < 0 ? -point : 0;
  for (long i = 0; i < zeros + static_cast<long>(digits.size()); ++i) {
    const long index = i - zeros + std::max(point, 0L);
    if (index >= static_cast<long>(digits.size())) break;
    const int digit = i < zeros ? 0 : digits[index] - '0';
    if (result.fraction_length < kFractionDigits) {
      result.fraction = result.fraction * 10 + digit;
      ++result.fraction_length;
    } else if (digit != 0) {
      // Beyond 18 digits it only matters that something non-zero follows, as that lifts an exact
      // half above a tie.
      result.fraction_rest = true;
      break;
    }
  }
  result.negative = minus && (result.whole != 0 || !result.is_whole());
  *number = result;
  return true;
}

int64_t scaled_magnitude(const DecimalNumber& number, int64_t scale) {
  // Leaves room for `part`, which can round up to a full `scale`, so the final sum cannot
  // overflow. `scale` must be above zero.
  if (number.whole > (INT64_MAX - scale) / scale) return INT64_MAX;
  const unsigned __int128 denominator = power_of_ten(number.fraction_length);
  const unsigned __int128 product = static_cast<unsigned __int128>(number.fraction) * scale;
  int64_t part = static_cast<int64_t>(product / denominator);
  const unsigned __int128 twice_rest = 2 * (product % denominator);
  const bool past_half = twice_rest > denominator || (twice_rest == denominator && number.fraction_rest);
  // 0.05 at scale 70 is 350 over 100: part 3, rest 50, an exact half. 3 is odd, so it becomes 4.
  const bool tie = twice_rest == denominator && !number.fraction_rest;
  if (past_half || (tie && part % 2 == 1)) ++part;
  return number.whole * scale + part;
}

std::string quoted_for_message(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string shown;
  for (size_t i = 0; i < text.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Compared as unsigned, so bytes from 0x80 up are not mistaken for control bytes.
    shown += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  if (text.size() > kShown) shown += "...";
  return shown;
}

std::string parse_whole_number(std::string_view what, std::string_view text, int64_t min, int64_t max,
                               int64_t* value) {
  DecimalNumber number;
  if (read_decimal(text, &number) && number.is_whole()) {
    // A saturated whole is INT64_MAX, so negating it cannot overflow. "5.0" passes as 5.
    const int64_t v = number.negative ? -number.whole : number.whole;
    if (v >= min && v <= max) {
      *value = v;
      return "";
    }
  }
  return std::string(what) + " must be a whole number from " + std::to_string(min) + " to " +
         std::to_string(max) + ", not " + quoted_for_message(text);
}
