#pragma once
// TIdentityStore: the identity stand-in's records and sessions, all in memory (changes and
// sessions end with the process), under one shared mutex: any thread may call any operation.
// Operations that carry a session check it first. A refused call raises EYRQException whose
// error code says why: 400 bad request, 401 wrong password, 402 unknown, ended or idle session,
// 403 not allowed, 404 unknown user or record, 409 user name taken. Nothing here logs a
// password, a digest or a session identifier.
//
// Names compare without case: user names ASCII-folded, session identifiers likewise; the
// query filter's texts with full case folding.

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <ombrel/identity/_yrq_IdentityManagerService.h>

#include "StandInRecords.h"

namespace ombrel::standin {

struct TStandInSettings {
    // Records in a query page when the request asks for none.
    std::int32_t PageSize = 50;
    // A session not used for this long is refused.
    std::int32_t SessionIdleSeconds = 1800;
};

class TIdentityStore {
public:
    TIdentityStore(TStandInData Seed, TStandInSettings Settings);
    ~TIdentityStore();
    TIdentityStore(const TIdentityStore&) = delete;
    TIdentityStore& operator=(const TIdentityStore&) = delete;

    // Password is the MD5 digest when SecureLogin, else the plain password.
    TOwned<TIDS_LoginResult> Login(std::string_view UserName, std::string_view Password, bool SecureLogin);
    TOwned<TIDS_LoginResult> GetSessionInfo(std::string_view SessionId);
    void Logout(std::string_view SessionId);
    // The user's e-mail address.
    std::string ResetPassword(std::string_view UserName);
    void UpdatePassword(std::string_view SessionId, std::string_view NewPassword);
    TOwned<TIDS_User> GetUserInfo(std::string_view SessionId);
    // A new user with a new account of its own, of which it is the primary administrator. New
    // users need a name and a password: this service has no other way to give them one.
    std::string CreateNewUser(const TIDS_CreateUser& NewUser);
    // A new user in the caller's account (callers: primary administrators); it comes as an
    // IDS_CreateUser with its password.
    std::string AddUser(std::string_view SessionId, const TIDS_User& User);
    TOwned<TIDS_Account> GetAccountInfo(std::string_view SessionId);
    // The spaces of the caller's account with their tools.
    TOwned<TIDS_Spaces> GetUserSpaces(std::string_view SessionId);
    std::string CreateGroup(std::string_view SessionId, std::string_view GroupName);
    void DeleteGroup(std::string_view SessionId, std::string_view GroupId);
    // One page: the records after RecordLocator (the count delivered so far), BatchSize of
    // them or, when it is not positive, PageSize.
    TOwned<TIDS_QueryUsers> QueryUsersDetails(std::string_view SessionId, const TIDS_UserFilter& Filter,
                                              std::int32_t BatchSize, std::string_view RecordLocator);
    // Update, delete and sign out a user: the user itself or a primary administrator of its
    // account. Deleting and signing out end the user's sessions.
    void UpdateUser(std::string_view SessionId, const TIDS_User& User);
    void DeleteUser(std::string_view SessionId, std::string_view UserId);
    void LogoutUser(std::string_view SessionId, std::string_view UserId);
    // Primary administrators of the account only.
    void UpdateAccount(std::string_view SessionId, const TIDS_Account& Account);

    // Sessions held, idle ones included until sign-ins drop them (a few at each, oldest first).
    std::size_t SessionCount() const;

private:
    struct TSession;
    // A session to look at for idleness, and when it was queued.
    struct TIdleCheck {
        TSession* Session;
        std::int64_t Queued;
    };
    using TIdleChecks = std::list<TIdleCheck>;

    struct TSession {
        std::string SessionId;
        std::string UserId;
        std::atomic<std::int64_t> LastUse{0};
        TIdleChecks::iterator Check;
    };
    using TSessions = std::unordered_map<std::string, std::unique_ptr<TSession>>;

    // Callers hold the lock (shared or exclusive).
    const TStandInUser& SessionUser(std::string_view SessionId) const;
    const TStandInUser* FindUserByName(std::string_view UserName) const;
    TStandInUser& UserById(std::string_view UserId);
    void CheckSelfOrAdministrator(const TStandInUser& Caller, const TStandInUser& Target) const;
    void CheckNewUserName(std::string_view UserName) const;
    // Refuses a new user without a name, with a taken name, or without a password digest.
    void CheckNewUser(std::string_view UserName, std::string_view PasswordDigest) const;
    std::string InsertUser(TStandInUser User);
    void EndSessionsOf(const std::string& UserId);
    TOwned<TIDS_User> UserToWire(const TStandInUser& User) const;
    TOwned<TIDS_LoginResult> LoginResult(const TSession& Session, const TStandInUser& User) const;
    bool Idle(const TSession& Session, std::int64_t Now) const;
    void DropIdleSessions(std::int64_t Now);
    TSessions::iterator EndSession(TSessions::iterator Session);

    const TStandInSettings FSettings;
    mutable std::shared_mutex FLock;
    std::map<std::string, TStandInAccount> FAccounts;  // by AccountId
    std::map<std::string, TStandInUser> FUsers;        // by UserId
    std::map<std::string, std::string> FUserIdsByName; // ASCII-folded user name -> UserId
    std::map<std::string, TStandInGroup> FGroups;      // by GroupId
    std::vector<TStandInSpace> FSpaces;
    std::vector<TStandInTool> FTools;
    TSessions FSessions; // by ASCII-folded identifier
    // Every session once, in the order it was queued: a sign-in looks at the oldest few, drops
    // the idle ones and queues the used ones again, so its cost does not grow with the sessions
    // held. A session that ends leaves the queue with it.
    TIdleChecks FIdleChecks;
};

} // namespace ombrel::standin
