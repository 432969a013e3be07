/*
 * Splits a multipart form body, held whole in memory, into its parts. ParseMultipartForm checks
 * the delimiter, walks from one occurrence to the next and hands the text between them to
 * SplitPart, which cuts header from body and reads the field and file names through QuotedValue. A
 * malformed form or an oversized part raises EMultipartError and no parts are returned.
 */
#include <ombrel/server/MultipartForm.h>

#include <ombrel/runtime/FacadeText.h>

#include <cctype>
#include <cstring>

namespace ombrel {

namespace {

// RFC 2046: 1 to 70 characters of a restricted set, not ending in a space.
bool ValidBoundary(std::string_view Boundary) {
    if (Boundary.empty() || Boundary.size() > 70 || Boundary.back() == ' ')
        return false;
    for (unsigned char c : Boundary)
        if (!(std::isalnum(c) && c < 128) && !std::strchr("'()+_,-./:=? ", c))
            return false;
    return true;
}

// The trimmed text after Key and its double quote, up to the next double quote.
std::string QuotedValue(std::string_view Header, std::string_view Key) {
    std::size_t From = 0;
    while ((From = Header.find(Key, From)) != std::string_view::npos) {
        // "name=" must not be the tail of "filename=".
        if (Key == "name=\"" && From > 0 && std::isalpha(static_cast<unsigned char>(Header[From - 1]))) {
            From += Key.size();
            continue;
        }
        std::size_t Start = From + Key.size();
        std::size_t End = Header.find('"', Start);
        // Without a closing quote the value runs to the end of the header.
        return Trim(Header.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start));
    }
    return {};
}

TMultipartPart SplitPart(std::string_view Part, std::size_t PartLimit) {
    std::size_t HeaderEnd = Part.find("\r\n\r\n");
    if (HeaderEnd == std::string_view::npos)
        throw EMultipartError("A part of the form has no header");
    TMultipartPart Result;
    // The stored header keeps the blank line that ends it, hence the 4 characters of "\r\n\r\n".
    Result.Header = std::string(Part.substr(0, HeaderEnd + 4));
    std::string_view Body = Part.substr(HeaderEnd + 4);
    // The line break before the next delimiter belongs to the delimiter, not to the data:
    // "abc\r\n" is stored as "abc". It goes before the size check, so a part of exactly PartLimit
    // bytes still passes.
    if (Body.size() > 1 && Body.ends_with("\r\n"))
        Body.remove_suffix(2);
    if (Body.size() > PartLimit)
        throw EMultipartError("A part of the form is larger than " + std::to_string(PartLimit) + " bytes");
    Result.Body = std::string(Body);
    Result.FieldName = QuotedValue(Result.Header, "name=\"");
    // A field called "filename" in any letter case is stored under this reserved name instead.
    if (LowerCase(Result.FieldName) == "filename")
        Result.FieldName = "YRQ$FILE_NAME";
    Result.FileName = QuotedValue(Result.Header, "filename=\"");
    return Result;
}

} // namespace

std::vector<TMultipartPart> ParseMultipartForm(std::string_view Body, std::string_view BoundaryString,
                                               std::size_t PartLimit) {
    // BoundaryString carries the two leading dashes, so it may be up to 72 characters long.
    if (!BoundaryString.starts_with("--") || !ValidBoundary(BoundaryString.substr(2)))
        throw EMultipartError("The form's boundary is not a valid one");
    std::vector<TMultipartPart> Parts;
    std::size_t At = Body.find(BoundaryString);
    // A body without the delimiter is not an error and gives an empty list.
    if (At == std::string_view::npos)
        return Parts;
    for (;;) {
        std::size_t Start = At + BoundaryString.size();
        // The delimiter followed by two more dashes closes the form; whatever comes after it is
        // ignored.
        if (Body.substr(Start).starts_with("--"))
            return Parts;
        std::size_t Next = Body.find(BoundaryString, Start);
        if (Next == std::string_view::npos)
            throw EMultipartError("The form has no closing boundary");
        Parts.push_back(SplitPart(Body.substr(Start, Next - Start), PartLimit));
        At = Next;
    }
}

} // namespace ombrel
