/*
 * Fills in the identity client's hooks by calling a remote identity service over SOAP. Single
 * operations go through RemoteCall, which makes a fresh proxy, adds the session ID where wanted
 * and runs a lambda that calls the service, checks the fault text and maps the reply onto the
 * client's own types. List queries loop in ReadPages instead, with one proxy per page. Updates of
 * users and organisations also call the base version, which drops cached copies. Address and
 * limits are settings shared by the clients, and changing either resets the common breaker.
 */
#include <ombrel/identity/_yrq_ISRemoteClient.h>

#include <charconv>
#include <chrono>
#include <mutex>
#include <set>

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/identity/ISUserQuery.h>
#include <ombrel/identity/IdentityManagerServiceSoapIntf.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/server/XApp.h>
#include <ombrel/identity/_TIDS_AccountListUnit.h>
#include <ombrel/identity/_TIDS_ParameterListUnit.h>
#include <ombrel/identity/_TIDS_ParametersListUnit.h>
#include <ombrel/identity/_TIDS_SpaceListUnit.h>
#include <ombrel/identity/_TIDS_ToolListUnit.h>
#include <ombrel/identity/_TIDS_UserListUnit.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISMD5.h>

namespace ombrel {

namespace {

using TProxy = TIdentityManagerServiceSoapIntf;

// The most pages one paged query reads.
constexpr int MaxQueryPages = 1000;

// Whether errors raised by the proxy call gain the operation's context.
enum class TWrap : bool { Context, PassOn };

// The frame of every remote operation: the context line, a new proxy (with the session when
// the call carries it), the call; errors leave with the context unless told otherwise.
template <class Body>
decltype(auto) RemoteCall(TISRemoteClient& Client, std::string_view Line, bool WithSession, Body&& B,
                          TWrap Wrap = TWrap::Context) {
    ContextScope Scope(Line);
    // The proxy lives for this one call, and replies still registered with it go when it does, so
    // a body has to copy what it needs before it returns.
    std::unique_ptr<TProxy> Proxy = Client.CreateRemoteIntf();
    // Sign-in, password reset, account creation and the connection test go without a session, as a
    // caller may not have one at that point.
    if (WithSession)
        Proxy->SessionID = Client.SessionId;
    if (Wrap == TWrap::PassOn)
        return B(*Proxy);
    try {
        return B(*Proxy);
    } catch (...) {
        // Has to leave by an exception: a body that returns a value would otherwise run off the
        // end of this function.
        HandleContextException();
    }
}

// A fault sent by the service shows up as text in the proxy and not as an exception, so a body has
// to test it after the call and before it relies on the reply.
bool Faulted(const TProxy& Proxy) { return !Proxy.FFaultString.empty(); }

void RaiseOnFault(const TProxy& Proxy, std::string_view Prefix) {
    if (Faulted(Proxy))
        RaiseError(std::string(Prefix) + Proxy.FFaultString);
}

// The record count a locator stands for: 0 when it is not a decimal number.
std::int64_t LocatorCount(const std::string& Locator) {
    std::int64_t Value = 0;
    const char* End = Locator.data() + Locator.size();
    // The whole text has to be a number that fits: 120 gives 120, while 120x, blank text and a
    // value beyond 64 bits give 0. from_chars accepts a minus sign, so the answer can be negative,
    // and ReadPages tests the range for that reason.
    auto [Ptr, Error] = std::from_chars(Locator.data(), End, Value);
    return Error == std::errc() && Ptr == End ? Value : 0;
}

// Zero and the nil integer both mean no limit; ReadPages then goes on until the service reports
// the end or sends an empty page.
bool Wanted(std::int32_t BatchSize) { return BatchSize != 0 && BatchSize != NilInteger; }

// The page loop shared by the paged queries. FetchPage(PageSize, Locator) runs one page and
// answers its TPage; TakeRecords(Count) appends that page's records and answers how many.
template <class Fetch, class Take>
void ReadPages(std::string_view FailPrefix, std::int32_t BatchSize, Fetch&& FetchPage, Take&& TakeRecords) {
    std::string Locator;
    // The set starts with the locator of the first request, so a reply that points back to the
    // first page already counts as a repeat.
    std::set<std::string> SeenLocators{Locator};
    std::int32_t PageSize = BatchSize;
    std::int64_t Delivered = 0;
    for (int Page = 1;; ++Page) {
        // Tested before the fetch: page 1000 is still read, and only the need for page 1001
        // raises. Together with the repeat check this ends the loop whatever locators the service
        // sends.
        if (Page > MaxQueryPages)
            RaiseError(std::string(FailPrefix) + "the service sent more than 1000 pages");
        auto [Done, Count, NextLocator] = FetchPage(PageSize, Locator);
        // Has to follow its fetch directly, because the callers keep the page in one variable that
        // the next fetch replaces.
        Delivered += TakeRecords(Count);
        // An empty page ends the loop even when Done is not set, since asking on would bring no
        // progress. The batch size is a point to stop at and not a cut: pages are taken whole, so
        // a service that sends more than it was asked for yields more than BatchSize.
        if (Done || Count == 0 || (Wanted(BatchSize) && Delivered >= BatchSize))
            return;
        // Checked only when another page is needed, so the last page may carry any locator, even
        // one seen before.
        if (!SeenLocators.insert(NextLocator).second)
            RaiseError(std::string(FailPrefix) + "the service repeated a record locator");
        Locator = NextLocator;
        if (Wanted(BatchSize)) {
            // The locator counts the records delivered so far; a page size outside 1 to
            // BatchSize (a negative or huge locator) asks for BatchSize again.
            const std::int64_t Rest = static_cast<std::int64_t>(BatchSize) - LocatorCount(Locator);
            PageSize = Rest >= 1 && Rest <= BatchSize ? static_cast<std::int32_t>(Rest) : BatchSize;
        }
    }
}

// What ReadPages needs to know of a page, whatever type of reply it came from. ReadPages unpacks
// the fields by position, so their order matters.
struct TPage {
    bool Done;
    std::int32_t Count;
    std::string Locator;
};

// The reply's object freed at once (it would otherwise live until the proxy goes).
template <class T>
TOwned<T> Take(TProxy& Proxy, T* Reply) {
    // The proxy gives up the object before the TOwned takes it over; left registered it would be
    // freed twice. A null reply stays null.
    if (Reply)
        Proxy.UnRegisterObject(Reply);
    return TOwned<T>(Reply);
}

const TISRemoteAccountSetter& DefaultAccountSetter() {
    // One const setter is built on first use and shared. The sub-clients ask AccountSetterclass()
    // for it, so the mapping can be changed in one place.
    static const TISRemoteAccountSetter Setter;
    return Setter;
}

const TISRemoteSpaceSetter& DefaultSpaceSetter() {
    static const TISRemoteSpaceSetter Setter;
    return Setter;
}

// A wire user from an account (Password not included).
template <class WireUser>
void FillWireUser(const TISUserAccount& Account, WireUser& User) {
    // Sets only the fields that both wire types have. UserId is left out like the password,
    // because creating a user and updating one need different values there.
    User.AccountId = Account.AccountID;
    User.UserName = Account.Username;
    User.FirstName = Account.FirstName;
    User.LastName = Account.LastName;
    User.FullName = Account.FullName;
    User.Email = Account.Email;
    User.Domain = Account.Domain;
    CopyParametersToIDS(*Account.Parameters, *User.Parameters);
}

void FillGuids(TStringList& Target, const TStringList& Guids) {
    for (std::int32_t i = 0; i < Guids.Count(); ++i)
        Target.Add(Guids.Strings(i));
}

bool IsLoopbackHost(std::string_view Host) {
    // An IPv6 address has to arrive in its brackets, the form SetIdentityServiceURL leaves after
    // it has cut off the port.
    return StringsEqual(Host, "localhost") || Host.starts_with("127.") || Host == "[::1]";
}

// Guards gvLimits. A std::mutex cannot be locked twice by one thread, so code that runs while it
// is held must not call GetIdentityServiceLimits().
std::mutex gvLimitsLock;
TIdentityServiceLimits gvLimits;

std::string BreakerName(std::string_view URL) { return "The identity service at " + std::string(URL); }

} // namespace

// Mapping -----------------------------------------------------------------------------------------

void CopyParametersFromIDS(const TIDS_Parameters& Source, TISParameters& Target) {
    // Replaces what Target held, so filling an account a second time does not keep parameters that
    // the service no longer has.
    Target.Clear();
    for (std::int32_t i = 0; i < Source.Records->Count(); ++i) {
        TOwned<TISParameter> P = New<TISParameter>();
        P->Name = Source.Records->GetItems(i)->Name;
        P->Value = Source.Records->GetItems(i)->Value;
        Target.Add(std::move(P));
    }
}

void CopyParametersToIDS(const TISParameters& Source, TIDS_Parameters& Target) {
    // Cleared in this direction too, so that the service receives the parameters of Source and
    // nothing left over in the wire object.
    Target.Records->Clear();
    for (std::int32_t i = 0; i < Source.Count(); ++i) {
        TOwned<TIDS_Parameter> P = New<TIDS_Parameter>();
        P->Name = Source.Items(i)->Name;
        P->Value = Source.Items(i)->Value;
        Target.Records->Add(std::move(P));
    }
}

void CopyAssets(const TIDS_Assets& Source, TISAssets& Target) {
    // Each asset is a parameter set of its own. The sets are appended and Target is not cleared,
    // unlike in the parameter copies above. DoQueryGroups depends on this to gather several pages
    // in one collection; other callers should pass a target that starts out empty.
    for (std::int32_t i = 0; i < Source.Records->Count(); ++i) {
        TOwned<TISParameters> Set = New<TISParameters>();
        CopyParametersFromIDS(*Source.Records->GetItems(i), *Set);
        Target.Add(std::move(Set));
    }
}

void TISRemoteAccountSetter::SetUserAccount_FromUser(TISRemoteClient&, TISUserAccount& Account,
                                                     const TIDS_User& User) const {
    Account.UserID = User.UserId;
    Account.AccountID = User.AccountId;
    Account.Email = User.Email;
    Account.FirstName = User.FirstName;
    Account.LastName = User.LastName;
    Account.FullName = User.FullName;
    Account.Organisation = User.Organisation;
    Account.Domain = User.Domain;
    Account.PrimaryAdministrator = User.PrimaryAdministrator;
    Account.Username = User.UserName;
    // The present time is only a first value: after a sign-in, SetUserAccount_FromLoginResult
    // replaces it with the date from the service.
    Account.LastLoginDate = UTCNow();
    Account.LastModifiedDate = User.LastModifiedDate;
    // Tested once the wire values are in place, so a user without a name is known by the e-mail
    // address.
    if (Account.Username.empty())
        Account.Username = Account.Email;
    // Trim removes the blank that a missing part leaves: Ann and Lee give Ann Lee, Lee alone gives
    // Lee, and with both missing the name stays blank.
    if (Account.FullName.empty())
        Account.FullName = Trim(Account.FirstName + " " + Account.LastName);
    // Parameters and groups may be null in a reply; the account then keeps the collection it had.
    if (User.Parameters)
        CopyParametersFromIDS(*User.Parameters, *Account.Parameters);
    if (User.Groups)
        CopyAssets(*User.Groups, *Account.Groups);
}

void TISRemoteAccountSetter::SetUserAccount_FromLoginResult(TISRemoteClient& Client, TISUserAccount& Account,
                                                            const TIDS_LoginResult& Result) const {
    // Has to come before the lines below. Mapping the user sets LastLoginDate to the present time,
    // and the date of the login result must win.
    if (Result.User)
        SetUserAccount_FromUser(Client, Account, *Result.User);
    Account.SessionID = Result.SessionId;
    Account.LastLoginDate = Result.LastUseDate;
    Account.PasswordExpired = 0;
}

void TISRemoteAccountSetter::SetOrgAccount_FromAccount(TISRemoteClient& Client, TISOrgAccount& Account,
                                                       const TIDS_Account& WireAccount) const {
    Account.AccountID = WireAccount.AccountId;
    Account.AccountName = WireAccount.AccountName;
    Account.Site = WireAccount.Site;
    if (WireAccount.Parameters)
        CopyParametersFromIDS(*WireAccount.Parameters, *Account.Parameters);
    if (WireAccount.Groups)
        CopyAssets(*WireAccount.Groups, *Account.Groups);
    // Member users are optional, and by now the organisation's own fields are filled, so leaving
    // here still gives a usable record.
    if (!WireAccount.Users)
        return;
    for (std::int32_t i = 0; i < WireAccount.Users->Records->Count(); ++i) {
        TOwned<TISUserAccount> User = TISUserAccount::NewUserAccount();
        // Member users take the same mapping as single ones, so the fallbacks for user name and
        // full name apply to them as well.
        SetUserAccount_FromUser(Client, *User, *WireAccount.Users->Records->GetItems(i));
        Account.UserAccounts->Add(std::move(User));
    }
}

void TISRemoteSpaceSetter::SetSpace_FromIDSSpace(TISRemoteClient&, TISSpace& Space, const TIDS_Space& WireSpace) const {
    Space.SpaceID = WireSpace.SpaceID;
    Space.Name = WireSpace.Name;
    Space.IsPublic = WireSpace.IsPublic;
    Space.Domain = WireSpace.Domain;
    Space.AccountID = WireSpace.AccountID;
    Space.GroupID = WireSpace.GroupID;
    Space.ParentSpaceID = WireSpace.ParentSpaceID;
    Space.DefaultLanguage = WireSpace.DefaultLanguage;
    if (!WireSpace.Tools)
        return;
    for (std::int32_t i = 0; i < WireSpace.Tools->Records->Count(); ++i) {
        const TIDS_Tool& Wire = *WireSpace.Tools->Records->GetItems(i);
        TOwned<TISTool> Tool = Space.Tools->NewTool();
        // Assigning through the base class TISToolFields copies just the fields held there and
        // leaves the rest of the tool as NewTool made it.
        static_cast<TISToolFields&>(*Tool) = Wire;
        Space.Tools->Add(std::move(Tool));
    }
}

// TISRemoteClient ---------------------------------------------------------------------------------

TISUserAccountsClientClass TISRemoteClient::UserAccountsClass() const {
    // The first type is what TISClient holds, the second what is built. The remote sub-clients
    // cast their owner back to TISRemoteClient without a check, which holds as long as they are
    // made here, for an owner of that class.
    return MakeSubClient<TISUserAccountsClient, TISRemoteUserAccountsClient>;
}

TISUserSessionsClientClass TISRemoteClient::UserSessionsClass() const {
    return MakeSubClient<TISUserSessionsClient, TISRemoteUserSessionsClient>;
}

TISUserSpacesClientClass TISRemoteClient::UserSpacesClass() const {
    return MakeSubClient<TISUserSpacesClient, TISRemoteUserSpacesClient>;
}

std::unique_ptr<TIdentityManagerServiceSoapIntf> TISRemoteClient::CreateRemoteIntf() {
    auto Proxy = std::make_unique<TIdentityManagerServiceSoapIntf>();
    // Resolved anew for each proxy, so a changed cISUrl applies to the next call and existing
    // clients need not be rebuilt.
    Proxy->FUrl = XApp().ResolveURL(cISUrl);
    Proxy->APIVersion = RequestAPIVersion;
    Proxy->SecretElements = {"SessionID", "SessionId", "Password", "NewPassword"};
    // A copy taken under the lock, so both timeouts come from the same setting even if another
    // thread changes the limits meanwhile.
    const TIdentityServiceLimits Limits = GetIdentityServiceLimits();
    Proxy->CallOptions = THttpCallOptions{Limits.ConnectTimeout, Limits.ReadTimeout, false};
    // All proxies point to one breaker, so they share its view of the service. It is a local
    // static, so the pointer does not dangle while calls are being made.
    Proxy->Breaker = &IdentityServiceBreaker();
    return Proxy;
}

void TISRemoteClient::CheckConnection() {
    RemoteCall(*this, "TISRemoteClient.CheckConnection", false, [](TProxy& Proxy) {
        Proxy.TestConnection();
        RaiseOnFault(Proxy, "Failed to check connection: ");
    });
}

std::unique_ptr<TISClient> NewISRemoteClient() { return std::make_unique<TISRemoteClient>(); }

void SetIdentityServiceLimits(const TIdentityServiceLimits& Limits) {
    // Each limit is judged by itself: with ConnectTimeout 0 and ReadTimeout 5000, the first takes
    // its default and the second is stored as given.
    const TIdentityServiceLimits Defaults;
    std::lock_guard Lock(gvLimitsLock);
    gvLimits.ConnectTimeout = Limits.ConnectTimeout >= 1 ? Limits.ConnectTimeout : Defaults.ConnectTimeout;
    gvLimits.ReadTimeout = Limits.ReadTimeout >= 1 ? Limits.ReadTimeout : Defaults.ReadTimeout;
    gvLimits.ProbeInterval = Limits.ProbeInterval >= 1 ? Limits.ProbeInterval : Defaults.ProbeInterval;
    // Done under the lock, so two callers cannot leave gvLimits with the interval of one and the
    // breaker with that of the other. It uses the stored interval, which is at least 1 if the
    // default is, and not the raw argument.
    IdentityServiceBreaker().Reset(BreakerName(cISUrl), std::chrono::milliseconds(gvLimits.ProbeInterval));
}

TIdentityServiceLimits GetIdentityServiceLimits() {
    std::lock_guard Lock(gvLimitsLock);
    return gvLimits;
}

TPeerBreaker& IdentityServiceBreaker() {
    // Takes the default interval and does not ask GetIdentityServiceLimits(), because
    // SetIdentityServiceLimits may be the first to come here while it holds gvLimitsLock, and
    // locking that again in the same thread must not happen. The Reset that follows there brings
    // in the interval that was set.
    static TPeerBreaker Breaker(BreakerName(cISUrl), std::chrono::milliseconds(TIdentityServiceLimits().ProbeInterval));
    return Breaker;
}

void SetIdentityServiceURL(std::string_view URL) {
    cISUrl.assign(URL);
    // The breaker is reset along with the address, so it carries the name of the service now in
    // use.
    IdentityServiceBreaker().Reset(BreakerName(URL),
                                   std::chrono::milliseconds(GetIdentityServiceLimits().ProbeInterval));
    constexpr std::string_view Plain = "http://";
    // Addresses that do not start with plain http, https ones among them, need no warning and end
    // here; the new address is already in force.
    if (URL.size() < Plain.size() || !StringsEqual(URL.substr(0, Plain.size()), Plain))
        return;
    std::string_view Host = URL.substr(Plain.size());
    Host = Host.substr(0, Host.find_first_of("/?#"));
    if (const std::size_t At = Host.rfind('@'); At != std::string_view::npos)
        Host.remove_prefix(At + 1);
    // A bracketed IPv6 address has colons of its own: [::1]:8080 loses its port, while [::1] ends
    // in a bracket and is kept whole.
    if (const std::size_t Colon = Host.rfind(':'); Colon != std::string_view::npos && !Host.ends_with(']'))
        Host = Host.substr(0, Colon);
    // Loopback traffic stays on the machine, so only other hosts are warned about. The warning
    // does not refuse the address.
    if (!IsLoopbackHost(Host))
        Logger().Warn("The identity service is reached over plain http on host " + EscapeLogText(Host) +
                      ": password digests, new passwords and session identifiers travel unencrypted");
}

// TISRemoteUserSessionsClient ---------------------------------------------------------------------

TISRemoteClient& TISRemoteUserSessionsClient::Remote() const { return static_cast<TISRemoteClient&>(*FOwner); }

const TISRemoteAccountSetter& TISRemoteUserSessionsClient::AccountSetterclass() const { return DefaultAccountSetter(); }

void TISRemoteUserSessionsClient::DoLogin(std::string_view aUserName, std::string_view aPassword,
                                          TISUserAccount& aUserAccount, bool PasswordEncoded) {
    RemoteCall(Remote(), "TISRemoteUserSessionsClient.DoLogin", false, [&](TProxy& Proxy) {
        // The service is sent a digest in place of the password. When PasswordEncoded says that
        // aPassword is a digest already, digesting it once more would give a value that does not
        // match.
        const std::string Password = PasswordEncoded ? std::string(aPassword) : String_MD5Digest(aPassword);
        TIDS_LoginResult* Result = Proxy.Login(std::string(aUserName), Password, 1);
        if (Faulted(Proxy)) {
            // Codes 401 and 404 are raised as a client error at debug level, other codes as an
            // ordinary error. As both raise, the lines below deal only with replies that carry no
            // fault.
            if (Proxy.FErrorCode == "401" || Proxy.FErrorCode == "404")
                RaiseClientError(Proxy.FFaultString, -1, llDebug);
            RaiseError(Proxy.FFaultString);
        }
        // An answer without a session signs nobody in.
        if (!Result || Result->SessionId.empty())
            RaiseError(cSignInFailed);
        // Reached only when the reply has a session ID, under which Login then caches the account.
        AccountSetterclass().SetUserAccount_FromLoginResult(Remote(), aUserAccount, *Result);
    });
}

void TISRemoteUserSessionsClient::DoLogout() {
    // A fault text is not looked at here, so Logout goes on to drop the cached session even when
    // the service reports one.
    RemoteCall(Remote(), "TISRemoteUserSessionsClient.DoLogout", true, [](TProxy& Proxy) { Proxy.Logout(); });
}

void TISRemoteUserSessionsClient::DoGetSessionInfo(TISUserAccount& aUserAccount, bool) {
    RemoteCall(Remote(), "TISRemoteUserSessionsClient.DoGetSessionInfo", true, [&](TProxy& Proxy) {
        TIDS_LoginResult* Result = Proxy.GetSessionInfo();
        if (Faulted(Proxy)) {
            const std::string Message = "Failed to get session: " + Proxy.FFaultString;
            // Here it is code 402 that makes the error the client's; the message is the same in
            // both cases.
            if (StringsEqual(Proxy.FErrorCode, "402"))
                RaiseClientError(Message, -1, llDebug);
            RaiseError(Message);
        }
        // Without a result the account stays as it was passed in, and the comparison of session
        // IDs in SessionAccount then decides whether it is accepted.
        if (Result)
            AccountSetterclass().SetUserAccount_FromLoginResult(Remote(), aUserAccount, *Result);
    });
}

std::string TISRemoteUserSessionsClient::DoGetUserIDBySession() {
    return RemoteCall(Remote(), "TISRemoteUserSessionsClient.DoGetUserIDBySession", true, [](TProxy& Proxy) {
        std::string UserID = Proxy.GetUserIDBySession();
        RaiseOnFault(Proxy, "Failed to get user Id: ");
        return UserID;
    });
}

void TISRemoteUserSessionsClient::DoAddISEvent(std::string_view aEventKind) {
    RemoteCall(Remote(), "TISRemoteUserSessionsClient.DoAddISEvent", true, [&](TProxy& Proxy) {
        Proxy.AddIDSEvent(std::string(aEventKind));
        // The message names the kind of event; the fault text of the service is left out of it.
        if (Faulted(Proxy))
            RaiseError("Failed to register event: " + std::string(aEventKind));
    });
}

// TISRemoteUserAccountsClient ---------------------------------------------------------------------

TISRemoteClient& TISRemoteUserAccountsClient::Remote() const { return static_cast<TISRemoteClient&>(*FOwner); }

const TISRemoteAccountSetter& TISRemoteUserAccountsClient::AccountSetterclass() const { return DefaultAccountSetter(); }

void TISRemoteUserAccountsClient::ResetPassword(std::string_view aUserName, std::string& aEmail) {
    // Emptied before the call and set only past the fault check, so after an error the caller
    // cannot mistake an older address for the answer.
    aEmail.clear();
    RemoteCall(Remote(), "TISRemoteUserAccountsClient.ResetPassword", false, [&](TProxy& Proxy) {
        std::string Email = Proxy.ResetPassword(std::string(aUserName));
        RaiseOnFault(Proxy, "Failed to reset password: ");
        aEmail = std::move(Email);
    });
}

void TISRemoteUserAccountsClient::ChangePassword(std::string_view aNewPassword) {
    RemoteCall(Remote(), "TISRemoteUserAccountsClient.ChangePassword", true, [&](TProxy& Proxy) {
        // The call names no user, so the session ID in the proxy has to tell whose password is
        // changed.
        Proxy.UpdatePassword(std::string(aNewPassword));
        RaiseOnFault(Proxy, "Failed to change password: ");
    });
}

void TISRemoteUserAccountsClient::DoQueryFullUserDetails(std::string_view UserID, TISUserAccount& UserAccount) {
    RemoteCall(Remote(), "TISRemoteUserAccountsClient.DoQueryFullUserDetails", true, [&](TProxy& Proxy) {
        TIDS_User* User = Proxy.QueryFullUserDetails(std::string(UserID));
        RaiseOnFault(Proxy, "Failed to retrieve user: ");
        if (User)
            AccountSetterclass().SetUserAccount_FromUser(Remote(), UserAccount, *User);
    });
}

void TISRemoteUserAccountsClient::DoGetUserAccount(TISUserAccount& UserAccount, bool) {
    RemoteCall(Remote(), "TISRemoteUserAccountsClient.DoGetUserAccount", true, [&](TProxy& Proxy) {
        TIDS_User* User = Proxy.GetUserInfo();
        RaiseOnFault(Proxy, "Failed to get user account: ");
        if (User)
            AccountSetterclass().SetUserAccount_FromUser(Remote(), UserAccount, *User);
        // The user mapping sets no session ID, so it is added here from the client, whether or not
        // the reply held a user.
        UserAccount.SessionID = SessionId();
    });
}

void TISRemoteUserAccountsClient::DoGetOrgAccount(TISOrgAccount& OrgAccount, bool) {
    RemoteCall(Remote(), "TISRemoteUserAccountsClient.DoGetOrgAccount", true, [&](TProxy& Proxy) {
        TIDS_Account* Account = Proxy.GetAccountInfo();
        RaiseOnFault(Proxy, "Failed to get org account: ");
        if (Account)
            AccountSetterclass().SetOrgAccount_FromAccount(Remote(), OrgAccount, *Account);
    });
}

std::string TISRemoteUserAccountsClient::CreateUserAccount(TISUserAccount& UserAccount) {
    return RemoteCall(Remote(), "TISRemoteUserAccountsClient.CreateUserAccount", false, [&](TProxy& Proxy) {
        TOwned<TIDS_CreateUser> NewUser = New<TIDS_CreateUser>();
        FillWireUser(UserAccount, *NewUser);
        // Goes out blank because the service assigns the ID, which CreateNewUser returns.
        NewUser->UserId.clear();
        // FillWireUser leaves the password out, so it has to be set separately.
        NewUser->Password = UserAccount.Password;
        std::string NewGUID = Proxy.CreateNewUser(NewUser.get());
        RaiseOnFault(Proxy, "Failed to create user account: ");
        return NewGUID;
    });
}

bool TISRemoteUserAccountsClient::AddUserAccount(TISUserAccount& UserAccount, std::string& aUserId) {
    aUserId.clear();
    return RemoteCall(Remote(), "TISRemoteUserAccountsClient.AddUserAccount", true, [&](TProxy& Proxy) {
        // An account given a password goes as an IDS_CreateUser, which carries it; one without
        // goes as a plain IDS_User, and the service decides whether it may.
        const bool HasPassword = !UserAccount.Password.empty() && UserAccount.Password != NilString;
        TOwned<TIDS_User> User;
        // A blank and a nil password both take the second branch, so a nil marker is not sent as
        // if it were a password. Moving the TIDS_CreateUser into the TIDS_User owner keeps the
        // object's real type.
        if (HasPassword) {
            TOwned<TIDS_CreateUser> WithPassword = New<TIDS_CreateUser>();
            WithPassword->Password = UserAccount.Password;
            User = std::move(WithPassword);
        } else {
            User = New<TIDS_User>();
        }
        FillWireUser(UserAccount, *User);
        // The proxy gets a bare pointer for the length of the call; User goes on owning the
        // object.
        std::string NewId = Proxy.AddUser(User.get());
        RaiseOnFault(Proxy, "Failed to create user account: ");
        // Set only past the fault check. A blank ID without a fault counts as not added: the
        // answer is false and UserAccount.UserID keeps its value.
        aUserId = NewId;
        if (aUserId.empty())
            return false;
        UserAccount.UserID = aUserId;
        return true;
    });
}

void TISRemoteUserAccountsClient::UpdateUserAccount(TISUserAccount& UserAccount) {
    RemoteCall(Remote(), "TISRemoteUserAccountsClient.UpdateUserAccount", true, [&](TProxy& Proxy) {
        TOwned<TIDS_User> User = New<TIDS_User>();
        FillWireUser(UserAccount, *User);
        User->UserId = UserAccount.UserID;
        Proxy.UpdateUser(User.get());
        RaiseOnFault(Proxy, "Failed to update user account: ");
    });
    // Runs after the service has taken the change, so the next query fetches the updated record.
    // When the call raises, this is not reached and the cached copies stay.
    TISUserAccountsClient::UpdateUserAccount(UserAccount);
}

void TISRemoteUserAccountsClient::ActivateUserAccount(std::string_view aUserID, std::string_view aNewPassword,
                                                      std::string_view aCustomMessage,
                                                      std::string_view aProfilePicture) {
    // The cached copies go before the service is asked, so they are dropped even if the call below
    // raises. Deactivating, deleting and logging out a user follow the same order.
    TISUserAccountsClient::ActivateUserAccount(aUserID, aNewPassword, aCustomMessage, aProfilePicture);
    RemoteCall(Remote(), "TISRemoteUserAccountsClient.ActivateUserAccount", true, [&](TProxy& Proxy) {
        Proxy.ActivateUser(std::string(aUserID), std::string(aNewPassword), std::string(aProfilePicture));
        RaiseOnFault(Proxy, "Failed to activate user account: ");
    });
}

void TISRemoteUserAccountsClient::DeactivateUserAccount(std::string_view UserID) {
    TISUserAccountsClient::DeactivateUserAccount(UserID);
    RemoteCall(Remote(), "TISRemoteUserAccountsClient.DeactivateUserAccount", true, [&](TProxy& Proxy) {
        Proxy.DeactivateUser(std::string(UserID));
        RaiseOnFault(Proxy, "Failed to deactivate user account: ");
    });
}

void TISRemoteUserAccountsClient::DeleteUserAccount(std::string_view UserID) {
    TISUserAccountsClient::DeleteUserAccount(UserID);
    RemoteCall(Remote(), "TISRemoteUserAccountsClient.DeleteUserAccount", true, [&](TProxy& Proxy) {
        Proxy.DeleteUser(std::string(UserID));
        RaiseOnFault(Proxy, "Failed to delete user account: ");
    });
}

void TISRemoteUserAccountsClient::LogoutUserAccount(std::string_view UserID) {
    TISUserAccountsClient::LogoutUserAccount(UserID);
    RemoteCall(Remote(), "TISRemoteUserAccountsClient.LogoutUserAccount", true, [&](TProxy& Proxy) {
        Proxy.LogoutUser(std::string(UserID));
        RaiseOnFault(Proxy, "Failed to logout user account: ");
    });
}

void TISRemoteUserAccountsClient::UpdateOrgAccount(TISOrgAccount& OrgAccount) {
    RemoteCall(Remote(), "TISRemoteUserAccountsClient.UpdateUserAccount", true, [&](TProxy& Proxy) {
        TOwned<TIDS_Account> Account = New<TIDS_Account>();
        // An update sends the ID, name, site and parameters; the groups and member users held in
        // OrgAccount are not passed on.
        Account->AccountId = OrgAccount.AccountID;
        Account->AccountName = OrgAccount.AccountName;
        Account->Site = OrgAccount.Site;
        CopyParametersToIDS(*OrgAccount.Parameters, *Account->Parameters);
        Proxy.UpdateAccount(Account.get());
        RaiseOnFault(Proxy, "Failed to update organisation account: ");
    });
    TISUserAccountsClient::UpdateOrgAccount(OrgAccount);
}

namespace {

using TPointsCall = std::int32_t (TProxy::*)(const std::string&, std::int32_t);

std::int32_t Points(TISRemoteClient& Client, std::string_view Line, TPointsCall Call, std::string_view Id,
                    std::int32_t Count, std::string_view FailPrefix, TWrap Wrap) {
    return RemoteCall(
        Client, Line, true,
        [&](TProxy& Proxy) {
            // Call points to one of the proxy's reputation methods, which share a signature, so a
            // single frame serves all four. The number the service returns is passed back
            // unchanged.
            const std::int32_t Current = (Proxy.*Call)(std::string(Id), Count);
            RaiseOnFault(Proxy, FailPrefix);
            return Current;
        },
        Wrap);
}

} // namespace

std::int32_t TISRemoteUserAccountsClient::GainReputationPoints(std::string_view AccountID, std::int32_t Count) {
    // The two calls that gain points let errors leave as they were raised, the two that spend them
    // send errors through HandleContextException. The frame is otherwise the same.
    return Points(Remote(), "TISRemoteUserAccountsClient.GainReputationPoints", &TProxy::GainReputationPoints,
                  AccountID, Count, "Failed to gain reputation points: ", TWrap::PassOn);
}

std::int32_t TISRemoteUserAccountsClient::SpendReputationPoints(std::string_view AccountID, std::int32_t Count) {
    return Points(Remote(), "TISRemoteUserAccountsClient.SpendReputationPoints", &TProxy::SpendReputationPoints,
                  AccountID, Count, "Failed to spend reputation points: ", TWrap::Context);
}

std::int32_t TISRemoteUserAccountsClient::GainReputationPointsForUser(std::string_view UserID, std::int32_t Count) {
    return Points(Remote(), "TISRemoteUserAccountsClient.GainReputationPointsForUser",
                  &TProxy::GainReputationPointsForUser, UserID, Count,
                  "Failed to gain reputation points: ", TWrap::PassOn);
}

std::int32_t TISRemoteUserAccountsClient::SpendReputationPointsForUser(std::string_view UserID, std::int32_t Count) {
    return Points(Remote(), "TISRemoteUserAccountsClient.SpendReputationPointsForUser",
                  &TProxy::SpendReputationPointsForUser, UserID, Count,
                  "Failed to spend reputation points: ", TWrap::Context);
}

bool TISRemoteUserAccountsClient::CreateGroup(std::string_view aGroupName, std::string& aGroupId) {
    aGroupId.clear();
    return RemoteCall(
        Remote(), "TISRemoteUserAccountsClient.CreateGroup", true,
        [&](TProxy& Proxy) {
            std::string NewGUID = Proxy.CreateGroup(std::string(aGroupName));
            // With an empty prefix and TWrap::PassOn, the error carries the service's own fault
            // text and nothing added to it. The other group calls do the same.
            RaiseOnFault(Proxy, "");
            aGroupId = NewGUID;
            // A reply with neither a fault nor an ID counts as a group that was not created.
            return !aGroupId.empty();
        },
        TWrap::PassOn);
}

namespace {

using TGroupCall = void (TProxy::*)(const std::string&, const std::string&);

// Runs the group calls that take two texts and return nothing. They answer true or raise, so an
// answer of false can come only from the base versions.
bool GroupCall(TISRemoteClient& Client, std::string_view Line, TGroupCall Call, std::string_view First,
               std::string_view Second) {
    return RemoteCall(
        Client, Line, true,
        [&](TProxy& Proxy) {
            (Proxy.*Call)(std::string(First), std::string(Second));
            RaiseOnFault(Proxy, "");
            return true;
        },
        TWrap::PassOn);
}

} // namespace

bool TISRemoteUserAccountsClient::DeleteGroup(std::string_view aGroupId) {
    return RemoteCall(
        Remote(), "TISRemoteUserAccountsClient.DeleteGroup", true,
        [&](TProxy& Proxy) {
            // Has a frame of its own because the proxy method takes one text, which does not fit
            // TGroupCall.
            Proxy.DeleteGroup(std::string(aGroupId));
            RaiseOnFault(Proxy, "");
            return true;
        },
        TWrap::PassOn);
}

bool TISRemoteUserAccountsClient::UpdateGroup(std::string_view aGroupId, std::string_view aGroupName) {
    return GroupCall(Remote(), "TISRemoteUserAccountsClient.UpdateGroup", &TProxy::UpdateGroup, aGroupId, aGroupName);
}

bool TISRemoteUserAccountsClient::AddUsersToGroup(std::string_view aGroupId, std::string_view aUserIds) {
    return GroupCall(Remote(), "TISRemoteUserAccountsClient.AddUsersToGroup", &TProxy::AddUsersToGroup, aGroupId,
                     aUserIds);
}

bool TISRemoteUserAccountsClient::RemoveUsersFromGroup(std::string_view aGroupId, std::string_view aUserIds) {
    return GroupCall(Remote(), "TISRemoteUserAccountsClient.RemoveUsersFromGroup", &TProxy::RemoveUsersFromGroup,
                     aGroupId, aUserIds);
}

bool TISRemoteUserAccountsClient::AddUserToGroups(std::string_view aUserID, std::string_view aGroupIds) {
    // Here the user comes first and the list of groups second, while AddUsersToGroup takes the
    // group first. Both arguments are plain text, so a swapped pair would still compile.
    return GroupCall(Remote(), "TISRemoteUserAccountsClient.AddUserToGroups", &TProxy::AddUserToGroups, aUserID,
                     aGroupIds);
}

bool TISRemoteUserAccountsClient::RemoveUserFromGroups(std::string_view aUserID, std::string_view aGroupIds) {
    return GroupCall(Remote(), "TISRemoteUserAccountsClient.RemoveUserFromGroups", &TProxy::RemoveUserFromGroups,
                     aUserID, aGroupIds);
}

// Queries -----------------------------------------------------------------------------------------

namespace {

// A paged query whose replies hold their records in Records: each page through a proxy of its
// own, each record handed to Add.
template <class Reply, class Filter, class AddRecord>
void QueryRecordPages(TISRemoteClient& Client, std::string_view FailPrefix,
                      Reply* (TProxy::*Call)(Filter*, std::int32_t, const std::string&), Filter& aFilter,
                      std::int32_t BatchSize, AddRecord&& Add) {
    // Shared by the two lambdas: the first fills it and the second reads it when the page's proxy
    // is already gone. That works only because Take removes the reply from the proxy.
    TOwned<Reply> Page;
    ReadPages(
        FailPrefix, BatchSize,
        [&](std::int32_t PageSize, const std::string& Locator) {
            // A new proxy for each page starts without the fault text or the reply of the page
            // before.
            std::unique_ptr<TProxy> Proxy = Client.CreateRemoteIntf();
            Proxy->SessionID = Client.SessionId;
            Page = Take(*Proxy, ((*Proxy).*Call)(&aFilter, PageSize, Locator));
            // Comes before Page is read, since a call that ended in a fault may have brought no
            // reply.
            RaiseOnFault(*Proxy, FailPrefix);
            // Count is the number of records really in the reply, so a page without records ends
            // the loop in ReadPages.
            return TPage{Page->Done != 0, Page->Records->Count(), Page->RecordLocator};
        },
        [&](std::int32_t Count) {
            for (std::int32_t i = 0; i < Count; ++i)
                Add(*Page->Records->GetItems(i));
            return Count;
        });
}

} // namespace

void TISRemoteUserAccountsClient::DoQueryUsers(TISUserAccounts& aUsers, TIDS_UserFilter& aFilter,
                                               std::int32_t BatchSize) {
    ContextScope Scope("TISRemoteUserAccountsClient.DoQueryUsers");
    // Records are added page by page, so when a later page raises, aUsers already holds those of
    // the earlier ones. One context line covers all pages, because they do not go through
    // RemoteCall.
    QueryRecordPages(Remote(), "QueryUsersDetails Failed: ", &TProxy::QueryUsersDetails, aFilter, BatchSize,
                     [&](const TIDS_User& Wire) {
                         TOwned<TISUserAccount> User = TISUserAccount::NewUserAccount();
                         AccountSetterclass().SetUserAccount_FromUser(Remote(), *User, Wire);
                         aUsers.Add(std::move(User));
                     });
}

void TISRemoteUserAccountsClient::DoQueryOrganisations(TISOrgAccounts& aOrganisations, TIDS_AccountFilter& aFilter,
                                                       std::int32_t BatchSize) {
    ContextScope Scope("TISRemoteUserAccountsClient.DoQueryOrganisations");
    QueryRecordPages(Remote(), "QueryAccountDetails Failed: ", &TProxy::QueryAccountDetails, aFilter, BatchSize,
                     [&](const TIDS_Account& Wire) {
                         // A new record for each wire account, so that its groups and member
                         // users, which are appended, start from an empty state.
                         TOwned<TISOrgAccount> Organisation = TISOrgAccount::NewOrgAccount();
                         AccountSetterclass().SetOrgAccount_FromAccount(Remote(), *Organisation, Wire);
                         aOrganisations.Add(std::move(Organisation));
                     });
}

TOwned<TISAssets> TISRemoteUserAccountsClient::DoQueryGroups(TIDS_GroupFilter& aFilter) {
    try {
        TOwned<TISAssets> Result = New<TISAssets>();
        TOwned<TIDS_QueryGroups> Reply;
        // Does not use QueryRecordPages, because the records of this reply sit one level down in
        // Groups, which may be null. A batch size of 0 sets no limit, so the page size handed to
        // the fetch is ignored and 0 is sent each time.
        ReadPages(
            "QueryGroups Failed: ", 0,
            [&](std::int32_t, const std::string& Locator) {
                std::unique_ptr<TProxy> Proxy = Remote().CreateRemoteIntf();
                Proxy->SessionID = SessionId();
                Reply = Take(*Proxy, Proxy->QueryGroupDetails(&aFilter, 0, Locator));
                RaiseOnFault(*Proxy, "QueryGroups Failed: ");
                // A reply without Groups counts as an empty page, which ends the loop whatever
                // Done says.
                return TPage{Reply->Done != 0, Reply->Groups ? Reply->Groups->Records->Count() : 0,
                             Reply->RecordLocator};
            },
            [&](std::int32_t Count) {
                // Groups can be null only when the count is 0, so this test also protects the
                // access to it.
                if (Count > 0)
                    CopyAssets(*Reply->Groups, *Result);
                return Count;
            });
        return Result;
    } catch (...) {
        HandleContextException();
    }
}

TOwned<TISUserAccounts> TISRemoteUserAccountsClient::DoQueryUsers(const TStringList& Guids) {
    TOwned<TISUserAccounts> Result = New<TISUserAccounts>();
    // An empty list is answered with an empty collection and no call. Sent on, the filter would
    // name no user and leave it to the service what to return.
    if (Guids.Count() == 0)
        return Result;
    TOwned<TIDS_UserFilter> Filter = New<TIDS_UserFilter>();
    FillGuids(Filter->UserIds, Guids);
    // A batch size of 0 sets no limit, so the users found for the list are all read, within the
    // page limit of ReadPages.
    DoQueryUsers(*Result, *Filter, 0);
    return Result;
}

TOwned<TISOrgAccounts> TISRemoteUserAccountsClient::DoQueryOrganisations(const TStringList& Guids) {
    TOwned<TISOrgAccounts> Result = New<TISOrgAccounts>();
    if (Guids.Count() == 0)
        return Result;
    TOwned<TIDS_AccountFilter> Filter = New<TIDS_AccountFilter>();
    FillGuids(Filter->AccountIds, Guids);
    DoQueryOrganisations(*Result, *Filter, 0);
    return Result;
}

TOwned<TISUserAccounts> TISRemoteUserAccountsClient::QueryUsers(std::string_view Query, std::string_view AccountID,
                                                                std::int32_t MaxCount, std::uint8_t Exact) {
    TOwned<TISUserAccounts> Result = New<TISUserAccounts>();
    // Blank text gives an empty collection without a call, as does text that ParseUserQuery does
    // not accept, so a caller cannot tell either from a search without hits.
    if (Query.empty())
        return Result;
    const TISUserQuery Parsed = ParseUserQuery(Query);
    if (!Parsed.Accepted)
        return Result;
    TOwned<TIDS_UserFilter> Filter = New<TIDS_UserFilter>();
    // Narrows the search besides the parsed fields. For anyone but an administrator,
    // ISQueryUserAccount passes the caller's own organisation here.
    Filter->AccountId.assign(AccountID);
    Filter->UserName = Parsed.UserName;
    Filter->FullName = Parsed.FullName;
    Filter->EMail = Parsed.EMail;
    Filter->Organisation = Parsed.Organisation;
    // As the caller gave it: a nil Boolean is not written, so the service's default applies.
    Filter->Exact = Exact;
    for (const std::string& Id : Parsed.UserIds)
        Filter->UserIds.Add(Id);
    // MaxCount serves as the batch size, where 0 or nil means no limit. Unlike users fetched by
    // identifier, these results are not put into the user cache.
    DoQueryUsers(*Result, *Filter, MaxCount);
    return Result;
}

TOwned<TISAssets> TISRemoteUserAccountsClient::QueryGroups(const TStringList& aGroupGUIDs) {
    ContextScope Scope("TISRemoteUserAccountsClient.QueryGroups");
    TOwned<TIDS_GroupFilter> Filter = New<TIDS_GroupFilter>();
    FillGuids(Filter->GroupIds, aGroupGUIDs);
    return DoQueryGroups(*Filter);
}

TOwned<TISAssets> TISRemoteUserAccountsClient::QueryGroups(std::string_view OrganisationGUID) {
    ContextScope Scope("TISRemoteUserAccountsClient.QueryGroups");
    TOwned<TIDS_GroupFilter> Filter = New<TIDS_GroupFilter>();
    // The two overloads differ only in the filter field they set: here the organisation narrows
    // the query, in the other the list of group identifiers.
    Filter->OrganisationGUID.assign(OrganisationGUID);
    return DoQueryGroups(*Filter);
}

// TISRemoteUserSpacesClient -----------------------------------------------------------------------

TISRemoteClient& TISRemoteUserSpacesClient::Remote() const { return static_cast<TISRemoteClient&>(*FOwner); }

const TISRemoteSpaceSetter& TISRemoteUserSpacesClient::SpaceSetterClass() const { return DefaultSpaceSetter(); }

bool TISRemoteUserSpacesClient::DoGetUserSpaces(TISSpaces& aSpaces) {
    return RemoteCall(Remote(), "TISRemoteUserSpacesClient.DoGetUserSpaces", true, [&](TProxy& Proxy) {
        TIDS_Spaces* Spaces = Proxy.GetUserSpaces();
        // A fault is answered with false and not raised. CachedSpaces then stores nothing, and the
        // next call asks the service again.
        if (Faulted(Proxy))
            return false;
        // The null test in the condition covers a reply without a list: nothing is added and the
        // answer is true.
        for (std::int32_t i = 0; Spaces && i < Spaces->Records->Count(); ++i) {
            TOwned<TISSpace> Space = aSpaces.NewSpace();
            SpaceSetterClass().SetSpace_FromIDSSpace(Remote(), *Space, *Spaces->Records->GetItems(i));
            // Appends to what aSpaces holds, so a caller has to pass a collection that starts out
            // empty.
            aSpaces.Add(std::move(Space));
        }
        return true;
    });
}

bool TISRemoteUserSpacesClient::DoGetSpace(std::string_view SpaceID, TISSpace& aSpace) {
    return RemoteCall(Remote(), "TISRemoteUserSpacesClient.DoGetSpace", true, [&](TProxy& Proxy) {
        TIDS_Space* Space = Proxy.GetSpace(std::string(SpaceID));
        if (Space)
            SpaceSetterClass().SetSpace_FromIDSSpace(Remote(), aSpace, *Space);
        // As in DoGetUserSpaces, a fault gives false and no error, which keeps the result out of
        // the cache.
        return !Faulted(Proxy);
    });
}

bool TISRemoteUserSpacesClient::DoGetSpaceByDomain(std::string_view Domain, TISSpace& aSpace) {
    return RemoteCall(Remote(), "TISRemoteUserSpacesClient.DoGetSpace", true, [&](TProxy& Proxy) {
        // The space found is cached by GetSpaceByDomain under its Domain key, apart from a copy
        // that GetSpace may have stored under the space ID.
        TIDS_Space* Space = Proxy.GetSpaceByDomain(std::string(Domain));
        if (Space)
            SpaceSetterClass().SetSpace_FromIDSSpace(Remote(), aSpace, *Space);
        return !Faulted(Proxy);
    });
}

} // namespace ombrel
