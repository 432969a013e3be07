// The built-in currency table: ISO codes and their symbols (UTF-8).

#include <ombrel/runtime/Locales.h>

#include <algorithm>

#include <ombrel/runtime/FacadeText.h>

namespace ombrel {
namespace {

// Both views point at string literals, which live as long as the program, so rows own nothing and
// can be built at compile time.
struct CurrencyRow {
    std::string_view Code, Symbol;
};

// In table order: a code with two rows takes the symbol of its first.
constexpr CurrencyRow Currencies[] = {
    {"USD", "$"},
    {"ARS", "$"},
    {"AUD", "$"},
    {"BSD", "$"},
    {"BBD", "$"},
    {"BZD", "$"},
    {"BMD", "$"},
    {"BOB", "$"},
    {"BND", "$"},
    {"CAD", "$"},
    {"KYD", "$"},
    {"CLP", "$"},
    {"XCD", "$"},
    {"FJD", "$"},
    {"GYD", "$"},
    {"HKD", "$"},
    {"JMD", "$"},
    {"LRD", "$"},
    {"MXN", "$"},
    {"NAD", "$"},
    {"NZD", "$"},
    {"SGD", "$"},
    {"SBD", "$"},
    {"SBD", "$"},
    {"TTD", "$"},
    {"TVD", "$"},
    {"ZWD", "$"},
    {"GBP", "\xC2\xA3"},
    {"CYP", "\xC2\xA3"},
    {"EGP", "\xC2\xA3"},
    {"FKP", "\xC2\xA3"},
    {"GIP", "\xC2\xA3"},
    {"GGP", "\xC2\xA3"},
    {"IEP", "\xC2\xA3"},
    {"IMP", "\xC2\xA3"},
    {"JEP", "\xC2\xA3"},
    {"LBP", "\xC2\xA3"},
    {"SHP", "\xC2\xA3"},
    {"SYP", "\xC2\xA3"},
    {"INR", "\xE2\x82\xA8"},
    {"MUR", "\xE2\x82\xA8"},
    {"NPR", "\xE2\x82\xA8"},
    {"PKR", "\xE2\x82\xA8"},
    {"SCR", "\xE2\x82\xA8"},
    {"LKR", "\xE2\x82\xA8"},
    {"IRR", "\xEF\xB7\xBC"},
    {"NPR", "\xEF\xB7\xBC"},
    {"QAR", "\xEF\xB7\xBC"},
    {"SAR", "\xEF\xB7\xBC"},
    {"YER", "\xEF\xB7\xBC"},
    {"COP", "\xE2\x82\xB1"},
    {"CUP", "\xE2\x82\xB1"},
    {"DOP", "\xE2\x82\xB1"},
    {"PHP", "\xE2\x82\xB1"},
    {"UYU", "\xE2\x82\xB1"},
    {"ITL", "\xE2\x82\xA4"},
    {"MTL", "\xE2\x82\xA4"},
    {"TRY", "\xE2\x82\xA4"},
    {"TRL", "\xE2\x82\xA4"},
    {"VAL", "\xE2\x82\xA4"},
    {"BEF", "\xE2\x82\xA3"},
    {"FRF", "\xE2\x82\xA3"},
    {"LUF", "\xE2\x82\xA3"},
    {"AWG", "\xC6\x92"},
    {"NLG", "\xC6\x92"},
    {"ANG", "\xC6\x92"},
    {"CRC", "\xE2\x82\xA1"},
    {"SVC", "\xE2\x82\xA1"},
    {"KPW", "\xE2\x82\xA9"},
    {"KRW", "\xE2\x82\xA9"},
    {"CNY", "\xE5\x85\x83"},
    {"TWD", "\xE5\x85\x83"},
    {"DKK", "kr"},
    {"SEK", "kr"},
    {"AED", "Dh"},
    {"BRL", "R$"},
    {"BCR", "\xE2\x82\xA2"},
    {"KHR", "\xE1\x9F\x9B"},
    {"EUR", "\xE2\x82\xAC"},
    {"XEU", "\xE2\x82\xA0"},
    {"GRD", "\xE2\x82\xAF"},
    {"ILS", "\xE2\x82\xAA"},
    {"JPY", "\xC2\xA5"},
    {"LAK", "\xE2\x82\xAD"},
    {"MNT", "\xE2\x82\xAE"},
    {"PEN", "S/."},
    {"RUB", "\xD1\x80\xD1\x83\xD0\xB1"},
    {"ZAR", "R"},
    {"ESP", "\xE2\x82\xA7"},
    {"THB", "\xE0\xB8\xBF"},
    {"VND", "\xE2\x82\xAB"},
};
// Adding or removing a row needs this count changed with it, which catches a row lost or doubled
// by accident during an edit.
static_assert(std::size(Currencies) == 91);

} // namespace

// The list is built on the first call and shared afterwards; C++ makes the initialisation of a
// local static thread-safe. Callers get a reference to that one list, not a copy.
const std::vector<std::string>& CurrencyList() {
    static const std::vector<std::string> List = [] {
        std::vector<std::string> Lines;
        // Each row becomes a line such as "EUR=" followed by its symbol. Codes with two rows give
        // two lines, since nothing is merged here.
        for (const auto& Row : Currencies)
            Lines.push_back(std::string(Row.Code) + "=" + std::string(Row.Symbol));
        // Sorting works on the whole line by byte value, so the two NPR lines end up next to each
        // other, ordered by the bytes of their symbols. The table itself keeps its order, on which
        // CurrencySymbol depends.
        std::stable_sort(Lines.begin(), Lines.end());
        return Lines;
    }();
    return List;
}

// A linear search that stops at the first match: NPR gives the symbol of its earlier row, not that
// of the later one. An unknown code gives an empty string rather than an error, and a number
// pattern then shows no symbol at its currency sign.
std::string CurrencySymbol(std::string_view CurrCode) {
    for (const auto& Row : Currencies)
        if (StringsEqual(Row.Code, CurrCode))
            return std::string(Row.Symbol);
    return {};
}

} // namespace ombrel
