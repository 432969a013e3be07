// Field tables of the identity service's wire types: each element name carries its xsi:type.

#include <ombrel/identity/_yrq_IdentityManagerService.h>

#include <ombrel/runtime/SerializableRegistry.h>
#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/identity/_TIDS_AccountListUnit.h>
#include <ombrel/identity/_TIDS_AppInstanceListUnit.h>
#include <ombrel/identity/_TIDS_ParameterListUnit.h>
#include <ombrel/identity/_TIDS_ParametersListUnit.h>
#include <ombrel/identity/_TIDS_SpaceListUnit.h>
#include <ombrel/identity/_TIDS_ToolListUnit.h>
#include <ombrel/identity/_TIDS_UserListUnit.h>

// An element of a simple XML schema type, and one of a wire type.
#define OMBREL_XSD(Name, Type) Name " xsi:type=\"xsd:" Type "\""
// Adjacent literals join at compile time, so both arguments must be string literals:
// OMBREL_IDS("Records", "IDS_Tool") yields Records xsi:type="IDS_Tool". Serialize splits the
// result again at its first blank, so the element name must not hold one.
#define OMBREL_IDS(Name, Type) Name " xsi:type=\"" Type "\""

namespace ombrel {

// Works in two passes: SerializeFields handles the published fields for whatever serializer is
// given, then, for an XML element alone, a walk over the fields gives the wrapper element of each
// encoded list its xsi:type. That type is not stored separately; it is cut from the field's own
// name in the class tables below.
void TIDS_Object::Serialize(TSerializer& Serializer) {
    // The walk below skips a field whose wrapper is not in the element, so the fields have to be
    // handled before it; in the reverse order the wrappers would miss their types.
    SerializeFields(*this, Serializer);
    auto* Element = dynamic_cast<TXMLElement*>(&Serializer);
    // A serializer of another kind gives null here, and the work ends with the plain field pass.
    if (!Element)
        return;
    // A return inside the lambda only moves on to the next field; it does not end the walk.
    ForEachPublishedField(ClassType(), [&](const TFieldInfo& F) {
        // Lists of objects and lists of strings both count, but only in the encoded form; scalar
        // fields and single objects, such as Tools of TIDS_Space, stay as SerializeFields left
        // them.
        const bool Wrapped =
            (F.Kind == TFieldKind::fkList || F.Kind == TFieldKind::fkStrings) && F.ListForm == TListForm::lfEncoded;
        const std::size_t Blank = F.Name.find(' ');
        // A name without a blank carries no attribute text. The cut below relies on this test:
        // npos + 1 wraps to 0, and the whole element name would be set as the attributes.
        if (!Wrapped || Blank == std::string_view::npos)
            return;
        // The look-up uses the whole field name, attribute text included, while only the part
        // after the blank is set. In Records xsi:type="IDS_Tool" the blank is at index 7, so the
        // text from index 8 on becomes the wrapper's attributes.
        if (TXMLElement* Wrapper = Element->Children(F.Name))
            Wrapper->SetProperty_Attributes(F.Name.substr(Blank + 1));
    });
}

OMBREL_DEFINE_CLASS(TIDS_Object)

OMBREL_DEFINE_CLASS(TIDS_Parameter, Field<&TIDS_Parameter::Name>(OMBREL_XSD("Name", "string")),
                    Field<&TIDS_Parameter::Value>(OMBREL_XSD("Value", "string")))

TIDS_Parameters::TIDS_Parameters() : Records(New<_TIDS_ParameterList>()) {}
// Defined in this file, where the list unit headers are included, so that the member types are
// complete where the members are destroyed. The same goes for the defaulted destructors below.
TIDS_Parameters::~TIDS_Parameters() = default;
// The xsi:type names the item, IDS_Parameter, and not a list type; the other Records fields below
// follow the same rule. Serialize picks the field up because of lfEncoded and would pass over it
// in another list form.
OMBREL_DEFINE_CLASS(TIDS_Parameters,
                    ListField<&TIDS_Parameters::Records>(OMBREL_IDS("Records", "IDS_Parameter"), TListForm::lfEncoded))

TIDS_Assets::TIDS_Assets() : Records(New<_TIDS_ParametersList>()) {}
TIDS_Assets::~TIDS_Assets() = default;
// A set of sets: each record is a whole IDS_Parameters with its own Records of name and value
// pairs. Groups travel in this shape, one record for a group, with its GroupId as the first pair.
OMBREL_DEFINE_CLASS(TIDS_Assets,
                    ListField<&TIDS_Assets::Records>(OMBREL_IDS("Records", "IDS_Parameters"), TListForm::lfEncoded))

OMBREL_DEFINE_CLASS(TIDS_Tool, Field<&TIDS_Tool::ToolID>(OMBREL_XSD("ToolID", "string")),
                    Field<&TIDS_Tool::Name>(OMBREL_XSD("Name", "string")),
                    Field<&TIDS_Tool::URL>(OMBREL_XSD("URL", "string")),
                    Field<&TIDS_Tool::Category>(OMBREL_XSD("Category", "string")),
                    Field<&TIDS_Tool::Order>(OMBREL_XSD("Order", "int")),
                    Field<&TIDS_Tool::Visibility>(OMBREL_XSD("Visibility", "int")),
                    Field<&TIDS_Tool::Language>(OMBREL_XSD("Language", "string")),
                    Field<&TIDS_Tool::SpaceID>(OMBREL_XSD("SpaceID", "string")),
                    Field<&TIDS_Tool::IsFooterItem>(OMBREL_XSD("IsFooterItem", "boolean")),
                    Field<&TIDS_Tool::Parameters>(OMBREL_XSD("Parameters", "string")))

TIDS_Tools::TIDS_Tools() : Records(New<_TIDS_ToolList>()) {}
TIDS_Tools::~TIDS_Tools() = default;
OMBREL_DEFINE_CLASS(TIDS_Tools,
                    ListField<&TIDS_Tools::Records>(OMBREL_IDS("Records", "IDS_Tool"), TListForm::lfEncoded))

TIDS_Space::TIDS_Space() : Tools(New<TIDS_Tools>()) {}
TIDS_Space::~TIDS_Space() = default;
// Tools is a single object and not a list field, so the tools sit two levels down: Tools holds an
// IDS_Tools, whose Records holds the IDS_Tool items. The element names are part of the wire
// format, so AccountID here and AccountId in TIDS_User have to keep their different spellings.
OMBREL_DEFINE_CLASS(TIDS_Space, Field<&TIDS_Space::SpaceID>(OMBREL_XSD("SpaceID", "string")),
                    Field<&TIDS_Space::Name>(OMBREL_XSD("Name", "string")),
                    Field<&TIDS_Space::IsPublic>(OMBREL_XSD("IsPublic", "boolean")),
                    Field<&TIDS_Space::Domain>(OMBREL_XSD("Domain", "string")),
                    Field<&TIDS_Space::AccountID>(OMBREL_XSD("AccountID", "string")),
                    Field<&TIDS_Space::GroupID>(OMBREL_XSD("GroupID", "string")),
                    Field<&TIDS_Space::ParentSpaceID>(OMBREL_XSD("ParentSpaceID", "string")),
                    Field<&TIDS_Space::DefaultLanguage>(OMBREL_XSD("DefaultLanguage", "string")),
                    Field<&TIDS_Space::Tools>(OMBREL_IDS("Tools", "IDS_Tools")))

TIDS_Spaces::TIDS_Spaces() : Records(New<_TIDS_SpaceList>()) {}
TIDS_Spaces::~TIDS_Spaces() = default;
OMBREL_DEFINE_CLASS(TIDS_Spaces,
                    ListField<&TIDS_Spaces::Records>(OMBREL_IDS("Records", "IDS_Space"), TListForm::lfEncoded))

TIDS_User::TIDS_User() : Parameters(New<TIDS_Parameters>()), Groups(New<TIDS_Assets>()) {}
TIDS_User::~TIDS_User() = default;
// Password is not among these fields; TIDS_CreateUser publishes it, so a plain TIDS_User has no
// place for it. Parameters is one set of pairs while Groups is a set of such sets, hence the types
// IDS_Parameters and IDS_Assets.
OMBREL_DEFINE_CLASS(TIDS_User, Field<&TIDS_User::UserId>(OMBREL_XSD("UserId", "string")),
                    Field<&TIDS_User::AccountId>(OMBREL_XSD("AccountId", "string")),
                    Field<&TIDS_User::UserName>(OMBREL_XSD("UserName", "string")),
                    Field<&TIDS_User::Domain>(OMBREL_XSD("Domain", "string")),
                    Field<&TIDS_User::FirstName>(OMBREL_XSD("FirstName", "string")),
                    Field<&TIDS_User::LastName>(OMBREL_XSD("LastName", "string")),
                    Field<&TIDS_User::FullName>(OMBREL_XSD("FullName", "string")),
                    Field<&TIDS_User::Email>(OMBREL_XSD("Email", "string")),
                    Field<&TIDS_User::Organisation>(OMBREL_XSD("Organisation", "string")),
                    Field<&TIDS_User::PrimaryAdministrator>(OMBREL_XSD("PrimaryAdministrator", "boolean")),
                    DateTimeField<&TIDS_User::LastLoginDate>(OMBREL_XSD("LastLoginDate", "dateTime")),
                    DateTimeField<&TIDS_User::LastModifiedDate>(OMBREL_XSD("LastModifiedDate", "dateTime")),
                    Field<&TIDS_User::Parameters>(OMBREL_IDS("Parameters", "IDS_Parameters")),
                    Field<&TIDS_User::Groups>(OMBREL_IDS("Groups", "IDS_Assets")))

OMBREL_DEFINE_CLASS(TIDS_CreateUser, Field<&TIDS_CreateUser::Password>(OMBREL_XSD("Password", "string")))

TIDS_Users::TIDS_Users() : Records(New<_TIDS_UserList>()) {}
TIDS_Users::~TIDS_Users() = default;
OMBREL_DEFINE_CLASS(TIDS_Users,
                    ListField<&TIDS_Users::Records>(OMBREL_IDS("Records", "IDS_User"), TListForm::lfEncoded))

TIDS_Account::TIDS_Account()
    : Parameters(New<TIDS_Parameters>()), Groups(New<TIDS_Assets>()), Users(New<TIDS_Users>()) {}
TIDS_Account::~TIDS_Account() = default;
// Users nests whole user records: an IDS_Users, its Records, then IDS_User items with their own
// Parameters and Groups. The constructor creates all three objects, so an account without users
// starts with an empty Users object and not a null one.
OMBREL_DEFINE_CLASS(TIDS_Account, Field<&TIDS_Account::AccountId>(OMBREL_XSD("AccountId", "string")),
                    Field<&TIDS_Account::AccountName>(OMBREL_XSD("AccountName", "string")),
                    Field<&TIDS_Account::Site>(OMBREL_XSD("Site", "string")),
                    Field<&TIDS_Account::Parameters>(OMBREL_IDS("Parameters", "IDS_Parameters")),
                    Field<&TIDS_Account::Groups>(OMBREL_IDS("Groups", "IDS_Assets")),
                    Field<&TIDS_Account::Users>(OMBREL_IDS("Users", "IDS_Users")))

TIDS_LoginResult::TIDS_LoginResult() : User(New<TIDS_User>()) {}
TIDS_LoginResult::~TIDS_LoginResult() = default;
// User goes through PolyObjectField where the other single objects in these tables use Field. The
// constructor puts a plain TIDS_User there, so a fresh result already has one to fill.
OMBREL_DEFINE_CLASS(TIDS_LoginResult, Field<&TIDS_LoginResult::SessionId>(OMBREL_XSD("SessionId", "string")),
                    PolyObjectField<&TIDS_LoginResult::User>(OMBREL_IDS("User", "IDS_User")),
                    DateTimeField<&TIDS_LoginResult::LastUseDate>(OMBREL_XSD("LastUseDate", "dateTime")),
                    Field<&TIDS_LoginResult::PasswordExpired>(OMBREL_XSD("PasswordExpired", "boolean")))

OMBREL_DEFINE_CLASS(TIDS_AccountFilter,
                    ListField<&TIDS_AccountFilter::AccountIds>(OMBREL_IDS("AccountIds", "_StringList"),
                                                               TListForm::lfEncoded),
                    DateTimeField<&TIDS_AccountFilter::Modified>(OMBREL_XSD("Modified", "dateTime")),
                    Field<&TIDS_AccountFilter::GetExtraData>(OMBREL_XSD("GetExtraData", "boolean")))

OMBREL_DEFINE_CLASS(TIDS_GroupFilter,
                    ListField<&TIDS_GroupFilter::GroupIds>(OMBREL_IDS("GroupIds", "_StringList"), TListForm::lfEncoded),
                    Field<&TIDS_GroupFilter::OrganisationGUID>(OMBREL_XSD("OrganisationGUID", "string")),
                    DateTimeField<&TIDS_GroupFilter::Modified>(OMBREL_XSD("Modified", "dateTime")))

OMBREL_DEFINE_CLASS(TIDS_UserFilter, Field<&TIDS_UserFilter::UserName>(OMBREL_XSD("UserName", "string")),
                    Field<&TIDS_UserFilter::FullName>(OMBREL_XSD("FullName", "string")),
                    Field<&TIDS_UserFilter::EMail>(OMBREL_XSD("EMail", "string")),
                    Field<&TIDS_UserFilter::Organisation>(OMBREL_XSD("Organisation", "string")),
                    Field<&TIDS_UserFilter::AccountId>(OMBREL_XSD("AccountId", "string")),
                    Field<&TIDS_UserFilter::Exact>(OMBREL_XSD("Exact", "boolean")),
                    ListField<&TIDS_UserFilter::UserIds>(OMBREL_IDS("UserIds", "_StringList"), TListForm::lfEncoded),
                    DateTimeField<&TIDS_UserFilter::Modified>(OMBREL_XSD("Modified", "dateTime")),
                    Field<&TIDS_UserFilter::GetExtraData>(OMBREL_XSD("GetExtraData", "boolean")))

OMBREL_DEFINE_CLASS(TIDS_GroupMembershipFilter,
                    ListField<&TIDS_GroupMembershipFilter::GroupMembershipIds>(OMBREL_IDS("GroupMembershipIds",
                                                                                          "_StringList"),
                                                                               TListForm::lfEncoded),
                    DateTimeField<&TIDS_GroupMembershipFilter::Modified>(OMBREL_XSD("Modified", "dateTime")))

OMBREL_DEFINE_CLASS(TIDS_AppInstance, Field<&TIDS_AppInstance::InstanceID>(OMBREL_XSD("InstanceID", "string")),
                    Field<&TIDS_AppInstance::InstanceName>(OMBREL_XSD("InstanceName", "string")),
                    Field<&TIDS_AppInstance::URL>(OMBREL_XSD("URL", "string")),
                    Field<&TIDS_AppInstance::Descriptions>(OMBREL_XSD("Descriptions", "string")),
                    Field<&TIDS_AppInstance::Parameters>(OMBREL_XSD("Parameters", "string")))

TIDS_QueryAccounts::TIDS_QueryAccounts() : Records(New<_TIDS_AccountList>()) {}
TIDS_QueryAccounts::~TIDS_QueryAccounts() = default;
// Done and RecordLocator come ahead of the payload in each of the five query results. The tables
// repeat the pair, so a change to it must be made in all five.
OMBREL_DEFINE_CLASS(TIDS_QueryAccounts, Field<&TIDS_QueryAccounts::Done>(OMBREL_XSD("Done", "boolean")),
                    Field<&TIDS_QueryAccounts::RecordLocator>(OMBREL_XSD("RecordLocator", "string")),
                    ListField<&TIDS_QueryAccounts::Records>(OMBREL_IDS("Records", "IDS_Account"), TListForm::lfEncoded))

TIDS_QueryAppInstances::TIDS_QueryAppInstances() : Records(New<_TIDS_AppInstanceList>()) {}
TIDS_QueryAppInstances::~TIDS_QueryAppInstances() = default;
OMBREL_DEFINE_CLASS(TIDS_QueryAppInstances, Field<&TIDS_QueryAppInstances::Done>(OMBREL_XSD("Done", "boolean")),
                    Field<&TIDS_QueryAppInstances::RecordLocator>(OMBREL_XSD("RecordLocator", "string")),
                    ListField<&TIDS_QueryAppInstances::Records>(OMBREL_IDS("Records", "IDS_AppInstance"),
                                                                TListForm::lfEncoded))

TIDS_QueryUsers::TIDS_QueryUsers() : Records(New<_TIDS_UserList>()) {}
TIDS_QueryUsers::~TIDS_QueryUsers() = default;
OMBREL_DEFINE_CLASS(TIDS_QueryUsers, Field<&TIDS_QueryUsers::Done>(OMBREL_XSD("Done", "boolean")),
                    Field<&TIDS_QueryUsers::RecordLocator>(OMBREL_XSD("RecordLocator", "string")),
                    ListField<&TIDS_QueryUsers::Records>(OMBREL_IDS("Records", "IDS_User"), TListForm::lfEncoded))

TIDS_QueryGroups::TIDS_QueryGroups() : Groups(New<TIDS_Assets>()) {}
TIDS_QueryGroups::~TIDS_QueryGroups() = default;
// Groups is a single IDS_Assets object and not a list, so the rows lie one level deeper than in
// TIDS_QueryUsers: Groups, then Records, then one IDS_Parameters for each group.
OMBREL_DEFINE_CLASS(TIDS_QueryGroups, Field<&TIDS_QueryGroups::Done>(OMBREL_XSD("Done", "boolean")),
                    Field<&TIDS_QueryGroups::RecordLocator>(OMBREL_XSD("RecordLocator", "string")),
                    Field<&TIDS_QueryGroups::Groups>(OMBREL_IDS("Groups", "IDS_Assets")))

TIDS_QueryGroupMemberships::TIDS_QueryGroupMemberships() : GroupMemberships(New<TIDS_Assets>()) {}
TIDS_QueryGroupMemberships::~TIDS_QueryGroupMemberships() = default;
// Memberships travel as parameter sets too. What a membership carries is therefore a matter of its
// name and value pairs, and a further pair needs no change to this table.
OMBREL_DEFINE_CLASS(TIDS_QueryGroupMemberships, Field<&TIDS_QueryGroupMemberships::Done>(OMBREL_XSD("Done", "boolean")),
                    Field<&TIDS_QueryGroupMemberships::RecordLocator>(OMBREL_XSD("RecordLocator", "string")),
                    Field<&TIDS_QueryGroupMemberships::GroupMemberships>(OMBREL_IDS("GroupMemberships", "IDS_Assets")))

void RegisterIdentityServiceTypes() {
    // Registers only while the name does not lead to this class, so a repeated call changes
    // nothing once the registration is in place. A name that is free or leads to another class is
    // registered here.
    if (FindRegisteredSerializable("IDS_CreateUser", nullptr) != TIDS_CreateUser::StaticClass())
        RegisterSerializable("IDS_CreateUser", TIDS_CreateUser::StaticClass());
}

} // namespace ombrel
