// The file uploader: a container with a read-only file edit and select and submit buttons (in
// WebButtons.h) that writes a small multipart form posting the chosen file, with hidden fields
// naming the control, document, table, field and row, into a hidden inline frame, with the script
// that sends it when a file is set. Its parts are its children (owned by the control base). One
// request thread.
#pragma once

#include "WebContainers.h"
#include "WebEdits.h"

#include <cstdint>
#include <string>

namespace ombrel {

class FileUploader : public Container {
    OMBREL_DECLARE_CLASS(FileUploader, Container)
public:
    // Read from templates and kept; the served form does not use it.
    std::uint8_t ShowSubmitButton = 0;

    void InitFromTemplate(TWebControl& Template) override;
    // The form with the hidden fields (values escaped), the file input laid over the part whose
    // ControlID is "FileSelect" (unplaced without one) and the frame the form posts into, then
    // the script that sends the form when a file is set and shows the answer.
    void RenderControlHTML(TWebCanvas& Canvas) override;

private:
    // The key column of the document's table and its value in the current row, which name the
    // row the file is stored into; both empty without a record, over a query or with a key of
    // several columns.
    void RowKey(std::string& KeyName, std::string& KeyValue) const;
};

class FileEdit : public TextEdit {
    OMBREL_DECLARE_CLASS(FileEdit, TextEdit)
public:
    FileEdit();
};

} // namespace ombrel
