/*
 * Keeps an upload's form fields as "name=value" lines and fills them from the parsed multipart
 * parts. ReadUploadForm takes the file's part as the data and passes each other part to SetParam,
 * where a repeated name replaces the earlier value.
 */
#include <ombrel/server/UploadData.h>

#include <ombrel/runtime/FacadeText.h>

#include "UploadFiles.h"

namespace ombrel {

namespace {

constexpr std::string_view cUploadContent = "YRQ$UPLOADCONTENT";

// The "=" must follow Name directly: for the name "ab" the line "abc=1" fails, as its third
// character is "c". Case is ignored.
bool IsLineOf(const std::string& Line, std::string_view Name) {
    return Line.size() > Name.size() && Line[Name.size()] == '=' &&
           LowerCase(std::string_view(Line).substr(0, Name.size())) == LowerCase(Name);
}

} // namespace

std::string TUploadData::GetParam(std::string_view Name) const {
    for (const auto& Line : fParameters)
        if (IsLineOf(Line, Name))
            return Line.substr(Name.size() + 1);
    return {};
}

void TUploadData::SetParam(std::string_view Name, std::string_view Value) {
    std::string Line = std::string(Name) + "=" + std::string(Value);
    for (auto& Existing : fParameters)
        if (IsLineOf(Existing, Name)) {
            Existing = std::move(Line);
            return;
        }
    fParameters.push_back(std::move(Line));
}

void ReadUploadForm(const std::vector<TMultipartPart>& Parts, bool NameContains, TUploadData& Data) {
    for (const auto& Part : Parts) {
        bool IsFile =
            NameContains ? Part.FieldName.find(cUploadContent) != std::string::npos : Part.FieldName == cUploadContent;
        if (!IsFile) {
            Data.SetParam(Part.FieldName, Trim(Part.Body));
            continue;
        }
        Data.fData = Part.Body;
        // An empty body with a file name still counts as a file, which lets callers tell an empty
        // file from none.
        Data.fHasFile = !Part.Body.empty() || !Part.FileName.empty();
        if (NameContains) {
            std::string Name = UploadFileName(Part.FileName);
            Data.SetParam("filename", Name);
            Data.SetParam("YRQ$FILE_NAME", Name);
        }
    }
}

} // namespace ombrel
