#pragma once
// The identity module started with one signed-in user's session cached, as the identity benches
// measure it. Call once, on one thread.

#include <string>

#include <ombrel/identity/IdentityModule.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISClient.h>

namespace ombrel::bench {

inline void StartIdentityWithSession(const std::string& SessionID) {
    InitializeIdentityModule();
    cMaxSessionTime = 3600000;
    TOwned<TISUserAccount> U = New<TISUserAccount>();
    U->SessionID = SessionID;
    U->UserID = "7d1c4a52-93f0-4c1e-b0a5-1f6a0f1d2e3c";
    U->Username = "ann.lee";
    U->FullName = "Ann Lee";
    U->Email = "ann.lee@demo.example";
    const std::string Key = U->SessionID, UserID = U->UserID;
    SessionsCache().AddObject(Key, UserID, std::move(U));
}

} // namespace ombrel::bench
