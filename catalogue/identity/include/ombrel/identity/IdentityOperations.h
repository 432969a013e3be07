#pragma once
// The identity service's 49 operations as one table: name, whether the header carries the
// session, the request elements and the reply element, each with its xsi:type. The proxy
// (IdentityManagerServiceSoapIntf.h) writes requests and reads replies by it, and the identity
// stand-in reads requests and writes replies by it. The table is constant: any thread may read it.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <ombrel/runtime/Serializable.h>

namespace ombrel {

class TXMLElement;

// The operations in the service's slot order.
enum class TIdentityOperationId : std::uint8_t {
    ActivateUser,
    AddIDSEvent,
    AddSpace,
    AddTool,
    AddUser,
    AddUsersToGroup,
    AddUserToGroups,
    CreateGroup,
    CreateNewUser,
    DeactivateUser,
    DeleteGroup,
    DeleteUser,
    LogoutUser,
    GainReputationPoints,
    GainReputationPointsForUser,
    GetAccountInfo,
    GetSessionInfo,
    GetSpace,
    GetSpaceByDomain,
    GetTool,
    GetTools,
    GetUserIDBySession,
    GetUserInfo,
    GetUserSpaces,
    Login,
    Logout,
    QueryAccountDetails,
    QueryApplicationInstanceOwnerAccountID,
    QueryApplicationInstances,
    QueryFullUserDetails,
    QueryGroupDetails,
    QueryGroupMembershipDetails,
    QueryUsersDetails,
    RegisterApplicationInstance,
    RemoveSpace,
    RemoveTool,
    RemoveUserFromGroups,
    RemoveUsersFromGroup,
    ResetPassword,
    SpendReputationPoints,
    SpendReputationPointsForUser,
    TestConnection,
    UnregisterApplicationInstance,
    UpdateAccount,
    UpdateGroup,
    UpdatePassword,
    UpdateSpace,
    UpdateTool,
    UpdateUser,
};

enum class TIdentityValueKind : std::uint8_t { ivNone, ivString, ivInteger, ivBoolean, ivDateTime, ivObject };

// One request or reply element.
struct TIdentityElement {
    std::string_view Name;
    // "xsd:string", "xsd:int", "xsd:boolean", "xsd:dateTime" or the wire type ("IDS_User").
    std::string_view XsiType;
    TIdentityValueKind Kind = TIdentityValueKind::ivNone;
    // Wire types: the declared class.
    TClass (*ObjectClass)() = nullptr;
    // Written with the xsi:type of the object's registered class, read as the class the
    // element's xsi:type names.
    bool Polymorphic = false;

    // The element name with its xsi:type attribute.
    std::string Tag() const;
};

struct TIdentityOperation {
    TIdentityOperationId Id;
    std::string_view Name;
    // The header carries SessionID.
    bool Session = false;
    std::array<TIdentityElement, 5> Request{};
    std::uint8_t RequestCount = 0;
    // Kind ivNone: the operation answers nothing.
    TIdentityElement Reply{};
    // The remote identity client calls it.
    bool ClientCalls = false;
    // It only reads: sent twice, it changes nothing on the service.
    bool ReadOnly = false;

    std::span<const TIdentityElement> RequestElements() const { return {Request.data(), RequestCount}; }
};

// All 49 in slot order.
std::span<const TIdentityOperation> IdentityOperations();
const TIdentityOperation& IdentityOperation(TIdentityOperationId Id);
// The operation of that name (case counts), or null.
const TIdentityOperation* FindIdentityOperation(std::string_view Name);

// One value of an element. Object values are not owned, except those a read creates, which
// Owned holds (Object points at it).
struct TIdentityValue {
    std::string Text;
    std::int32_t Integer = 0;
    std::uint8_t Boolean = 0;
    TDateTime DateTime = 0;
    TSerializable* Object = nullptr;
    TOwned<TSerializable> Owned;
};

// Writes V as the child element E of Parent; nil values (and a null object) are left out. An
// object not of E's class raises EInvalidCast.
void WriteIdentityElement(TXMLElement& Parent, const TIdentityElement& E, const TIdentityValue& V);
// Reads the child element E of Parent into V. An absent or empty element leaves an empty
// string, 0, false, the date-time 0, and a new object of E's class with its fields as
// constructed.
void ReadIdentityElement(TXMLElement& Parent, const TIdentityElement& E, TIdentityValue& V);

} // namespace ombrel
