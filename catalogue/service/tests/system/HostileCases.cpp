/*
 * Reads request cases from a text file, one per line, and judges replies against what each case
 * expects. ReadHostileCases cuts a line into five fields, expands repeats and escapes in the body
 * and rejects unknown expectations, so CheckExpected can tell them apart by prefix alone. Marks
 * such as ${NAME} pass through reading unchanged, and Substitute fills them from a map.
 * CheckExpected and UnescapedScript both report by string, where an empty result means nothing was
 * found wrong. The functions share no state, and a malformed line stops the whole read with an
 * exception naming file and line.
 */
#include "HostileCases.h"

#include <boost/json.hpp>

#include <fstream>
#include <stdexcept>

namespace ombrel::system::testing {
namespace {

std::string Trim(const std::string& Text) {
    const auto First = Text.find_first_not_of(" \t");
    if (First == std::string::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
}

std::vector<std::string> Split(const std::string& Text, const std::string& Separator) {
    std::vector<std::string> Parts;
    std::size_t At = 0;
    for (auto Next = Text.find(Separator); Next != std::string::npos; Next = Text.find(Separator, At)) {
        Parts.push_back(Trim(Text.substr(At, Next - At)));
        At = Next + Separator.size();
    }
    Parts.push_back(Trim(Text.substr(At)));
    return Parts;
}

// The fields of a case line: "|" separates where blanks or the line's ends stand on both sides,
// so "||" inside a body stays.
std::vector<std::string> Fields(const std::string& Line) {
    // A body that needs a lone "|" between blanks can write "\|": the backslash before it keeps it
    // from separating, and Unescape drops the backslash later.
    std::vector<std::string> Parts;
    std::size_t Start = 0;
    for (std::size_t i = 0; i < Line.size(); ++i)
        if (Line[i] == '|' && (i == 0 || Line[i - 1] == ' ') && (i + 1 == Line.size() || Line[i + 1] == ' ')) {
            Parts.push_back(Trim(Line.substr(Start, i - Start)));
            Start = i + 1;
        }
    Parts.push_back(Trim(Line.substr(Start)));
    return Parts;
}

std::string Unescape(const std::string& Text) {
    std::string Out;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it stands.
        if (Text[i] != '\\' || i + 1 == Text.size()) {
            Out += Text[i];
            continue;
        }
        const char Next = Text[++i];
        // Any other escaped character stands for itself, so "\\" gives one backslash. "\0" puts a
        // real zero byte into the string.
        Out += Next == 'r' ? '\r' : Next == 'n' ? '\n' : Next == '0' ? '\0' : Next;
    }
    return Out;
}

// Text with every ${N*PIECE} replaced by N copies of PIECE (which holds no "}").
std::string Repeat(const std::string& Text, const std::string& Where) {
    std::string Out;
    std::size_t At = 0;
    for (auto Mark = Text.find("${"); Mark != std::string::npos; Mark = Text.find("${", At)) {
        // For "${3*ab}" Mark is 0, Star 3 and Close 6, so Count is "3", the piece is "ab" and the
        // result "ababab".
        const std::size_t Star = Text.find('*', Mark);
        const std::size_t Close = Text.find('}', Mark);
        const std::string Count = Text.substr(Mark + 2, Star == std::string::npos ? 0 : Star - Mark - 2);
        // Without a number before a "*" inside the braces this is no repeat, as in "${NAME}". Only
        // the "${" is copied and the scan goes on behind it, which leaves the mark whole for
        // Substitute.
        if (Star > Close || Count.empty() || Count.find_first_not_of("0123456789") != std::string::npos) {
            Out += Text.substr(At, Mark + 2 - At);
            At = Mark + 2;
            continue;
        }
        // Six digits at most keep std::stoi below within the range of int. A count of 0 is allowed
        // and drops the piece.
        if (Close == std::string::npos || Count.size() > 6)
            throw std::runtime_error(Where + ": malformed ${N*PIECE}");
        Out += Text.substr(At, Mark - At);
        for (int i = std::stoi(Count); i > 0; --i)
            Out += Text.substr(Star + 1, Close - Star - 1);
        At = Close + 1;
    }
    return Out + Text.substr(At);
}

// The reply's Success: JSON MethodResult.Success, or the SOAP <Success> element; -1 when absent.
int SuccessOf(const std::string& Body) {
    // The error code overload keeps a body that isn't JSON from throwing, so a SOAP reply falls
    // through to the text search below.
    boost::system::error_code Error;
    const boost::json::value Value = boost::json::parse(Body, Error);
    if (!Error && Value.is_object())
        if (const auto* Result = Value.as_object().if_contains("MethodResult"); Result && Result->is_object())
            if (const auto* Success = Result->as_object().if_contains("Success"))
                return Success->is_bool() ? Success->as_bool() : Success->to_number<int>();
    if (Body.find("<Success>true</Success>") != std::string::npos)
        return 1;
    if (Body.find("<Success>false</Success>") != std::string::npos)
        return 0;
    return -1;
}

} // namespace

std::vector<THostileCase> ReadHostileCases(const std::filesystem::path& File) {
    std::ifstream In(File);
    if (!In)
        throw std::runtime_error("cannot read " + File.string());
    std::vector<THostileCase> Cases;
    std::string Line;
    // Number also counts skipped blank and "#" lines, so Where matches the line an editor shows.
    for (int Number = 1; std::getline(In, Line); ++Number) {
        const std::string Where = File.filename().string() + ":" + std::to_string(Number);
        if (Trim(Line).empty() || Trim(Line).front() == '#')
            continue;
        const std::vector<std::string> Parts = Fields(Line);
        // Only the first blank divides method from target, so later blanks stay in the target.
        const std::size_t Blank = Parts.size() > 1 ? Parts[1].find(' ') : std::string::npos;
        if (Parts.size() != 5 || Blank == std::string::npos ||
            (Parts[0] != "user" && Parts[0] != "admin" && Parts[0] != "anon" && Parts[0] != "both"))
            throw std::runtime_error(Where + ": not \"who | METHOD target | content type | body | answer\"");
        // Repeat runs before Unescape, so a piece may itself be an escape: "${3*\n}" becomes three
        // line feeds.
        THostileCase Case{Where,
                          Parts[0],
                          Parts[1].substr(0, Blank),
                          Parts[1].substr(Blank + 1),
                          Parts[2],
                          Unescape(Repeat(Parts[3], Where)),
                          {}};
        // An empty answer field leaves Expected empty, and CheckExpected then passes any reply.
        // Splitting takes ";" plus a blank, so "has a;b" stays one expectation.
        if (!Parts[4].empty())
            Case.Expected = Split(Parts[4], "; ");
        // Split has trimmed each entry, so a bare "has" or "status" lacks its trailing blank and
        // is refused here. A new kind of expectation needs a branch in CheckExpected too, whose
        // last else treats whatever remains as "lacks".
        for (const std::string& Expected : Case.Expected)
            if (!Expected.starts_with("status ") && !Expected.starts_with("success ") &&
                !Expected.starts_with("has ") && !Expected.starts_with("lacks ") && Expected != "json" &&
                Expected != "empty")
                throw std::runtime_error(Where + ": unknown expectation \"" + Expected + "\"");
        Cases.push_back(std::move(Case));
    }
    return Cases;
}

// Replaces each ${NAME} found in Values and leaves unknown names alone. The search resumes behind
// the inserted value, so a value holding its own mark can't loop forever. Names are handled in map
// order, so a value may bring in a mark that a later name still replaces.
std::string Substitute(std::string Text, const std::map<std::string, std::string>& Values) {
    for (const auto& [Name, Value] : Values) {
        const std::string Mark = "${" + Name + "}";
        for (auto At = Text.find(Mark); At != std::string::npos; At = Text.find(Mark, At + Value.size()))
            Text.replace(At, Mark.size(), Value);
    }
    return Text;
}

// Returns the expectations that failed, joined by ", ", or an empty string when all hold.
std::string CheckExpected(const THostileCase& Case, int Status, const std::string& Body) {
    std::string Failed;
    for (const std::string& Expected : Case.Expected) {
        // "json" and "empty" have no blank: find gives npos, adding 1 wraps to 0, and Value is the
        // whole word, which their branches ignore.
        const std::string Value = Expected.substr(Expected.find(' ') + 1);
        bool Holds = true;
        if (Expected == "json") {
            boost::system::error_code Error;
            Holds = boost::json::parse(Body, Error).is_object() && !Error;
        } else if (Expected == "empty")
            Holds = Body.empty();
        else if (Expected.starts_with("status "))
            Holds = Value.ends_with("xx") ? std::to_string(Status).front() == Value.front()
                                          : std::to_string(Status) == Value;
        else if (Expected.starts_with("success "))
            Holds = SuccessOf(Body) == std::stoi(Value);
        else if (Expected.starts_with("has "))
            Holds = Body.find(Value) != std::string::npos;
        else
            Holds = Body.find(Value) == std::string::npos;
        if (!Holds)
            Failed += (Failed.empty() ? "" : ", ") + Expected;
    }
    return Failed;
}

std::string UnescapedScript(const std::string& Body) {
    // Each marker contains a raw "<", so a page that writes it as "&lt;" doesn't match. The first
    // marker found in list order is returned.
    for (const char* Raw : {"<script>alert('ombrelxss')", "<img src=x onerror=ombrelxss", "</script><script>alert"})
        if (Body.find(Raw) != std::string::npos)
            return Raw;
    return {};
}

} // namespace ombrel::system::testing
