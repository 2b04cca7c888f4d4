#include "host/numbers.h"

namespace host {

bool ReadNumber(const std::string& text, long long low, long long high, long long& value) {
  const bool negative = !text.empty() && text[0] == '-';
  size_t i = negative ? 1 : 0;
  if (i == text.size()) return false;
  // The largest magnitude the range allows on this side of zero: digits are taken only
  // while the number stays within it, so no length of text can overflow.
  unsigned long long limit = 0;
  if (negative && low < 0) limit = 0ULL - static_cast<unsigned long long>(low);
  if (!negative && high > 0) limit = static_cast<unsigned long long>(high);
  unsigned long long magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    if (digit > limit || magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  // -2^63 has no positive counterpart in long long, so the negative side is formed below -1.
  const long long number = !negative || magnitude == 0
                               ? static_cast<long long>(magnitude)
                               : -static_cast<long long>(magnitude - 1) - 1;
  if (number < low || number > high) return false;
  value = number;
  return true;
}

}  // namespace host
