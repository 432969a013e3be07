/*
 * Converts currency amounts between decimal text and a 64-bit integer that counts ten-thousandths.
 */
#include <ombrel/DbcValueText.h>

#include <charconv>

namespace ombrel {

// Digits after the fourth decimal are cut, not rounded: "-12.34567" gives -123456. The sign is set
// aside first, as a whole part of 0 could not carry it in "-0.5".
std::int64_t DbcCurrencyFromText(std::string_view Text) {
    bool Negative = !Text.empty() && Text.front() == '-';
    if (Negative)
        Text.remove_prefix(1);
    std::int64_t Whole = 0;
    // With no leading digits Whole stays 0 and End stays at the start, so ".5" gives 5000.
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Whole);
    (void)Error;
    std::int64_t Decimals = 0;
    int Digits = 0;
    const char* P = End;
    if (P < Text.data() + Text.size() && *P == '.')
        for (++P; P < Text.data() + Text.size() && *P >= '0' && *P <= '9'; ++P)
            if (Digits < 4) {
                Decimals = Decimals * 10 + (*P - '0');
                ++Digits;
            }
    for (; Digits < 4; ++Digits)
        Decimals *= 10;
    std::int64_t Scaled = Whole * 10000 + Decimals;
    return Negative ? -Scaled : Scaled;
}

std::string DbcCurrencyText(std::int64_t Scaled) {
    bool Negative = Scaled < 0;
    // Negated as unsigned, because the lowest 64-bit value has no positive signed counterpart.
    std::uint64_t Magnitude = Negative ? 0 - static_cast<std::uint64_t>(Scaled) : static_cast<std::uint64_t>(Scaled);
    std::string Decimals = std::to_string(Magnitude % 10000);
    // Leading zeros keep the place value: 10005 gives "1.0005", not "1.5".
    Decimals.insert(0, 4 - Decimals.size(), '0');
    return (Negative ? "-" : "") + std::to_string(Magnitude / 10000) + "." + Decimals;
}

} // namespace ombrel
