/*
 * Tells whether an upload request carries a session that the identity service accepts, taking the
 * ID from the login cookie or else from the upload's SessionID parameter.
 */
#include <ombrel/identity/ISUploadSession.h>

#include <ombrel/identity/ISLoginCookies.h>
#include <ombrel/identity/_yrq_ISClient.h>
#include <ombrel/server/RequestSite.h>
#include <ombrel/server/UploadData.h>

#include <memory>
#include <string>

namespace ombrel {

bool HoldsUploadSession(THttpRequest& Request, const TUploadData& Data) {
    // Browsers may attach cookies by themselves, so a request from another site must name its
    // session in the upload data.
    std::string SessionID = CameFromAnotherSite(Request) ? std::string() : TLoginCookies(Request).SessionID();
    if (SessionID.empty())
        SessionID = Data.GetParam("SessionID");
    if (SessionID.empty())
        return false;
    std::unique_ptr<TISClient> Client = CreateISClient(nullptr);
    bool Valid = false;
    try {
        Valid = Client && Client->ValidateSession(SessionID, false) != nullptr;
    } catch (const std::exception&) {
        // an unknown or expired session, or no identity service: no upload
    }
    DestroyISClient(std::move(Client));
    return Valid;
}

} // namespace ombrel
