#include "RequestFraming.h"

#include <string_view>
#include <strings.h>

namespace ombrel::host {

bool SameToken(std::string_view A, std::string_view B) {
    return A.size() == B.size() && strncasecmp(A.data(), B.data(), B.size()) == 0;
}

namespace {

// Calls Each with the comma-separated items of a header value, blanks trimmed, in order, until
// it returns false; false then.
template <class TEach>
bool EachItem(std::string_view Value, TEach&& Each) {
    while (true) {
        auto Comma = Value.find(',');
        std::string_view Item = Value.substr(0, Comma);
        auto First = Item.find_first_not_of(" \t");
        auto Last = Item.find_last_not_of(" \t");
        if (!Each(First == std::string_view::npos ? std::string_view() : Item.substr(First, Last - First + 1)))
            return false;
        if (Comma == std::string_view::npos)
            return true;
        Value.remove_prefix(Comma + 1);
    }
}

} // namespace

std::string FramingFault(const THeaderList& Headers) {
    std::string_view FirstLength;
    bool HaveLength = false, BadLength = false;
    std::size_t Codings = 0;
    bool Chunked = false; // the last coding named
    for (const auto& [Name, Value] : Headers) {
        if (SameToken(Name, "Content-Length"))
            EachItem(Value, [&](std::string_view Length) {
                BadLength = BadLength || Length.empty() || Length.find_first_not_of("0123456789") != Length.npos ||
                            (HaveLength && Length != FirstLength);
                if (!HaveLength)
                    FirstLength = Length;
                HaveLength = true;
                return true;
            });
        else if (SameToken(Name, "Transfer-Encoding"))
            EachItem(Value, [&](std::string_view Coding) {
                ++Codings;
                Chunked = SameToken(Coding, "chunked");
                return true;
            });
    }
    if (BadLength)
        return "conflicting or malformed Content-Length";
    if (Codings > 0 && HaveLength)
        return "Content-Length together with Transfer-Encoding";
    if (Codings > 0 && (Codings != 1 || !Chunked))
        return "Transfer-Encoding other than chunked";
    return {};
}

bool ClientKeepsAlive(const std::string& HttpVersion, const THeaderList& Headers) {
    bool HaveConnection = false;
    for (const auto& [Name, Value] : Headers) {
        if (!SameToken(Name, "Connection"))
            continue;
        HaveConnection = true;
        if (!EachItem(Value, [](std::string_view Item) { return !SameToken(Item, "keep-alive"); }))
            return true;
    }
    return !HaveConnection && HttpVersion == "1.1";
}

} // namespace ombrel::host
