#pragma once
// Exact decimal text of currency values, as drivers send and receive them ("-12.3400"): never
// through a floating-point number. Pure functions; any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrel {

// Whole part and up to four decimals (more are cut); anything else ends the number.
std::int64_t DbcCurrencyFromText(std::string_view Text);
std::string DbcCurrencyText(std::int64_t Scaled);

} // namespace ombrel
