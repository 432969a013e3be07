// The identity service's proxy: every operation is one exchange driven by the operation table.

#include <ombrel/identity/IdentityManagerServiceSoapIntf.h>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/SystemExceptions.h>

namespace ombrel {

namespace {

using Id = TIdentityOperationId;

// An element name with the service namespace (and the xsi:type of a header value).
std::string Qualified(std::string_view Name) {
    // Name and attribute travel as one string: Login comes out as Login followed by its xmlns
    // attribute.
    return std::string(Name) + " xmlns=\"" + std::string(cIdentityServiceNamespace) + "\"";
}
std::string HeaderTag(std::string_view Name) {
    return std::string(Name) + " xsi:type=\"xsd:string\" xmlns=\"" + std::string(cIdentityServiceNamespace) + "\"";
}

// Ends the exchange on every way out.
struct TExchange {
    // Held by reference, so the client must outlive this guard; in CallOperation it is the proxy
    // itself.
    TSoapHttpClient& Client;
    ~TExchange() { Client.EndInvoke(); }
};

// This helper and the three after it each fill one member of the value. The writer gets the value
// together with its element from the operation table, so the helper chosen must suit the kind that
// the table gives for that place.
TIdentityValue Text(const std::string& S) {
    TIdentityValue V;
    V.Text = S;
    return V;
}
TIdentityValue Integer(std::int32_t I) {
    TIdentityValue V;
    V.Integer = I;
    return V;
}
TIdentityValue Boolean(std::uint8_t B) {
    TIdentityValue V;
    V.Boolean = B;
    return V;
}
// The pointer is stored bare and Owned stays empty, so the caller keeps ownership of an argument
// object.
TIdentityValue Object(TSerializable* O) {
    TIdentityValue V;
    V.Object = O;
    return V;
}

// The cast is unchecked: T must be the reply class that the table names for the operation, or a
// base of it. A null object stays null.
template <class T>
T* ObjectResult(TIdentityValue&& V) {
    return static_cast<T*>(V.Object);
}

} // namespace

// Takes an operation through all its stages: check the arguments, open the exchange, write header
// and body, send, then read the reply. The table entry decides whether a session header is sent,
// which elements are written and what kind of result comes back, so a new operation needs a table
// entry and a short wrapper.
TIdentityValue TIdentityManagerServiceSoapIntf::CallOperation(TIdentityOperationId Op,
                                                              std::initializer_list<TIdentityValue> Args) {
    const TIdentityOperation& Operation = IdentityOperation(Op);
    // Checked before BeginInvoke, so a mismatch throws with no exchange open and nothing sent. It
    // also protects the loop below, which steps through the arguments without a bounds check.
    if (Args.size() != Operation.RequestCount)
        throw Exception("Wrong number of arguments for \"" + std::string(Operation.Name) + "\"");
    // The reply element is expected under the operation's name plus Response, for example
    // LoginResponse for Login.
    BeginInvoke(cIdentityServiceDefaultEndpoint, Qualified(Operation.Name), ssDocumentWrapped, Operation.Name,
                Qualified(std::string(Operation.Name) + "Response"));
    // Declared after BeginInvoke has returned, so EndInvoke is called for an exchange that was
    // really opened. It runs after the reply has been read, also when a later step throws.
    TExchange Exchange{*this};
    Request->Encoded = true;
    TXMLElement* Header = RequestHeader();
    Header->WriteString(HeaderTag("APIVersion"), APIVersion);
    // The proxy's SessionID is sent as it stands, so the caller must have set it before an
    // operation that the table marks with Session.
    if (Operation.Session)
        Header->WriteString(HeaderTag("SessionID"), SessionID);
    // Gives the elements inside the SOAP body the service namespace by default, so they need no
    // prefix.
    Request->SoapBody()->SetProperty_Attribute("xmlns", cIdentityServiceNamespace);
    // A read may go again on a new connection when a kept one broke; a change never does.
    if (CallOptions)
        CallOptions->Repeatable = Operation.ReadOnly;
    TXMLElement* Body = RequestBody();
    const TIdentityValue* Arg = Args.begin();
    // Arguments and elements are paired by position alone. The values in a wrapper's braces must
    // therefore stand in the order of the table's request elements.
    for (const TIdentityElement& E : Operation.RequestElements())
        WriteIdentityElement(*Body, E, *Arg++);
    try {
        // Just the sending is inside the try block: an exception from building the request or from
        // reading the reply reaches the caller unchanged.
        Invoke();
    } catch (const std::exception& E) {
        // The caller learns only that the service is away; the log keeps where it was sought and why.
        Logger().Error(std::string(cIdentityServiceUnavailable) + " " + ExceptionMessage(E));
        throw EYRQException(std::string(cIdentityServiceUnavailable), "", 0, llError);
    }
    TIdentityValue Result;
    if (Operation.Reply.Kind == TIdentityValueKind::ivNone)
        return Result;
    // A SOAP fault raises no exception here. Text, number and date results keep the defaults of a
    // new TIdentityValue, so a caller can't tell a fault from such a value by the result alone.
    if (FFaultString.empty()) {
        ReadIdentityElement(*ReplyBody(), Operation.Reply, Result);
    } else if (Operation.Reply.Kind == TIdentityValueKind::ivObject) {
        // A fault leaves the result as newly constructed.
        Result.Owned = CreateAs<TSerializable>(Operation.Reply.ObjectClass());
        // Object is the pointer the wrappers hand out, so it must be set along with Owned.
        Result.Object = Result.Owned.get();
    }
    // Result dies soon after the wrapper returns. Without the release it would delete the object,
    // and the pointer given to the caller would dangle; after it the registered object lives on
    // and Object still points to it.
    if (Result.Owned)
        RegisterObject(Result.Owned.release());
    return Result;
}

// From here on each wrapper names its table entry and lists its arguments in request order. Those
// that return void drop the result of CallOperation.
void TIdentityManagerServiceSoapIntf::ActivateUser(const std::string& UserID, const std::string& NewPassword,
                                                   const std::string& ProfilePicture) {
    CallOperation(Id::ActivateUser, {Text(UserID), Text(NewPassword), Text(ProfilePicture)});
}
void TIdentityManagerServiceSoapIntf::AddIDSEvent(const std::string& EventKind) {
    CallOperation(Id::AddIDSEvent, {Text(EventKind)});
}
// Space remains the caller's and must stay alive until the call returns.
void TIdentityManagerServiceSoapIntf::AddSpace(TIDS_Space* Space) { CallOperation(Id::AddSpace, {Object(Space)}); }
void TIdentityManagerServiceSoapIntf::AddTool(TIDS_Tool* Tool) { CallOperation(Id::AddTool, {Object(Tool)}); }
// The text is copied out of the temporary result.
std::string TIdentityManagerServiceSoapIntf::AddUser(TIDS_User* User) {
    return CallOperation(Id::AddUser, {Object(User)}).Text;
}
// UserIds is a single string sent as one element; it is neither split nor checked here. The group
// comes first, whereas AddUserToGroups starts with the user.
void TIdentityManagerServiceSoapIntf::AddUsersToGroup(const std::string& GroupId, const std::string& UserIds) {
    CallOperation(Id::AddUsersToGroup, {Text(GroupId), Text(UserIds)});
}
void TIdentityManagerServiceSoapIntf::AddUserToGroups(const std::string& UserId, const std::string& GroupIds) {
    CallOperation(Id::AddUserToGroups, {Text(UserId), Text(GroupIds)});
}
std::string TIdentityManagerServiceSoapIntf::CreateGroup(const std::string& GroupName) {
    return CallOperation(Id::CreateGroup, {Text(GroupName)}).Text;
}
// Takes a TIDS_CreateUser, not the TIDS_User of AddUser, and has its own table entry, so the two
// are not interchangeable.
std::string TIdentityManagerServiceSoapIntf::CreateNewUser(TIDS_CreateUser* NewUser) {
    return CallOperation(Id::CreateNewUser, {Object(NewUser)}).Text;
}
void TIdentityManagerServiceSoapIntf::DeactivateUser(const std::string& UserID) {
    CallOperation(Id::DeactivateUser, {Text(UserID)});
}
void TIdentityManagerServiceSoapIntf::DeleteGroup(const std::string& GroupId) {
    CallOperation(Id::DeleteGroup, {Text(GroupId)});
}
void TIdentityManagerServiceSoapIntf::DeleteUser(const std::string& UserID) {
    CallOperation(Id::DeleteUser, {Text(UserID)});
}
void TIdentityManagerServiceSoapIntf::LogoutUser(const std::string& UserID) {
    CallOperation(Id::LogoutUser, {Text(UserID)});
}
// Points is sent as given, with no check for zero or negative numbers.
std::int32_t TIdentityManagerServiceSoapIntf::GainReputationPoints(const std::string& AccountID, std::int32_t Points) {
    return CallOperation(Id::GainReputationPoints, {Text(AccountID), Integer(Points)}).Integer;
}
std::int32_t TIdentityManagerServiceSoapIntf::GainReputationPointsForUser(const std::string& UserID,
                                                                          std::int32_t Points) {
    return CallOperation(Id::GainReputationPointsForUser, {Text(UserID), Integer(Points)}).Integer;
}
// An empty argument list fits a table entry without request elements; if the table asked for one,
// CallOperation would throw before sending.
TIDS_Account* TIdentityManagerServiceSoapIntf::GetAccountInfo() {
    return ObjectResult<TIDS_Account>(CallOperation(Id::GetAccountInfo, {}));
}
// Returns the same class as Login, so the reply classes of both table entries have to agree with
// TIDS_LoginResult.
TIDS_LoginResult* TIdentityManagerServiceSoapIntf::GetSessionInfo() {
    return ObjectResult<TIDS_LoginResult>(CallOperation(Id::GetSessionInfo, {}));
}
// After a fault this is a newly constructed space and not null, so a null test does not show that
// the lookup failed. The same holds for the other wrappers that return an object.
TIDS_Space* TIdentityManagerServiceSoapIntf::GetSpace(const std::string& SpaceID) {
    return ObjectResult<TIDS_Space>(CallOperation(Id::GetSpace, {Text(SpaceID)}));
}
TIDS_Space* TIdentityManagerServiceSoapIntf::GetSpaceByDomain(const std::string& Domain) {
    return ObjectResult<TIDS_Space>(CallOperation(Id::GetSpaceByDomain, {Text(Domain)}));
}
TIDS_Tool* TIdentityManagerServiceSoapIntf::GetTool(const std::string& ToolID) {
    return ObjectResult<TIDS_Tool>(CallOperation(Id::GetTool, {Text(ToolID)}));
}
TIDS_Tools* TIdentityManagerServiceSoapIntf::GetTools(const std::string& SpaceID) {
    return ObjectResult<TIDS_Tools>(CallOperation(Id::GetTools, {Text(SpaceID)}));
}
std::string TIdentityManagerServiceSoapIntf::GetUserIDBySession() {
    return CallOperation(Id::GetUserIDBySession, {}).Text;
}
TIDS_User* TIdentityManagerServiceSoapIntf::GetUserInfo() {
    return ObjectResult<TIDS_User>(CallOperation(Id::GetUserInfo, {}));
}
TIDS_Spaces* TIdentityManagerServiceSoapIntf::GetUserSpaces() {
    return ObjectResult<TIDS_Spaces>(CallOperation(Id::GetUserSpaces, {}));
}
// The result is just handed back: the proxy's SessionID is not set here, so the caller has to
// store the session before calling operations that send it.
TIDS_LoginResult* TIdentityManagerServiceSoapIntf::Login(const std::string& Username, const std::string& Password,
                                                         std::uint8_t SecureLogin) {
    return ObjectResult<TIDS_LoginResult>(
        CallOperation(Id::Login, {Text(Username), Text(Password), Boolean(SecureLogin)}));
}
// Leaves the proxy's SessionID as it was; later session operations would still send it.
void TIdentityManagerServiceSoapIntf::Logout() { CallOperation(Id::Logout, {}); }
// Filter, batch size and locator are passed on untouched. One call makes one exchange and returns
// one result object; there is no loop here that gathers further batches.
TIDS_QueryAccounts* TIdentityManagerServiceSoapIntf::QueryAccountDetails(TIDS_AccountFilter* Filter,
                                                                         std::int32_t BatchSize,
                                                                         const std::string& RecordLocator) {
    return ObjectResult<TIDS_QueryAccounts>(
        CallOperation(Id::QueryAccountDetails, {Object(Filter), Integer(BatchSize), Text(RecordLocator)}));
}
std::string TIdentityManagerServiceSoapIntf::QueryApplicationInstanceOwnerAccountID(const std::string& AppInstanceID) {
    return CallOperation(Id::QueryApplicationInstanceOwnerAccountID, {Text(AppInstanceID)}).Text;
}
// The one batch query without a filter, so the size comes first.
TIDS_QueryAppInstances* TIdentityManagerServiceSoapIntf::QueryApplicationInstances(std::int32_t BatchSize,
                                                                                   const std::string& RecordLocator) {
    return ObjectResult<TIDS_QueryAppInstances>(
        CallOperation(Id::QueryApplicationInstances, {Integer(BatchSize), Text(RecordLocator)}));
}
// Names the user by ID, while GetUserInfo takes no argument; both return a TIDS_User.
TIDS_User* TIdentityManagerServiceSoapIntf::QueryFullUserDetails(const std::string& UserID) {
    return ObjectResult<TIDS_User>(CallOperation(Id::QueryFullUserDetails, {Text(UserID)}));
}
TIDS_QueryGroups* TIdentityManagerServiceSoapIntf::QueryGroupDetails(TIDS_GroupFilter* Filter, std::int32_t BatchSize,
                                                                     const std::string& RecordLocator) {
    return ObjectResult<TIDS_QueryGroups>(
        CallOperation(Id::QueryGroupDetails, {Object(Filter), Integer(BatchSize), Text(RecordLocator)}));
}
TIDS_QueryGroupMemberships*
TIdentityManagerServiceSoapIntf::QueryGroupMembershipDetails(TIDS_GroupMembershipFilter* Filter, std::int32_t BatchSize,
                                                             const std::string& RecordLocator) {
    return ObjectResult<TIDS_QueryGroupMemberships>(
        CallOperation(Id::QueryGroupMembershipDetails, {Object(Filter), Integer(BatchSize), Text(RecordLocator)}));
}
TIDS_QueryUsers* TIdentityManagerServiceSoapIntf::QueryUsersDetails(TIDS_UserFilter* Filter, std::int32_t BatchSize,
                                                                    const std::string& RecordLocator) {
    return ObjectResult<TIDS_QueryUsers>(
        CallOperation(Id::QueryUsersDetails, {Object(Filter), Integer(BatchSize), Text(RecordLocator)}));
}
// All five arguments are strings, so the compiler won't notice two that are swapped; their order
// must follow the table.
void TIdentityManagerServiceSoapIntf::RegisterApplicationInstance(const std::string& AppInstanceID,
                                                                  const std::string& AppName, const std::string& URL,
                                                                  const std::string& Description,
                                                                  const std::string& Parameters) {
    CallOperation(Id::RegisterApplicationInstance,
                  {Text(AppInstanceID), Text(AppName), Text(URL), Text(Description), Text(Parameters)});
}
void TIdentityManagerServiceSoapIntf::RemoveSpace(const std::string& SpaceID) {
    CallOperation(Id::RemoveSpace, {Text(SpaceID)});
}
void TIdentityManagerServiceSoapIntf::RemoveTool(const std::string& ToolID) {
    CallOperation(Id::RemoveTool, {Text(ToolID)});
}
// User first, then groups; RemoveUsersFromGroup just below has the group first. Both take two
// strings, so a mix-up compiles.
void TIdentityManagerServiceSoapIntf::RemoveUserFromGroups(const std::string& UserId, const std::string& GroupIds) {
    CallOperation(Id::RemoveUserFromGroups, {Text(UserId), Text(GroupIds)});
}
void TIdentityManagerServiceSoapIntf::RemoveUsersFromGroup(const std::string& GroupId, const std::string& UserIds) {
    CallOperation(Id::RemoveUsersFromGroup, {Text(GroupId), Text(UserIds)});
}
std::string TIdentityManagerServiceSoapIntf::ResetPassword(const std::string& Username) {
    return CallOperation(Id::ResetPassword, {Text(Username)}).Text;
}
// Points keeps the sign the caller gave; the operation name alone tells spending from gaining.
std::int32_t TIdentityManagerServiceSoapIntf::SpendReputationPoints(const std::string& AccountID, std::int32_t Points) {
    return CallOperation(Id::SpendReputationPoints, {Text(AccountID), Integer(Points)}).Integer;
}
std::int32_t TIdentityManagerServiceSoapIntf::SpendReputationPointsForUser(const std::string& UserID,
                                                                           std::int32_t Points) {
    return CallOperation(Id::SpendReputationPointsForUser, {Text(UserID), Integer(Points)}).Integer;
}
// The one wrapper that reads the DateTime member. A service that can't be reached raises
// EYRQException, while a fault gives the default date, so returning without an exception does not
// prove that the call succeeded.
TDateTime TIdentityManagerServiceSoapIntf::TestConnection() { return CallOperation(Id::TestConnection, {}).DateTime; }
void TIdentityManagerServiceSoapIntf::UnregisterApplicationInstance(const std::string& AppInstanceID) {
    CallOperation(Id::UnregisterApplicationInstance, {Text(AppInstanceID)});
}
void TIdentityManagerServiceSoapIntf::UpdateAccount(TIDS_Account* Account) {
    CallOperation(Id::UpdateAccount, {Object(Account)});
}
// The ID picks the group and the name follows; swapped strings would compile.
void TIdentityManagerServiceSoapIntf::UpdateGroup(const std::string& GroupId, const std::string& GroupName) {
    CallOperation(Id::UpdateGroup, {Text(GroupId), Text(GroupName)});
}
// No user is named among the arguments, just the new password.
void TIdentityManagerServiceSoapIntf::UpdatePassword(const std::string& NewPassword) {
    CallOperation(Id::UpdatePassword, {Text(NewPassword)});
}
// The whole object is passed for writing, not a list of changes, so fill it completely before the
// call.
void TIdentityManagerServiceSoapIntf::UpdateSpace(TIDS_Space* Space) {
    CallOperation(Id::UpdateSpace, {Object(Space)});
}
void TIdentityManagerServiceSoapIntf::UpdateTool(TIDS_Tool* Tool) { CallOperation(Id::UpdateTool, {Object(Tool)}); }
void TIdentityManagerServiceSoapIntf::UpdateUser(TIDS_User* User) { CallOperation(Id::UpdateUser, {Object(User)}); }

} // namespace ombrel
