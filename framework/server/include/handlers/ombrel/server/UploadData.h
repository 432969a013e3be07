#pragma once
// The data of one upload: the form's fields, the file's bytes and the outcome, as the upload
// handlers collect it and hand it to the application's event before storing.

#include <ombrel/server/MultipartForm.h>

#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TUploadData {
public:
    // The value of the field Name (without regard to case); empty when absent.
    std::string GetParam(std::string_view Name) const;
    void SetParam(std::string_view Name, std::string_view Value);

    bool fSaved = false;
    std::vector<std::string> fParameters; // name=value
    std::string fData;
    bool fHasFile = false; // the form had a file part with a name or bytes
    bool fSuccess = true;
    std::string fMessage;
};

// Takes the form's parts into Data. The file part is the one named "YRQ$UPLOADCONTENT", or with
// NameContains (the "upl" form) any whose name contains it (one with neither a file name nor
// bytes, as a browser sends when no file was chosen, is none); in that form the file name of the
// part's header, cut to its last path component (refused names give an empty one), is stored
// as "filename" and "YRQ$FILE_NAME". Other parts are fields with their trimmed text.
void ReadUploadForm(const std::vector<TMultipartPart>& Parts, bool NameContains, TUploadData& Data);

} // namespace ombrel
