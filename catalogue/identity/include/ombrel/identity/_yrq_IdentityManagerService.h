#pragma once
// The identity service's wire types: the objects that travel in its SOAP messages (XML types
// "IDS_..."), each with one field table whose element names carry their xsi:type. A wire
// object owns its object and list fields (created with it, freed with it) and the items of
// its lists. New objects hold empty strings, 0 and false; a field set to its nil value is
// left out when written. One thread uses an object at a time. The lists of the Records
// fields are declared in their own units (_TIDS_<Item>ListUnit.h), which code reading them
// includes.

#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/identity/ISToolFields.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/StringList.h>

namespace ombrel {

// The namespace of the service's operation, response and header elements.
inline constexpr std::string_view cIdentityServiceNamespace = "urn:ombrel:identity";
// The endpoint of every operation when the proxy's address is empty.
inline constexpr std::string_view cIdentityServiceDefaultEndpoint = "http://127.0.0.1:8081/?cls=soap";

class _TIDS_ParameterList;
class _TIDS_ParametersList;
class _TIDS_UserList;
class _TIDS_ToolList;
class _TIDS_SpaceList;
class _TIDS_AccountList;
class _TIDS_AppInstanceList;

// The base of the wire types. Writing walks the field table and keeps the xsi:type of each
// wrapped list element (Records, string lists), which the encoded-list form would drop; the
// types have an XML form only, so JSON gives and takes empty objects.
class TIDS_Object : public TSerializable {
    OMBREL_DECLARE_CLASS(TIDS_Object, TSerializable)
public:
    void Serialize(TSerializer& Serializer) override;
    void SerializeJSON(TJSONObject&) override {}
    void WriteJSON(TJSONWriter&) override {}
    void DeSerializeJSON(const TJSONObject&) override {}
};

class TIDS_Parameter : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_Parameter, TIDS_Object)
public:
    std::string Name;
    std::string Value;
};

class TIDS_Parameters : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_Parameters, TIDS_Object)
public:
    TIDS_Parameters();
    ~TIDS_Parameters() override;
    TOwned<_TIDS_ParameterList> Records;
};

// One parameter set per group or membership.
class TIDS_Assets : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_Assets, TIDS_Object)
public:
    TIDS_Assets();
    ~TIDS_Assets() override;
    TOwned<_TIDS_ParametersList> Records;
};

class TIDS_Tool : public TIDS_Object, public TISToolFields {
    OMBREL_DECLARE_CLASS(TIDS_Tool, TIDS_Object)
};

class TIDS_Tools : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_Tools, TIDS_Object)
public:
    TIDS_Tools();
    ~TIDS_Tools() override;
    TOwned<_TIDS_ToolList> Records;
};

class TIDS_Space : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_Space, TIDS_Object)
public:
    TIDS_Space();
    ~TIDS_Space() override;
    std::string SpaceID;
    std::string Name;
    std::uint8_t IsPublic = 0;
    std::string Domain;
    std::string AccountID;
    std::string GroupID;
    std::string ParentSpaceID;
    std::string DefaultLanguage;
    TOwned<TIDS_Tools> Tools;
};

class TIDS_Spaces : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_Spaces, TIDS_Object)
public:
    TIDS_Spaces();
    ~TIDS_Spaces() override;
    TOwned<_TIDS_SpaceList> Records;
};

class TIDS_User : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_User, TIDS_Object)
public:
    TIDS_User();
    ~TIDS_User() override;
    std::string UserId;
    std::string AccountId;
    std::string UserName;
    std::string Domain;
    std::string FirstName;
    std::string LastName;
    std::string FullName;
    std::string Email;
    std::string Organisation;
    std::uint8_t PrimaryAdministrator = 0;
    TDateTime LastLoginDate = 0;
    TDateTime LastModifiedDate = 0;
    TOwned<TIDS_Parameters> Parameters;
    TOwned<TIDS_Assets> Groups;
};

// A user with the password it is created with; travels as xsi:type "IDS_CreateUser", the one
// wire type registered by name (RegisterIdentityServiceTypes).
class TIDS_CreateUser : public TIDS_User {
    OMBREL_DECLARE_CLASS(TIDS_CreateUser, TIDS_User)
public:
    std::string Password;
};

