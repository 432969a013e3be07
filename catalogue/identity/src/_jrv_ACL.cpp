/*
 * Holds the access control entries, a base client for them and the two web methods that get and
 * set them. A web method passes its client to ACLOf, which raises unless that client supports
 * ACLs, and then calls the sub-client inside GuardResult. The base TACLClient touches no store: it
 * returns null or reports success.
 */
#include <ombrel/identity/_jrv_ACL.h>

#include <ombrel/identity/ISWebMethodEndpoints.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TACLEntry, Field<&TACLEntry::ObjectID>("ObjectID"),
                    EnumField<&TACLEntry::UserScopeMode>("UserScopeMode", TACLUserScopeMode_EnumValues),
                    Field<&TACLEntry::UserScope>("UserScope"), Field<&TACLEntry::DisplayName>("DisplayName"),
                    Field<&TACLEntry::AllowPermissions>("AllowPermissions"), Field<&TACLEntry::Allowed>("Allowed"),
                    Field<&TACLEntry::Message>("Message"))

OMBREL_DEFINE_CLASS(TACLEntries, ListField<&TACLEntries::Entries>("Entries", TListForm::lfEncoded))

OMBREL_DEFINE_CLASS(TISACLEntriesResult, Field<&TISACLEntriesResult::ACLEntries>("ACLEntries", ffJSONOmitNull))

// Entries ------------------------------------------------------------------------------------------

TOwned<TACLEntry> TACLEntry::NewACLEntry() const { return New<TACLEntry>(); }

void TACLEntry::CopyTo(TACLEntry& Dest) const {
    Dest.ObjectID = ObjectID;
    Dest.UserScopeMode = UserScopeMode;
    Dest.UserScope = UserScope;
    Dest.AllowPermissions = AllowPermissions;
    Dest.Allowed = Allowed;
    Dest.Message = Message;
}

TOwned<TACLEntry> TACLEntry::Clone() const {
    TOwned<TACLEntry> Result = NewACLEntry();
    CopyTo(*Result);
    return Result;
}

// The list exists from construction on, so CopyTo and Clear use it without a null test.
TACLEntries::TACLEntries() : Entries(new _TACLEntryList(TACLEntry::StaticClass())) {}

TACLEntries::~TACLEntries() = default;

TOwned<TACLEntries> TACLEntries::NewACLEntries() const { return New<TACLEntries>(); }

// Appends clones, so the two lists share no entries. Dest keeps what it already had: copying two
// entries into a list of three gives five.
void TACLEntries::CopyTo(TACLEntries& Dest) const {
    for (std::int32_t i = 0; i < Entries->Count(); ++i)
        Dest.Entries->Add(Entries->GetItems(i)->Clone());
}

void TACLEntries::Clear() { Entries->Clear(); }

// Clients ------------------------------------------------------------------------------------------

TOwned<TACLEntries> TACLClient::GetACLEntries(const TStringList&) { return nullptr; }

TOwned<TACLEntries> TACLClient::GetACLEntries(std::string_view) { return nullptr; }

void TACLClient::SetACLEntries(std::string_view, std::string_view, TACLEntries*, bool) {}

bool TACLClient::AddACLEntries(std::string_view, std::string_view, std::string& ErrMsg) {
    ErrMsg.clear();
    return true;
}

bool TACLClient::RemoveACLEntries(std::string_view, std::string& ErrMsg) {
    ErrMsg.clear();
    return true;
}

TACLClientClass TRemoteClientWithACL::ACLClientClass() const { return MakeSubClient<TACLClient, TACLClient>; }

// The sub-client is made on first use by the factory that ACLClientClass returns, then kept in
// FACL, so later calls give the same one.
TACLClient& TRemoteClientWithACL::ACL() {
    if (!FACL)
        FACL = ACLClientClass()(this);
    return *FACL;
}

// Methods ------------------------------------------------------------------------------------------

namespace {

// The ACL sub-client of a client with ACL support; raises "ACL store not available." otherwise.
TACLClient& ACLOf(TISClient& Client) {
    if (auto* WithACL = dynamic_cast<TRemoteClientWithACL*>(&Client))
        return WithACL->ACL();
    throw Exception(std::string(cACLStoreNotAvailable));
}

} // namespace

void ISGetACLEntries::Execute() {
    GuardResult(*QueryResult, [&] {
        // Null when the client's ACL support is the base TACLClient; the field is declared with
        // ffJSONOmitNull for that case.
        QueryResult->ACLEntries = ACLOf(Client()).GetACLEntries(ObjectID);
        return true;
    });
}

void ISSetACLEntries::Execute() {
    GuardResult(*UpdateResult, [&] {
        // ApplyToChildren arrives as a number; any value but 0 counts as true.
        ACLOf(Client()).SetACLEntries(ObjectID, ObjectType, ACLEntries, ApplyToChildren != 0);
        return true;
    });
}

void RegisterACLMethods() {
    // Makes a repeated call harmless: the methods are published once per registered stub name.
    if (StubManager().StubByName("_jrv_ACL"))
        return;
    auto Stub = std::make_unique<TUnitStub>("_jrv_ACL");
    ISEndpoint::Publish<ISGetACLEntries>(*Stub);
    ISEndpoint::Publish<ISSetACLEntries>(*Stub);
    // Ownership passes to the manager, so both methods are published before this step.
    StubManager().RegisterUnitStub(std::move(Stub));
}

} // namespace ombrel
