#include "RequestFraming.h"

#include <string_view>
#include <strings.h>

namespace ombrel::host {

namespace {

bool Named(const std::string& Header, const char* Name) { return strcasecmp(Header.c_str(), Name) == 0; }

// The comma-separated items of a header value, blanks trimmed.
std::vector<std::string> Items(std::string_view Value) {
    std::vector<std::string> List;
    while (true) {
        auto Comma = Value.find(',');
        std::string_view Item = Value.substr(0, Comma);
        auto First = Item.find_first_not_of(" \t");
        auto Last = Item.find_last_not_of(" \t");
        List.emplace_back(First == std::string_view::npos ? std::string_view() : Item.substr(First, Last - First + 1));
        if (Comma == std::string_view::npos)
            return List;
        Value.remove_prefix(Comma + 1);
    }
}

} // namespace

std::string FramingFault(const THeaderList& Headers) {
    std::vector<std::string> Lengths, Codings;
    for (const auto& [Name, Value] : Headers) {
        std::vector<std::string>* Into = Named(Name, "Content-Length")      ? &Lengths
                                         : Named(Name, "Transfer-Encoding") ? &Codings
                                                                            : nullptr;
        if (Into)
            for (auto& Item : Items(Value))
                Into->push_back(std::move(Item));
    }
    for (const auto& Length : Lengths)
        if (Length.empty() || Length.find_first_not_of("0123456789") != std::string::npos || Length != Lengths[0])
            return "conflicting or malformed Content-Length";
    if (!Codings.empty() && !Lengths.empty())
        return "Content-Length together with Transfer-Encoding";
    if (!Codings.empty() && (Codings.size() != 1 || strcasecmp(Codings[0].c_str(), "chunked") != 0))
        return "Transfer-Encoding other than chunked";
    return {};
}

bool ClientKeepsAlive(const std::string& HttpVersion, const THeaderList& Headers) {
    bool HaveConnection = false;
    for (const auto& [Name, Value] : Headers) {
        if (!Named(Name, "Connection"))
            continue;
        HaveConnection = true;
        for (const auto& Item : Items(Value))
            if (strcasecmp(Item.c_str(), "keep-alive") == 0)
                return true;
    }
    return !HaveConnection && HttpVersion == "1.1";
}

} // namespace ombrel::host
