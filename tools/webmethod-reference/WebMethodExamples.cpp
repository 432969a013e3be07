/*
 * Parses the examples file line by line into a list, where each "@@ " line opens an entry and the
 * lines after it fill the last one. An entry is checked for completeness only when the next one
 * opens or the file ends. The first fault raises an exception, so a caller gets the whole list or
 * nothing.
 */
#include "WebMethodExamples.h"

#include <fstream>
#include <stdexcept>
#include <string_view>

namespace ombrel::webmethodreference {

namespace {

[[noreturn]] void Fail(const std::string& Path, int Line, const std::string& What) {
    throw std::runtime_error(Path + ":" + std::to_string(Line) + ": " + What);
}

// The rest of Line after Prefix, or false when it does not start so.
bool After(std::string_view Line, std::string_view Prefix, std::string& Rest) {
    if (!Line.starts_with(Prefix))
        return false;
    Rest = Line.substr(Prefix.size());
    return true;
}

} // namespace

TExamples ReadWebMethodExamples(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        throw std::runtime_error("cannot read " + Path);
    TExamples Examples;
    // Does nothing before the first example. The line reported is where the lack was noticed: the
    // next "@@ " line or the file's last line.
    auto Complete = [&](int Line) {
        if (!Examples.empty()) {
            const TWebMethodExample& Last = Examples.back();
            if (Last.Text.empty() || Last.Request.empty() || Last.Reply.empty())
                Fail(Path, Line, "the example of " + Last.Method + " lacks its text, request or reply");
        }
    };
    std::string Line;
    int Number = 0;
    while (std::getline(In, Line)) {
        ++Number;
        std::string Rest;
        if (Line.empty() || Line.starts_with("#"))
            continue;
        if (After(Line, "@@ ", Rest)) {
            Complete(Number);
            Examples.push_back({Rest, {}, {}, {}, {}});
            continue;
        }
        // Without this check, back() would be called on an empty list.
        if (Examples.empty())
            Fail(Path, Number, "a line before the first \"@@ <method>\"");
        TWebMethodExample& Example = Examples.back();
        // A repeated text, request or reply replaces the earlier one, while keep lines add up. A
        // keep line splits at its first "=": "A=B.0.C" gives "A" and "B.0.C". One without "=" or
        // with nothing before it is refused.
        if (After(Line, "text: ", Rest))
            Example.Text = Rest;
        else if (After(Line, "request: ", Rest))
            Example.Request = Rest;
        else if (After(Line, "reply: ", Rest))
            Example.Reply = Rest;
        else if (After(Line, "keep: ", Rest) && Rest.find('=') != std::string::npos && Rest.find('=') > 0)
            Example.Keep.emplace_back(Rest.substr(0, Rest.find('=')), Rest.substr(Rest.find('=') + 1));
        else
            Fail(Path, Number, "not an example's line: " + Line.substr(0, 60));
    }
    // No further "@@ " line follows the last example, so it is checked here.
    Complete(Number);
    return Examples;
}

} // namespace ombrel::webmethodreference
