/*
 * Turns the options text into a configuration and supplies the text matching that ignores ASCII
 * case. ParseStubOptions reads one key=value pair per line and hands item values to ParseItem,
 * which cuts them into fields and then into prices and parameters. Bad input is not reported: a
 * line without '=' or with an unknown key is skipped, and an unreadable number counts as 0.
 */
#include "StubOptions.h"

#include <algorithm>
#include <charconv>

#include <supplier/AsciiText.h>

namespace stub {

namespace {

// Keeps empty parts, so fields hold their positions: "a||b" gives "a", "" and "b", and an empty
// text gives one empty part. The parts are views, valid only while the text lives.
std::vector<std::u16string_view> Split(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
        if (end == std::u16string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Dropping '\r' lets texts with CRLF line ends parse like those with plain '\n'.
std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t' || text.front() == u'\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r'))
        text.remove_suffix(1);
    return text;
}

// A decimal integer; 0 when the text is none.
int64_t Number(std::u16string_view text) {
    std::string digits;
    for (char16_t c : Trim(text)) {
        // Narrowing could turn another character into a digit: U+0131 would become 0x31, which is
        // '1'.
        if (c > 0x7F)
            return 0;
        digits.push_back(static_cast<char>(c));
    }
    int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be used up: "-5" gives -5, but "12x", "+5", an empty text and a value
    // beyond 64 bits give 0.
    return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

int32_t Int32(std::u16string_view text) {
    // Clamps instead of wrapping: 3000000000 becomes 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(Number(text), INT32_MIN, INT32_MAX));
}

TStubItem ParseItem(std::u16string_view value) {
    std::vector<std::u16string_view> fields = Split(value, u'|');
    // Missing trailing fields become empty views, so the fixed indexes below stay in range; fields
    // after the seventh are ignored.
    fields.resize(std::max<size_t>(fields.size(), 7));
    TStubItem item;
    item.ManufacturerPartNumber = fields[0];
    item.SupplierPartNumber = fields[1];
    item.Manufacturer = fields[2];
    item.Description = fields[3];
    item.Stock = Int32(fields[4]);
    for (std::u16string_view price : Split(fields[5], u',')) {
        if (Trim(price).empty())
            continue;
        // "2.50@1,2.00@10" gives "2.50" with quantity 1 and "2.00" with quantity 10. A price
        // without '@' gets quantity 0.
        size_t at = price.rfind(u'@');
        if (at == std::u16string_view::npos)
            item.Prices.emplace_back(price, 0);
        else
            item.Prices.emplace_back(price.substr(0, at), Int32(price.substr(at + 1)));
    }
    for (std::u16string_view parameter : Split(fields[6], u';'))
        if (!parameter.empty())
            item.Parameters.emplace_back(parameter);
    return item;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) { return supplier::SameTextAscii(a, b); }

} // namespace

TStubConfig ParseStubOptions(std::u16string_view text) {
    TStubConfig config;
    for (std::u16string_view line : Split(text, u'\n')) {
        line = Trim(line);
        // Cuts at the first '=', so that a value may contain more of them, as the parameter
        // "Package=DIP" does.
        size_t eq = line.find(u'=');
        if (eq == std::u16string_view::npos)
            continue;
        std::u16string_view key = Trim(line.substr(0, eq));
        std::u16string_view value = line.substr(eq + 1);
        if (key == u"item") {
            // Item lines add up, whereas for the other keys the last line wins.
            config.Items.push_back(ParseItem(value));
        } else if (key == u"delay") {
            // A negative delay becomes 0.
            config.DelayMs = static_cast<uint32_t>(std::clamp<int64_t>(Number(value), 0, UINT32_MAX));
        } else if (key == u"fail") {
            // Just the number 1 switches a flag on; "true" reads as 0 and leaves it off.
            config.Fail = Number(value) == 1;
        } else if (key == u"disabled") {
            config.Disabled = Number(value) == 1;
        } else if (key == u"crash") {
            config.Crash = Number(value) == 1;
        }
    }
    return config;
}

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool ContainsIgnoringCase(std::u16string_view text, std::u16string_view part) {
    if (part.empty())
        return true;
    // Written as a sum because text.size() - part.size() would wrap around when the part is longer
    // than the text.
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (EqualIgnoringCase(text.substr(i, part.size()), part))
            return true;
    return false;
}

} // namespace stub
