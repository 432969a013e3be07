/*
 * Brings number text into one spelling and reads 32-bit integers from it. Plain decimals are
 * edited as text, so digits beyond the precision of a double survive; text with an exponent goes
 * through a double and comes back in its shortest round-trip form. Both public functions trim
 * first and share one double parser, which refuses trailing characters and non-finite values.
 */
#include "OdbcNumber.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "TextUtil.h"

namespace quillon {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Sign, digits, and optional "." digits, nothing else.
bool IsPlainDecimal(std::string_view t) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    size_t digits = 0;
    while (i < t.size() && IsDigit(t[i]))
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i]))
            ++i, ++digits;
    }
    return digits > 0 && i == t.size();
}

std::optional<double> ParseDouble(std::string_view t) {
    // std::from_chars accepts a leading minus but no plus.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::string NormalizeNumberText(std::string_view text) {
    std::string t = Trim(text);
    if (IsPlainDecimal(t)) {
        bool negative = t.front() == '-';
        if (t.front() == '-' || t.front() == '+')
            t.erase(0, 1);
        // Trailing zeros carry no value only behind a dot: "1.500" becomes "1.5", "2.00" becomes
        // "2." and then "2", while "100" stays.
        if (size_t dot = t.find('.'); dot != std::string::npos) {
            while (t.back() == '0')
                t.pop_back();
            if (t.back() == '.')
                t.pop_back();
        }
        size_t lead = 0;
        // The last digit before a dot or the end is kept: "007" gives "7", "000" gives "0", "00.5"
        // gives "0.5".
        while (lead + 1 < t.size() && t[lead] == '0' && t[lead + 1] != '.')
            ++lead;
        t.erase(0, lead);
        if (t.empty() || t.front() == '.')
            t = "0" + t;
        // A zero loses its sign, so "-0.00" gives "0".
        bool zero = t.find_first_not_of("0.") == std::string::npos;
        return (negative && !zero ? "-" : "") + t;
    }
    if (auto value = ParseDouble(t)) {
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *value);
        if (ec == std::errc())
            return std::string(buffer, end);
    }
    return std::string(text);
}

std::optional<int32_t> ParseInteger32(std::string_view text) {
    std::string t = Trim(text);
    if (!t.empty() && t.front() == '+')
        t.erase(0, 1);
    int64_t whole = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), whole);
    double value = static_cast<double>(whole);
    // "2.5" stops the integer parse at the dot and goes through the double: 3, and -3 for "-2.5".
    if (ec != std::errc() || end != t.data() + t.size()) {
        auto d = ParseDouble(t);
        if (!d)
            return std::nullopt;
        value = std::round(*d);
    }
    // Tested after rounding: 2147483647.4 still fits, 2147483647.5 becomes 2147483648 and gives
    // nothing.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

} // namespace quillon
