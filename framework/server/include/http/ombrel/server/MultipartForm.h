#pragma once
// Splits a multipart/form-data body into its parts: the header text, the form field's name,
// the client's file name and the part's bytes. Bodies that are not well formed are refused.

#include <ombrel/runtime/Exception.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// A body that cannot be split: a boundary that is not a valid one, a missing closing
// boundary, a part without a header or a part larger than allowed.
class EMultipartError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EMultipartError"; }
};

struct TMultipartPart {
    std::string Header;    // header lines of the part, CR LF CR LF included
    std::string FieldName; // name="..." of Content-Disposition; "filename" -> "YRQ$FILE_NAME"
    std::string FileName;  // filename="..." as the client sent it (path not removed)
    std::string Body;      // the bytes, without the CR LF before the next boundary
};

// Parts of Body. BoundaryString is "--" and the boundary of the Content-Type (as
// THttpRequest::GetProperty_BoundaryString gives it). A body in which the boundary never
// occurs has no parts. Throws EMultipartError for a bad boundary, a missing closing boundary,
// a part without header and a part whose body is longer than PartLimit bytes.
std::vector<TMultipartPart> ParseMultipartForm(std::string_view Body, std::string_view BoundaryString,
                                               std::size_t PartLimit);

} // namespace ombrel
