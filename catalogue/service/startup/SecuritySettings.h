#pragma once
// The section "Security" of LocalOrrin.ini: who may register, administer and upload, where
// database files may lie, how sign-in failures are throttled, how much the upload folder holds
// and which proxies in front name the client. ApplySecuritySettings reads it once at start-up,
// before requests are served, and installs it in the identity client, the catalogue, the upload
// handlers and the server's settings.
//
//   SelfRegistration        "true" lets anyone create a user account (default: off)
//   AdministratorAccountID  the organisation account whose primary administrators administer
//                           the catalogue (default: none, so nobody does)
//   ODBCFolders             ";"-separated folders SQLite database files and the connection
//                           strings' key and certificate files may lie in (default: the data
//                           folder)
//   LoginUserFailures, LoginAddressFailures, LoginLockoutSeconds
//                           failed sign-ins per user name and per client address within the
//                           lock-out time that lock it for that time (defaults 5, 20, 30)
//   AnonymousUploads        "true" lets callers without a session upload files (default: off;
//                           a session is the sign-in cookie or the form field "SessionID")
//   UploadQuotaMB           the megabytes of disk the upload folder's files may take in all,
//                           each counted in whole blocks (default 1024)
//   UploadMaxFiles          the files the upload folder may hold (default 10000)
//   TrustedProxies          ";"-separated IP addresses of the proxies or balancers in front,
//                           whose X-Forwarded-For names the client the sign-in throttle counts
//                           (default: none; the client is the connection's peer)

#include <string>

namespace ombrel {

// DataFolder: the catalogue's folder for logs and cache, the default of "ODBCFolders".
void ApplySecuritySettings(const std::string& DataFolder);

} // namespace ombrel