class TIDS_Users : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_Users, TIDS_Object)
public:
    TIDS_Users();
    ~TIDS_Users() override;
    TOwned<_TIDS_UserList> Records;
};

class TIDS_Account : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_Account, TIDS_Object)
public:
    TIDS_Account();
    ~TIDS_Account() override;
    std::string AccountId;
    std::string AccountName;
    std::string Site;
    TOwned<TIDS_Parameters> Parameters;
    TOwned<TIDS_Assets> Groups;
    TOwned<TIDS_Users> Users;
};

// Reading replaces User by an object of the class its xsi:type names (TIDS_User when the
// name is not registered).
class TIDS_LoginResult : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_LoginResult, TIDS_Object)
public:
    TIDS_LoginResult();
    ~TIDS_LoginResult() override;
    std::string SessionId;
    TOwned<TIDS_User> User;
    TDateTime LastUseDate = 0;
    std::uint8_t PasswordExpired = 0;
};

class TIDS_AccountFilter : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_AccountFilter, TIDS_Object)
public:
    TStringList AccountIds;
    TDateTime Modified = 0;
    std::uint8_t GetExtraData = 0;
};

class TIDS_GroupFilter : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_GroupFilter, TIDS_Object)
public:
    TStringList GroupIds;
    std::string OrganisationGUID;
    TDateTime Modified = 0;
};

class TIDS_UserFilter : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_UserFilter, TIDS_Object)
public:
    std::string UserName;
    std::string FullName;
    std::string EMail;
    std::string Organisation;
    std::string AccountId;
    std::uint8_t Exact = 0;
    TStringList UserIds;
    TDateTime Modified = 0;
    std::uint8_t GetExtraData = 0;
};

class TIDS_GroupMembershipFilter : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_GroupMembershipFilter, TIDS_Object)
public:
    TStringList GroupMembershipIds;
    TDateTime Modified = 0;
};

class TIDS_AppInstance : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_AppInstance, TIDS_Object)
public:
    std::string InstanceID;
    std::string InstanceName;
    std::string URL;
    std::string Descriptions;
    std::string Parameters;
};

// One page of a paged query: Done when no page follows; RecordLocator is the service's mark
// of where the next page starts.
class TIDS_QueryAccounts : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_QueryAccounts, TIDS_Object)
public:
    TIDS_QueryAccounts();
    ~TIDS_QueryAccounts() override;
    std::uint8_t Done = 0;
    std::string RecordLocator;
    TOwned<_TIDS_AccountList> Records;
};

class TIDS_QueryAppInstances : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_QueryAppInstances, TIDS_Object)
public:
    TIDS_QueryAppInstances();
    ~TIDS_QueryAppInstances() override;
    std::uint8_t Done = 0;
    std::string RecordLocator;
    TOwned<_TIDS_AppInstanceList> Records;
};

class TIDS_QueryUsers : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_QueryUsers, TIDS_Object)
public:
    TIDS_QueryUsers();
    ~TIDS_QueryUsers() override;
    std::uint8_t Done = 0;
    std::string RecordLocator;
    TOwned<_TIDS_UserList> Records;
};

class TIDS_QueryGroups : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_QueryGroups, TIDS_Object)
public:
    TIDS_QueryGroups();
    ~TIDS_QueryGroups() override;
    std::uint8_t Done = 0;
    std::string RecordLocator;
    TOwned<TIDS_Assets> Groups;
};

class TIDS_QueryGroupMemberships : public TIDS_Object {
    OMBREL_DECLARE_CLASS(TIDS_QueryGroupMemberships, TIDS_Object)
public:
    TIDS_QueryGroupMemberships();
    ~TIDS_QueryGroupMemberships() override;
    std::uint8_t Done = 0;
    std::string RecordLocator;
    TOwned<TIDS_Assets> GroupMemberships;
};

// Registers the wire name "IDS_CreateUser" for TIDS_CreateUser (once; start-up only).
void RegisterIdentityServiceTypes();

} // namespace ombrel
