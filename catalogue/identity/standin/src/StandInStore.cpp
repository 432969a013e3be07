// The identity stand-in's store: its records, sessions and the rules of each operation.

#include "StandInStore.h"

#include "StandInDigest.h"
#include <ombrel/identity/_yrq_ISMD5.h>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/identity/_TIDS_ParameterListUnit.h>
#include <ombrel/identity/_TIDS_ParametersListUnit.h>
#include <ombrel/identity/_TIDS_SpaceListUnit.h>
#include <ombrel/identity/_TIDS_ToolListUnit.h>
#include <ombrel/identity/_TIDS_UserListUnit.h>

#include <algorithm>
#include <mutex>

namespace ombrel::standin {

namespace {

// Both refusals of a sign-in share this text. The error code alone differs: 404 for an unknown
// name, 401 for a wrong password.
constexpr const char* cInvalidSignIn = "Invalid user name or password.";

// Queued sessions a sign-in looks at: more than the one it adds, so the queue drains.
constexpr int cIdleChecksPerSignIn = 4;

// Being noreturn, it lets callers use an iterator or pointer straight after the check that refuses
// the bad case.
[[noreturn]] void Refuse(std::int32_t Code, const std::string& Text) { throw EYRQException("", Text, Code, llDebug); }

// Appends to To without clearing it, which GroupToWire relies on when it fills one set with two
// calls.
void ParametersToWire(const TParameterPairs& From, TIDS_Parameters& To) {
    for (const auto& [Name, Value] : From) {
        TOwned<TIDS_Parameter> P = New<TIDS_Parameter>();
        P->Name = Name;
        P->Value = Value;
        To.Records->Add(std::move(P));
    }
}

// Keeps the order and any repeated names. The result is a whole new list, so callers that assign
// it replace the old parameters instead of merging them.
TParameterPairs ParametersFromWire(const TIDS_Parameters& From) {
    TParameterPairs To;
    for (std::int32_t i = 0; i < From.Records->Count(); ++i) {
        const TIDS_Parameter* P = From.Records->GetItems(i);
        To.emplace_back(P->Name, P->Value);
    }
    return To;
}

// The fields a user may set about itself (not its id, account or rights).
void CopyProfile(const TIDS_User& From, TStandInUser& To) {
    To.UserName = From.UserName;
    To.Domain = From.Domain;
    To.FirstName = From.FirstName;
    To.LastName = From.LastName;
    To.FullName = From.FullName;
    To.Email = From.Email;
    To.Organisation = From.Organisation;
    To.Parameters = ParametersFromWire(*From.Parameters);
}

// The digest of the password a new user comes with; empty without one.
std::string NewUserDigest(const TIDS_User& User) {
    const auto* WithPassword = dynamic_cast<const TIDS_CreateUser*>(&User);
    return WithPassword && !WithPassword->Password.empty() ? String_MD5Digest(WithPassword->Password) : std::string();
}

// A group travels as a plain parameter set with its id as the first entry. One made by CreateGroup
// gives GroupId, GroupName, AccountId. The members are not sent.
void GroupToWire(const TStandInGroup& Group, TIDS_Assets& To) {
    TOwned<TIDS_Parameters> Set = New<TIDS_Parameters>();
    ParametersToWire({{"GroupId", Group.GroupId}}, *Set);
    ParametersToWire(Group.Parameters, *Set);
    To.Records->Add(std::move(Set));
}

// A group has no account field of its own; the first parameter named AccountId decides. Without
// one the result is empty.
std::string GroupAccount(const TStandInGroup& Group) {
    for (const auto& [Name, Value] : Group.Parameters)
        if (Name == "AccountId")
            return Value;
    return {};
}

// Equal in constant time for equal lengths.
bool SameDigest(std::string_view A, std::string_view B) {
    // A client may send a digest of any length, and the loop below would read past the end of a
    // shorter B.
    if (A.size() != B.size())
        return false;
    // Collects the differing bits of all positions and never leaves the loop early. For example,
    // 'a' against 'b' gives 0x61 ^ 0x62 = 0x03, and no later position can clear those bits again.
    unsigned char Diff = 0;
    for (std::size_t i = 0; i < A.size(); ++i)
        Diff |= static_cast<unsigned char>(A[i] ^ B[i]);
    return Diff == 0;
}

// The record locator as a count of records: empty is 0; anything but a decimal count is refused.
std::size_t Offset(std::string_view Locator) {
    if (Locator.empty())
        return 0;
    // Nine digits reach at most 999999999, which fits even a 32-bit unsigned long, so stoul cannot
    // overflow. The digit test also stops "-1", "+5" and " 5", which stoul alone would accept.
    if (Locator.size() > 9 || !std::all_of(Locator.begin(), Locator.end(), [](char c) { return c >= '0' && c <= '9'; }))
        Refuse(400, "Invalid record locator.");
    return std::stoul(std::string(Locator));
}

// Text matches Filter: within it, or the whole of it when Exact; an empty filter matches all.
bool Matches(const std::string& Text, const std::string& Filter, bool Exact) {
    if (Filter.empty())
        return true;
    // Both sides are folded, so case does not count in either mode. The filter "ann" finds
    // "Joanne", but not when Exact is set.
    const std::string T = AnsiLowerCase(Text), F = AnsiLowerCase(Filter);
    return Exact ? T == F : T.find(F) != std::string::npos;
}

} // namespace

TIdentityStore::TIdentityStore(TStandInData Seed, TStandInSettings Settings) : FSettings(Settings) {
    // The key is copied before the record is moved, because emplace passes both by reference and a
    // pair builds its first member first.
    for (TStandInAccount& A : Seed.Accounts)
        FAccounts.emplace(A.AccountId, std::move(A));
    // InsertUser fills the name index along with the records; placed in FUsers alone, a user could
    // not be found by name and so could not sign in.
    for (TStandInUser& U : Seed.Users)
        InsertUser(std::move(U));
    for (TStandInGroup& G : Seed.Groups)
        FGroups.emplace(G.GroupId, std::move(G));
    FSpaces = std::move(Seed.Spaces);
    FTools = std::move(Seed.Tools);
}

TIdentityStore::~TIdentityStore() = default;

// The limit itself still counts as in use: with 1800 seconds, 1800000 ms since the last use is
// accepted and 1800001 ms is idle. The cast comes before the multiplication because large settings
// would overflow 32 bits.
bool TIdentityStore::Idle(const TSession& Session, std::int64_t Now) const {
    return Now - Session.LastUse.load() > static_cast<std::int64_t>(FSettings.SessionIdleSeconds) * 1000;
}

// Needs the exclusive lock, which Login holds. Queued is the time of the last look and not of the
// last use, so a session may be refused as idle well before it is removed here.
void TIdentityStore::DropIdleSessions(std::int64_t Now) {
    const std::int64_t IdleMs = static_cast<std::int64_t>(FSettings.SessionIdleSeconds) * 1000;
    for (int i = 0; i < cIdleChecksPerSignIn && !FIdleChecks.empty(); ++i) {
        TIdleCheck& Oldest = FIdleChecks.front();
        // Queued in time order: none behind this one can be idle yet.
        if (Now - Oldest.Queued <= IdleMs)
            return;
        if (Idle(*Oldest.Session, Now)) {
            // Removes the queue entry as well, so Oldest must not be used afterwards and the next
            // round starts with a new front.
            EndSession(FSessions.find(Oldest.Session->SessionId));
        } else {
            // The new time and the move to the end belong together: they keep the queue in time
            // order. With a limit of 1800000 ms, a session queued at 0 and used at 1000000 is
            // looked at by a sign-in at 1900000, found to be in use, and queued again with
            // 1900000. Splicing moves the list node itself, so the session's Check iterator stays
            // valid.
            Oldest.Queued = Now;
            FIdleChecks.splice(FIdleChecks.end(), FIdleChecks, FIdleChecks.begin());
        }
    }
}

// Needs the exclusive lock and a valid iterator, not end(). The queue entry goes first, since
// Check is stored in the session that the next line destroys. The returned iterator lets a loop
// continue after the erasure.
TIdentityStore::TSessions::iterator TIdentityStore::EndSession(TSessions::iterator Session) {
    FIdleChecks.erase(Session->second->Check);
    return FSessions.erase(Session);
}

// The gate for operations that carry a session: it checks the session, renews it and returns its
// user. It is const and also runs under the shared lock, which works because LastUse is atomic.
// The reference is good only while the lock is held and the user is not erased.
const TStandInUser& TIdentityStore::SessionUser(std::string_view SessionId) const {
    // Folding happens on lookup, while Login stores the identifier just as NewIdentifier returns
    // it, so lookups rely on those identifiers being lower-case already.
    auto Found = FSessions.find(LowerCase(SessionId));
    const std::int64_t Now = MonotonicMilliseconds();
    // An idle session is only refused here and stays in the map, because the caller may hold just
    // the shared lock.
    if (Found == FSessions.end() || Idle(*Found->second, Now))
        Refuse(402, "Invalid or expired session.");
    auto User = FUsers.find(Found->second->UserId);
    if (User == FUsers.end())
        Refuse(402, "Invalid or expired session.");
    // Set only after both checks, so a refused call does not extend a session.
    Found->second->LastUse = Now;
    return User->second;
}

// Returns null for an unknown name. FUsers.at throws if the index names a user that is gone, so
// the index and the records must change under the same exclusive lock.
const TStandInUser* TIdentityStore::FindUserByName(std::string_view UserName) const {
    auto Found = FUserIdsByName.find(LowerCase(UserName));
    return Found == FUserIdsByName.end() ? nullptr : &FUsers.at(Found->second);
}

// Gives write access to the record; a caller that changes it needs the exclusive lock.
TStandInUser& TIdentityStore::UserById(std::string_view UserId) {
    auto Found = FUsers.find(std::string(UserId));
    if (Found == FUsers.end())
        Refuse(404, "Unknown user.");
    return Found->second;
}

// The right of an administrator ends at its own account: one from account A is refused for a user
// of account B, while any user passes for itself.
void TIdentityStore::CheckSelfOrAdministrator(const TStandInUser& Caller, const TStandInUser& Target) const {
    if (Caller.UserId != Target.UserId && !(Caller.PrimaryAdministrator && Caller.AccountId == Target.AccountId))
        Refuse(403, "Only the user or a primary administrator of its account may do this.");
}

// Trimming serves only the test for a blank name. The name is compared and stored as sent, so
// surrounding spaces are part of it.
void TIdentityStore::CheckNewUserName(std::string_view UserName) const {
    if (Trim(UserName).empty())
        Refuse(400, "A user name is required.");
    if (FindUserByName(UserName))
        Refuse(409, "The user name is taken.");
}

// The name is checked first, so a request with a taken name and no password gets 409, not 400.
void TIdentityStore::CheckNewUser(std::string_view UserName, std::string_view PasswordDigest) const {
    CheckNewUserName(UserName);
    if (PasswordDigest.empty())
        Refuse(400, "A password is required.");
}

// Checks nothing itself: callers make sure that the name is free while holding the same exclusive
// lock. The id is copied first because the record is moved away before the return.
std::string TIdentityStore::InsertUser(TStandInUser User) {
    std::string UserId = User.UserId;
    FUserIdsByName[LowerCase(User.UserName)] = UserId;
    FUsers.emplace(UserId, std::move(User));
    return UserId;
}

// Goes through all sessions, since they are not indexed by user. UserId must not refer to a string
// inside a session, because that string would vanish with the first one ended.
void TIdentityStore::EndSessionsOf(const std::string& UserId) {
    for (auto Session = FSessions.begin(); Session != FSessions.end();)
        Session = Session->second->UserId == UserId ? EndSession(Session) : std::next(Session);
}

// The password digest is deliberately absent from the copied fields. Groups are found by searching
// each group's member list, as the user record does not name them.
TOwned<TIDS_User> TIdentityStore::UserToWire(const TStandInUser& User) const {
    TOwned<TIDS_User> W = New<TIDS_User>();
    W->UserId = User.UserId;
    W->AccountId = User.AccountId;
    W->UserName = User.UserName;
    W->Domain = User.Domain;
    W->FirstName = User.FirstName;
    W->LastName = User.LastName;
    W->FullName = User.FullName;
    W->Email = User.Email;
    W->Organisation = User.Organisation;
    W->PrimaryAdministrator = User.PrimaryAdministrator;
    ParametersToWire(User.Parameters, *W->Parameters);
    for (const auto& [GroupId, Group] : FGroups)
        if (std::find(Group.Members.begin(), Group.Members.end(), User.UserId) != Group.Members.end())
            GroupToWire(Group, *W->Groups);
    return W;
}

TOwned<TIDS_LoginResult> TIdentityStore::LoginResult(const TSession& Session, const TStandInUser& User) const {
    TOwned<TIDS_LoginResult> Result = New<TIDS_LoginResult>();
    Result->SessionId = Session.SessionId;
    Result->User = UserToWire(User);
    // The time of this reply, not of the session's last use: LastUse comes from a monotonic clock
    // and is no calendar date.
    Result->LastUseDate = UTCNow();
    Result->PasswordExpired = 0;
    return Result;
}

TOwned<TIDS_LoginResult> TIdentityStore::Login(std::string_view UserName, std::string_view Password, bool SecureLogin) {
    // Hashing needs no shared data, so it is done before the lock is taken. A digest sent in upper
    // case is folded to match the lower-case form the seed uses.
    const std::string Digest = SecureLogin ? LowerCase(Password) : String_MD5Digest(Password);
    std::unique_lock Lock(FLock);
    const TStandInUser* User = FindUserByName(UserName);
    if (!User)
        Refuse(404, cInvalidSignIn);
    // The test for an empty digest matters: a user seeded without a password would otherwise match
    // an empty password sent with SecureLogin, because two empty strings compare equal.
    if (User->PasswordMD5.empty() || !SameDigest(Digest, User->PasswordMD5))
        Refuse(401, cInvalidSignIn);
    const std::int64_t Now = MonotonicMilliseconds();
    // Removes sessions only, so User stays valid.
    DropIdleSessions(Now);
    auto Session = std::make_unique<TSession>();
    Session->SessionId = NewIdentifier();
    Session->UserId = User->UserId;
    Session->LastUse = Now;
    // The queue keeps a plain pointer to the session. It stays valid when the unique_ptr moves
    // into the map below, since the object itself does not move. Now was read under the exclusive
    // lock, so adding at the end keeps the queue in time order.
    Session->Check = FIdleChecks.insert(FIdleChecks.end(), {Session.get(), Now});
    TSession& Added = *FSessions.emplace(Session->SessionId, std::move(Session)).first->second;
    return LoginResult(Added, *User);
}

// The shared lock is enough, since renewing the session writes only its atomic LastUse.
TOwned<TIDS_LoginResult> TIdentityStore::GetSessionInfo(std::string_view SessionId) {
    std::shared_lock Lock(FLock);
    const TStandInUser& User = SessionUser(SessionId);
    return LoginResult(*FSessions.at(LowerCase(SessionId)), User);
}

void TIdentityStore::Logout(std::string_view SessionId) {
    std::unique_lock Lock(FLock);
    // Called for its check alone: an unknown or idle session is refused with 402, so the find
    // below cannot return end().
    SessionUser(SessionId);
    EndSession(FSessions.find(LowerCase(SessionId)));
}

// Works by name without a session and leaves the stored digest as it is, so the shared lock is
// enough.
std::string TIdentityStore::ResetPassword(std::string_view UserName) {
    std::shared_lock Lock(FLock);
    const TStandInUser* User = FindUserByName(UserName);
    if (!User)
        Refuse(404, "Unknown user.");
    return User->Email;
}

void TIdentityStore::UpdatePassword(std::string_view SessionId, std::string_view NewPassword) {
    if (NewPassword.empty())
        Refuse(400, "A new password is required.");
    const std::string Digest = String_MD5Digest(NewPassword);
    std::unique_lock Lock(FLock);
    // SessionUser returns a read-only user; UserById looks up the same record again for writing.
    UserById(SessionUser(SessionId).UserId).PasswordMD5 = Digest;
}

TOwned<TIDS_User> TIdentityStore::GetUserInfo(std::string_view SessionId) {
    std::shared_lock Lock(FLock);
    return UserToWire(SessionUser(SessionId));
}

std::string TIdentityStore::CreateNewUser(const TIDS_CreateUser& NewUser) {
    const std::string Digest = NewUserDigest(NewUser);
    std::unique_lock Lock(FLock);
    CheckNewUser(NewUser.UserName, Digest);
    // An account id that is not in use yet is accepted and becomes the id of the new account. The
    // exclusive lock keeps it free until the account is added below.
    if (!NewUser.AccountId.empty() && FAccounts.contains(NewUser.AccountId))
        Refuse(403, "A new user cannot join an existing account; its administrator adds it.");
    TStandInAccount Account;
    Account.AccountId = NewUser.AccountId.empty() ? NewIdentifier() : NewUser.AccountId;
    // The account takes the organisation's name, or the user's name when no organisation is given.
    Account.AccountName = NewUser.Organisation.empty() ? NewUser.UserName : NewUser.Organisation;
    TStandInUser User;
    CopyProfile(NewUser, User);
    User.UserId = NewIdentifier();
    // Must come before the account is moved into the map, which may leave its id empty.
    User.AccountId = Account.AccountId;
    User.PasswordMD5 = Digest;
    User.PrimaryAdministrator = true;
    FAccounts.emplace(Account.AccountId, std::move(Account));
    return InsertUser(std::move(User));
}

std::string TIdentityStore::AddUser(std::string_view SessionId, const TIDS_User& NewUser) {
    const std::string Digest = NewUserDigest(NewUser);
    std::unique_lock Lock(FLock);
    const TStandInUser& Caller = SessionUser(SessionId);
    if (!Caller.PrimaryAdministrator)
        Refuse(403, "Only a primary administrator may add users.");
    CheckNewUser(NewUser.UserName, Digest);
    TStandInUser User;
    // Copies neither account nor rights from the request, so a PrimaryAdministrator flag sent with
    // the new user has no effect.
    CopyProfile(NewUser, User);
    User.UserId = NewIdentifier();
    User.AccountId = Caller.AccountId;
    User.PasswordMD5 = Digest;
    return InsertUser(std::move(User));
}

TOwned<TIDS_Account> TIdentityStore::GetAccountInfo(std::string_view SessionId) {
    std::shared_lock Lock(FLock);
    const TStandInUser& Caller = SessionUser(SessionId);
    // Throws std::out_of_range if the account is missing, so a user must never be stored without
    // its account. CreateNewUser adds both under one lock.
    const TStandInAccount& Account = FAccounts.at(Caller.AccountId);
    TOwned<TIDS_Account> W = New<TIDS_Account>();
    W->AccountId = Account.AccountId;
    W->AccountName = Account.AccountName;
    W->Site = Account.Site;
    ParametersToWire(Account.Parameters, *W->Parameters);
    // A group belongs to the account through its AccountId parameter, whoever its members are. A
    // group with members in this account also appears under each of those users below.
    for (const auto& [GroupId, Group] : FGroups)
        if (GroupAccount(Group) == Account.AccountId)
            GroupToWire(Group, *W->Groups);
    for (const auto& [UserId, User] : FUsers)
        if (User.AccountId == Account.AccountId)
            W->Users->Records->Add(UserToWire(User));
    return W;
}

TOwned<TIDS_Spaces> TIdentityStore::GetUserSpaces(std::string_view SessionId) {
    std::shared_lock Lock(FLock);
    const TStandInUser& Caller = SessionUser(SessionId);
    TOwned<TIDS_Spaces> W = New<TIDS_Spaces>();
    for (const TStandInSpace& S : FSpaces) {
        if (S.AccountID != Caller.AccountId)
            continue;
        TOwned<TIDS_Space> Space = New<TIDS_Space>();
        Space->SpaceID = S.SpaceID;
        Space->Name = S.Name;
        Space->IsPublic = S.IsPublic;
        Space->Domain = S.Domain;
        Space->AccountID = S.AccountID;
        Space->GroupID = S.GroupID;
        Space->ParentSpaceID = S.ParentSpaceID;
        Space->DefaultLanguage = S.DefaultLanguage;
        // A space without tools is still returned, with an empty list.
        for (const TStandInTool& T : FTools) {
            if (T.SpaceID != S.SpaceID)
                continue;
            TOwned<TIDS_Tool> Tool = New<TIDS_Tool>();
            // Assigns the shared base part in one step, so a field added to TISToolFields is
            // carried over without a change here.
            static_cast<TISToolFields&>(*Tool) = T;
            Space->Tools->Records->Add(std::move(Tool));
        }
        W->Records->Add(std::move(Space));
    }
    return W;
}

std::string TIdentityStore::CreateGroup(std::string_view SessionId, std::string_view GroupName) {
    if (Trim(GroupName).empty())
        Refuse(400, "A group name is required.");
    std::unique_lock Lock(FLock);
    const TStandInUser& Caller = SessionUser(SessionId);
    TStandInGroup Group;
    Group.GroupId = NewIdentifier();
    // GroupAccount reads the AccountId entry; without it GetAccountInfo would not list the group
    // and DeleteGroup would not find it. Names may repeat, since groups are kept by id.
    Group.Parameters = {{"GroupName", std::string(GroupName)}, {"AccountId", Caller.AccountId}};
    std::string GroupId = Group.GroupId;
    FGroups.emplace(GroupId, std::move(Group));
    return GroupId;
}

void TIdentityStore::DeleteGroup(std::string_view SessionId, std::string_view GroupId) {
    std::unique_lock Lock(FLock);
    const TStandInUser& Caller = SessionUser(SessionId);
    auto Found = FGroups.find(std::string(GroupId));
    // A group of another account gets the same answer as one that does not exist.
    if (Found == FGroups.end() || GroupAccount(Found->second) != Caller.AccountId)
        Refuse(404, "Unknown group.");
    // Membership is stored in the group alone, so no user record needs a change.
    FGroups.erase(Found);
}

TOwned<TIDS_QueryUsers> TIdentityStore::QueryUsersDetails(std::string_view SessionId, const TIDS_UserFilter& Filter,
                                                          std::int32_t BatchSize, std::string_view RecordLocator) {
    // Parsed before the session is checked, so a malformed locator gives 400 even with an expired
    // session.
    const std::size_t First = Offset(RecordLocator);
    const std::size_t Page = static_cast<std::size_t>(BatchSize > 0 ? BatchSize : FSettings.PageSize);
    const bool Exact = Filter.Exact == 1;
    std::shared_lock Lock(FLock);
    SessionUser(SessionId);
    TOwned<TIDS_QueryUsers> Result = New<TIDS_QueryUsers>();
    std::size_t Matched = 0;
    // The map runs in order of UserId, so successive pages line up as long as no matching user
    // comes or goes between them.
    for (const auto& [UserId, User] : FUsers) {
        // The filters are combined: a user must pass each one that is set. An empty account id or
        // an empty id list leaves that filter out.
        if (!Filter.AccountId.empty() && User.AccountId != Filter.AccountId)
            continue;
        if (Filter.UserIds.Count() > 0 && Filter.UserIds.IndexOf(UserId) < 0)
            continue;
        if (!Matches(User.UserName, Filter.UserName, Exact) || !Matches(User.FullName, Filter.FullName, Exact) ||
            !Matches(User.Email, Filter.EMail, Exact) || !Matches(User.Organisation, Filter.Organisation, Exact))
            continue;
        // Matched counts every match, including those before and after the page, because Done
        // needs the total. With First = 50 the first 50 matches are skipped, and the 51st sees
        // Matched at 50 and is added.
        if (Matched++ < First || static_cast<std::size_t>(Result->Records->Count()) >= Page)
            continue;
        Result->Records->Add(UserToWire(User));
    }
    // With 120 matches and pages of 50, the locators returned are 50, 100 and 120, the last with
    // Done set. A locator past the end, such as 200, is cut to 120 and gives an empty page that is
    // Done.
    const std::size_t Delivered = std::min(First, Matched) + static_cast<std::size_t>(Result->Records->Count());
    Result->Done = Delivered >= Matched;
    Result->RecordLocator = std::to_string(Delivered);
    return Result;
}

void TIdentityStore::UpdateUser(std::string_view SessionId, const TIDS_User& Changed) {
    std::unique_lock Lock(FLock);
    const TStandInUser& Caller = SessionUser(SessionId);
    TStandInUser& Target = UserById(Changed.UserId);
    CheckSelfOrAdministrator(Caller, Target);
    // The account is named to say which; an update moves no one into another one.
    if (!Changed.AccountId.empty() && Changed.AccountId != Target.AccountId)
        Refuse(403, "A user cannot be moved to another account.");
    // A change of case alone, such as "anna" to "Anna", skips this block: the index key stays the
    // same, and the check would find the user's own name taken.
    if (LowerCase(Changed.UserName) != LowerCase(Target.UserName)) {
        CheckNewUserName(Changed.UserName);
        // The old key is built from the old name, so this must happen before CopyProfile
        // overwrites it. The refusals are all behind by now, so a refused update changes nothing
        // in the record.
        FUserIdsByName.erase(LowerCase(Target.UserName));
        FUserIdsByName[LowerCase(Changed.UserName)] = Target.UserId;
    }
    // Replaces the whole profile: a field left empty in the request is cleared. The id, account,
    // rights and password stay.
    CopyProfile(Changed, Target);
}

void TIdentityStore::DeleteUser(std::string_view SessionId, std::string_view UserId) {
    std::unique_lock Lock(FLock);
    const TStandInUser& Caller = SessionUser(SessionId);
    TStandInUser& Target = UserById(UserId);
    CheckSelfOrAdministrator(Caller, Target);
    // A copy, because the final erase destroys the record that Target refers to and the id is
    // still its argument.
    const std::string Id = Target.UserId;
    EndSessionsOf(Id);
    for (auto& [GroupId, Group] : FGroups)
        std::erase(Group.Members, Id);
    // Target's name is needed for the key, so the index entry goes before the record. The account
    // stays, even when its last user is deleted.
    FUserIdsByName.erase(LowerCase(Target.UserName));
    FUsers.erase(Id);
}

void TIdentityStore::LogoutUser(std::string_view SessionId, std::string_view UserId) {
    std::unique_lock Lock(FLock);
    const TStandInUser& Caller = SessionUser(SessionId);
    const TStandInUser& Target = UserById(UserId);
    CheckSelfOrAdministrator(Caller, Target);
    // When the caller names itself, the session that carried this request ends too.
    EndSessionsOf(Target.UserId);
}

void TIdentityStore::UpdateAccount(std::string_view SessionId, const TIDS_Account& Changed) {
    std::unique_lock Lock(FLock);
    const TStandInUser& Caller = SessionUser(SessionId);
    // The account id in the request must be the caller's own; an empty one is refused as well
    // unless the caller's is empty too.
    if (!Caller.PrimaryAdministrator || Caller.AccountId != Changed.AccountId)
        Refuse(403, "Only a primary administrator of the account may update it.");
    TStandInAccount& Account = FAccounts.at(Caller.AccountId);
    // Name, site and parameters are replaced as a whole, so parameters absent from the request are
    // lost. Users and groups sent along with the account are not read.
    Account.AccountName = Changed.AccountName;
    Account.Site = Changed.Site;
    Account.Parameters = ParametersFromWire(*Changed.Parameters);
}

std::size_t TIdentityStore::SessionCount() const {
    std::shared_lock Lock(FLock);
    return FSessions.size();
}

} // namespace ombrel::standin
