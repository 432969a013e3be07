#pragma once
// The rule of who may upload: a caller holding a valid session of the identity service, given by
// the sign-in cookie or by the form's field "SessionID". Installed as the server's upload rule
// (ServerSettings().MayUpload) by the libraries whose uploads need a signed-in user; runs on the
// request's thread and makes and frees its own identity client.

namespace ombrel {

class THttpRequest;
class TUploadData;

// The sign-in cookie does not count when the request comes from a page of another site: a
// browser attaches it to a form any page posts. An unknown or expired session, or an identity
// service that does not answer, holds none.
bool HoldsUploadSession(THttpRequest& Request, const TUploadData& Data);

} // namespace ombrel
