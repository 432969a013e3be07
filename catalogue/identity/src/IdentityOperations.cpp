// The identity service's operation table and the XML form of its elements.

#include <ombrel/identity/IdentityOperations.h>

#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/identity/_yrq_IdentityManagerService.h>

#include <algorithm>

namespace ombrel {

namespace {

using Id = TIdentityOperationId;
using K = TIdentityValueKind;

// These helpers tie the XML schema type to the value kind, so the type announced in a tag and the
// TIdentityValue member that is read or written stay in step. Str("UserID") gives the name UserID,
// the type xsd:string and the kind ivString.
TIdentityElement Str(std::string_view Name) { return {Name, "xsd:string", K::ivString}; }
TIdentityElement Int(std::string_view Name) { return {Name, "xsd:int", K::ivInteger}; }
TIdentityElement Bool(std::string_view Name) { return {Name, "xsd:boolean", K::ivBoolean}; }
TIdentityElement Time(std::string_view Name) { return {Name, "xsd:dateTime", K::ivDateTime}; }
// Keeps the address of T::StaticClass rather than its result, so the class is asked for only when
// an element is written or read, not while the table is built. Type is passed separately from T
// and nothing checks that the two agree, so change them together.
template <class T>
TIdentityElement Obj(std::string_view Name, std::string_view Type, bool Polymorphic = false) {
    return {Name, Type, K::ivObject, &T::StaticClass, Polymorphic};
}

// One row of the table as it is typed in below. The arrays behind the Request lists live only as
// long as the Rows array that holds them, which is why BuildTable copies the elements out instead
// of keeping the lists.
struct TRow {
    Id Op;
    std::string_view Name;
    bool Session;
    std::initializer_list<TIdentityElement> Request;
    TIdentityElement Reply;
    bool ClientCalls;
    // A row must ask for this with a seventh value. GetSpace ends in "true, true", which sets
    // ClientCalls and ReadOnly; AddSpace ends in a single "false", which is ClientCalls, and so
    // stays not read-only.
    bool ReadOnly = false;
};

// The order of the rows matters: IdentityOperation uses the numeric value of an id as the index
// into the finished table. A new row therefore has to stand at the position of its enumerator, or
// the lookup by id returns a different operation while the lookup by name still works.
std::vector<TIdentityOperation> BuildTable() {
    // Fills the reply column of operations that send no value back, such as Logout.
    const TIdentityElement None{};
    const TRow Rows[] = {
        {Id::ActivateUser,
         "ActivateUser",
         true,
         {Str("UserID"), Str("NewPassword"), Str("ProfilePicture")},
         None,
         true},
        {Id::AddIDSEvent, "AddIDSEvent", true, {Str("EventKind")}, None, true},
        {Id::AddSpace, "AddSpace", true, {Obj<TIDS_Space>("Space", "IDS_Space")}, None, false},
        {Id::AddTool, "AddTool", true, {Obj<TIDS_Tool>("Tool", "IDS_Tool")}, None, false},
        {Id::AddUser, "AddUser", true, {Obj<TIDS_User>("User", "IDS_User", true)}, Str("AddUserGUID"), true},
        {Id::AddUsersToGroup, "AddUsersToGroup", true, {Str("GroupId"), Str("UserIds")}, None, true},
        {Id::AddUserToGroups, "AddUserToGroups", true, {Str("UserId"), Str("GroupIds")}, None, true},
        {Id::CreateGroup, "CreateGroup", true, {Str("GroupName")}, Str("NewGUID"), true},
        {Id::CreateNewUser,
         "CreateNewUser",
         false,
         {Obj<TIDS_CreateUser>("NewUser", "IDS_CreateUser")},
         Str("NewGUID"),
         true},
        {Id::DeactivateUser, "DeactivateUser", true, {Str("UserID")}, None, true},
        {Id::DeleteGroup, "DeleteGroup", true, {Str("GroupId")}, None, true},
        {Id::DeleteUser, "DeleteUser", true, {Str("UserID")}, None, true},
        {Id::LogoutUser, "LogoutUser", true, {Str("UserID")}, None, true},
        {Id::GainReputationPoints,
         "GainReputationPoints",
         true,
         {Str("AccountID"), Int("Points")},
         Int("CurrentPoints"),
         true},
        {Id::GainReputationPointsForUser,
         "GainReputationPointsForUser",
         true,
         {Str("UserID"), Int("Points")},
         Int("CurrentPoints"),
         true},
        {Id::GetAccountInfo,
         "GetAccountInfo",
         true,
         {},
         Obj<TIDS_Account>("AccountDetails", "IDS_Account"),
         true,
         true},
        {Id::GetSessionInfo,
         "GetSessionInfo",
         true,
         {},
         Obj<TIDS_LoginResult>("LoginResult", "IDS_LoginResult"),
         true,
         true},
        {Id::GetSpace, "GetSpace", false, {Str("SpaceID")}, Obj<TIDS_Space>("Space", "IDS_Space"), true, true},
        {Id::GetSpaceByDomain,
         "GetSpaceByDomain",
         true,
         {Str("Domain")},
         Obj<TIDS_Space>("Space", "IDS_Space"),
         true,
         true},
        {Id::GetTool, "GetTool", false, {Str("ToolID")}, Obj<TIDS_Tool>("Tool", "IDS_Tool"), false, true},
        {Id::GetTools, "GetTools", false, {Str("SpaceID")}, Obj<TIDS_Tools>("Tools", "IDS_Tools"), false, true},
        {Id::GetUserIDBySession, "GetUserIDBySession", true, {}, Str("UserGUID"), true, true},
        {Id::GetUserInfo, "GetUserInfo", true, {}, Obj<TIDS_User>("UserDetails", "IDS_User", true), true, true},
        {Id::GetUserSpaces, "GetUserSpaces", true, {}, Obj<TIDS_Spaces>("Spaces", "IDS_Spaces"), true, true},
        {Id::Login,
         "Login",
         false,
         {Str("Username"), Str("Password"), Bool("SecureLogin")},
         Obj<TIDS_LoginResult>("LoginResult", "IDS_LoginResult"),
         true},
        {Id::Logout, "Logout", true, {}, None, true},
        {Id::QueryAccountDetails,
         "QueryAccountDetails",
         true,
         {Obj<TIDS_AccountFilter>("Filter", "IDS_AccountFilter"), Int("BatchSize"), Str("RecordLocator")},
         Obj<TIDS_QueryAccounts>("QueryResult", "IDS_QueryAccounts"),
         true,
         true},
        {Id::QueryApplicationInstanceOwnerAccountID,
         "QueryApplicationInstanceOwnerAccountID",
         false,
         {Str("AppInstanceID")},
         Str("OwnerAccountId"),
         false,
         true},
        {Id::QueryApplicationInstances,
         "QueryApplicationInstances",
         true,
         {Int("BatchSize"), Str("RecordLocator")},
         Obj<TIDS_QueryAppInstances>("QueryResult", "IDS_QueryAppInstances"),
         false,
         true},
        {Id::QueryFullUserDetails,
         "QueryFullUserDetails",
         true,
         {Str("UserID")},
         Obj<TIDS_User>("UserDetails", "IDS_User", true),
         true,
         true},
        {Id::QueryGroupDetails,
         "QueryGroupDetails",
         true,
         {Obj<TIDS_GroupFilter>("Filter", "IDS_GroupFilter"), Int("BatchSize"), Str("RecordLocator")},
         Obj<TIDS_QueryGroups>("QueryResult", "IDS_QueryGroups"),
         true,
         true},
        {Id::QueryGroupMembershipDetails,
         "QueryGroupMembershipDetails",
         true,
         {Obj<TIDS_GroupMembershipFilter>("Filter", "IDS_GroupMembershipFilter"), Int("BatchSize"),
          Str("RecordLocator")},
         Obj<TIDS_QueryGroupMemberships>("QueryResult", "IDS_QueryGroupMemberships"),
         false,
         true},
        {Id::QueryUsersDetails,
         "QueryUsersDetails",
         true,
         {Obj<TIDS_UserFilter>("Filter", "IDS_UserFilter"), Int("BatchSize"), Str("RecordLocator")},
         Obj<TIDS_QueryUsers>("QueryResult", "IDS_QueryUsers"),
         true,
         true},
        {Id::RegisterApplicationInstance,
         "RegisterApplicationInstance",
         true,
         {Str("AppInstanceID"), Str("AppName"), Str("URL"), Str("Description"), Str("Parameters")},
         None,
         false},
        {Id::RemoveSpace, "RemoveSpace", true, {Str("SpaceID")}, None, false},
        {Id::RemoveTool, "RemoveTool", true, {Str("ToolID")}, None, false},
        {Id::RemoveUserFromGroups, "RemoveUserFromGroups", true, {Str("UserId"), Str("GroupIds")}, None, true},
        {Id::RemoveUsersFromGroup, "RemoveUsersFromGroup", true, {Str("GroupId"), Str("UserIds")}, None, true},
        {Id::ResetPassword, "ResetPassword", false, {Str("Username")}, Str("Email"), true},
        {Id::SpendReputationPoints,
         "SpendReputationPoints",
         true,
         {Str("AccountID"), Int("Points")},
         Int("CurrentPoints"),
         true},
        {Id::SpendReputationPointsForUser,
         "SpendReputationPointsForUser",
         true,
         {Str("UserID"), Int("Points")},
         Int("CurrentPoints"),
         true},
        {Id::TestConnection, "TestConnection", false, {}, Time("ServerTime"), true, true},
        {Id::UnregisterApplicationInstance, "UnregisterApplicationInstance", true, {Str("AppInstanceID")}, None, false},
        {Id::UpdateAccount, "UpdateAccount", true, {Obj<TIDS_Account>("Account", "IDS_Account")}, None, true},
        {Id::UpdateGroup, "UpdateGroup", true, {Str("GroupId"), Str("GroupName")}, None, true},
        {Id::UpdatePassword, "UpdatePassword", true, {Str("NewPassword")}, None, true},
        {Id::UpdateSpace, "UpdateSpace", true, {Obj<TIDS_Space>("Space", "IDS_Space")}, None, false},
        {Id::UpdateTool, "UpdateTool", true, {Obj<TIDS_Tool>("Tool", "IDS_Tool")}, None, false},
        {Id::UpdateUser, "UpdateUser", true, {Obj<TIDS_User>("User", "IDS_User", true)}, None, true},
    };
    std::vector<TIdentityOperation> Table;
    for (const TRow& Row : Rows) {
        TIdentityOperation& Op = Table.emplace_back();
        Op.Id = Row.Op;
        Op.Name = Row.Name;
        Op.Session = Row.Session;
        // std::copy does not make room, so the array in TIdentityOperation must hold the longest
        // request. That is RegisterApplicationInstance with five elements; check the array's size
        // before adding a row with more.
        std::copy(Row.Request.begin(), Row.Request.end(), Op.Request.begin());
        // Tells how many slots of the request array are in use: 3 for ActivateUser, 0 for
        // GetAccountInfo, whose list is empty.
        Op.RequestCount = static_cast<std::uint8_t>(Row.Request.size());
        Op.Reply = Row.Reply;
        Op.ClientCalls = Row.ClientCalls;
        Op.ReadOnly = Row.ReadOnly;
    }
    return Table;
}

// Built on the first call; the language makes that initialization happen once even when several
// threads arrive together. The vector is const afterwards, so the spans, references and pointers
// handed out below stay valid until static objects are destroyed at exit.
const std::vector<TIdentityOperation>& Table() {
    static const std::vector<TIdentityOperation> Operations = BuildTable();
    return Operations;
}

} // namespace

// Gives the name with its type attribute behind it, as in UserID xsi:type="xsd:string", for the
// write calls that take a tag. Both parts go in unescaped, so they must be plain XML names.
// Reading uses the bare Name instead.
std::string TIdentityElement::Tag() const {
    std::string Result(Name);
    Result += " xsi:type=\"";
    Result += XsiType;
    Result += '"';
    return Result;
}

std::span<const TIdentityOperation> IdentityOperations() { return Table(); }

// A plain index without a bounds check: Op must be an enumerator that has a row. The cost does not
// depend on the size of the table, unlike the search by name.
const TIdentityOperation& IdentityOperation(TIdentityOperationId Op) { return Table()[static_cast<std::size_t>(Op)]; }

// Walks the table from the start and compares the whole name, case included, so "login" does not
// find Login. An unknown name gives nullptr, which the caller has to test for; the pointer
// otherwise refers into the shared table and must not be freed.
const TIdentityOperation* FindIdentityOperation(std::string_view Name) {
    for (const TIdentityOperation& Op : Table())
        if (Op.Name == Name)
            return &Op;
    return nullptr;
}

// E.Kind alone decides which member of V is used; the others are ignored, so a caller has to fill
// the member that matches the table. An element of kind ivNone adds nothing to Parent.
void WriteIdentityElement(TXMLElement& Parent, const TIdentityElement& E, const TIdentityValue& V) {
    const std::string Tag = E.Tag();
    switch (E.Kind) {
    case K::ivNone:
        break;
    case K::ivString:
        Parent.WriteString(Tag, V.Text);
        break;
    case K::ivInteger:
        Parent.WriteInteger(Tag, V.Integer);
        break;
    case K::ivBoolean:
        Parent.WriteBoolean(Tag, V.Boolean);
        break;
    case K::ivDateTime:
        Parent.WriteDateTime(Tag, V.DateTime);
        break;
    case K::ivObject:
        // A null object leaves the element out altogether instead of writing an empty one.
        if (!V.Object)
            break;
        // Descendants of the declared class pass, anything else raises before the element is
        // written. For the User element of UpdateUser, that means a TIDS_User or a class derived
        // from it.
        if (!V.Object->InheritsFrom(E.ObjectClass()))
            throw EInvalidCast();
        // In the table only the TIDS_User elements are marked polymorphic, so those go through
        // WritePolyObject; ReadIdentityElement uses the same flag to choose the class it creates.
        if (E.Polymorphic)
            Parent.WritePolyObject(Tag, V.Object);
        else
            Parent.WriteObject(Tag, V.Object);
        break;
    }
}

// The counterpart of WriteIdentityElement: it looks the child up by its bare name and fills the
// one member of V that belongs to the kind. For ivNone, V is left as it was.
void ReadIdentityElement(TXMLElement& Parent, const TIdentityElement& E, TIdentityValue& V) {
    switch (E.Kind) {
    case K::ivNone:
        break;
    case K::ivString:
        Parent.ReadString(E.Name, V.Text);
        break;
    case K::ivInteger:
        Parent.ReadInteger(E.Name, V.Integer);
        break;
    case K::ivBoolean:
        Parent.ReadBoolean(E.Name, V.Boolean);
        break;
    case K::ivDateTime:
        Parent.ReadDateTime(E.Name, V.DateTime);
        break;
    case K::ivObject: {
        TClass Declared = E.ObjectClass();
        // The instance is created before reading. For a polymorphic element Parent is asked for
        // the child's class, with the declared one passed along; otherwise the declared class is
        // used directly. Assigning to Owned releases an object left there by an earlier read.
        V.Owned = CreateAs<TSerializable>(E.Polymorphic ? Parent.GetChildObjectClass(E.Name, Declared) : Declared);
        // Object only borrows what Owned holds, so it must not be used after Owned is reset or
        // destroyed.
        V.Object = V.Owned.get();
        Parent.ReadObject(E.Name, V.Object);
        break;
    }
    }
}

} // namespace ombrel
