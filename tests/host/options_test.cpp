// The one reader of whole numbers, which the command line and the input scripts share.
#include "host/options.h"

#include <gtest/gtest.h>

#include <climits>

namespace host {
namespace {

// Runs ReadNumber over a table of texts and limits, checking both its result and the number it
// stores. Both limits are inclusive, as -32768 and -32769 show for 16 bits. Leading zeros do not
// count against the length, while a number one beyond the range of long long must be refused
// rather than wrap. Signs other than one leading minus, spaces, letters and empty texts are
// refused.
TEST(ReadNumber, TakesDigitsWithinTheRangeAndNothingElse) {
  const struct {
    const char* text;
    long long low, high;
    bool read;
    long long value;  // when read
  } cases[] = {
      {"0", 0, 10, true, 0},
      {"-0", 0, 10, true, 0},
      {"007", 0, 10, true, 7},
      {"000000000000000000000000004", 0, 10, true, 4},
      {"4294967295", 0, UINT32_MAX, true, 4294967295LL},
      {"4294967296", 0, UINT32_MAX, false, 0},
      {"-32768", INT16_MIN, INT16_MAX, true, -32768},
      {"-32769", INT16_MIN, INT16_MAX, false, 0},
      {"32768", INT16_MIN, INT16_MAX, false, 0},
      {"-1", 0, 7, false, 0},
      {"8", 0, 7, false, 0},
      {"-9223372036854775808", LLONG_MIN, LLONG_MAX, true, LLONG_MIN},
      {"9223372036854775807", LLONG_MIN, LLONG_MAX, true, LLONG_MAX},
      {"9223372036854775808", LLONG_MIN, LLONG_MAX, false, 0},
      {"-9223372036854775809", LLONG_MIN, LLONG_MAX, false, 0},
      {"99999999999999999999999999999999", 0, LLONG_MAX, false, 0},
      {"-5", -10, -2, true, -5},
      {"3", -10, -2, false, 0},
      {"", 0, 10, false, 0},
      {"-", 0, 10, false, 0},
      {"+1", 0, 10, false, 0},
      {" 1", 0, 10, false, 0},
      {"1 ", 0, 10, false, 0},
      {"1a", 0, 10, false, 0},
      {"--1", -10, 10, false, 0},
      {"0x1", 0, 10, false, 0},
  };
  for (const auto& c : cases) {
    // A refused text must leave the caller's variable alone; 12345 is no expected value in the
    // table, so a stray write shows.
    long long value = 12345;
    EXPECT_EQ(ReadNumber(c.text, c.low, c.high, value), c.read) << '"' << c.text << '"';
    EXPECT_EQ(value, c.read ? c.value : 12345) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace host
