// The file uploader: a container with a read-only file edit and select and submit buttons (in
// WebButtons.h). One request thread.
#pragma once

#include <ombrel/WebContainers.h>
#include <ombrel/WebEdits.h>

#include <cstdint>

namespace ombrel {

class FileUploader : public Container {
    OMBREL_DECLARE_CLASS(FileUploader, Container)
public:
    std::uint8_t ShowSubmitButton = 0;
};

class FileEdit : public TextEdit {
    OMBREL_DECLARE_CLASS(FileEdit, TextEdit)
public:
    FileEdit();
};

} // namespace ombrel
