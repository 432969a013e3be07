// The file uploader and its edit.
#include <ombrel/WebUploader.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(FileUploader, Field<&FileUploader::ShowSubmitButton>("ShowSubmitButton"))
OMBREL_DEFINE_CLASS(FileEdit)

FileEdit::FileEdit() { fReadOnly = 1; }

} // namespace ombrel
