#include <ombrel/SystemConnectorsIBO.h>

#include "IBOAttachmentPool.h"
#include "IBOConnection.h"

namespace ombrel {

void CreateFirebirdDatabase(const std::string& Path, const std::string& UserName, const std::string& Password) {
    IBCreateDatabase(Path, UserName, Password, "UTF8");
}

void ReleaseFirebirdAttachments() { IBAttachmentPool().ReleaseAll(); }

} // namespace ombrel
