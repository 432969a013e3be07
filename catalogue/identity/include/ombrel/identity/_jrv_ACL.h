#pragma once
// Access-control entries and the two ACL web methods. An entry allows one user, an organisation
// or everybody a set of permission bits on an object. TACLClient is the identity client's ACL
// sub-client with neutral answers; TRemoteClientWithACL is the remote client with such a
// sub-client. This system keeps no ACL store and its identity client has no ACL support, so
// ISGetACLEntries and ISSetACLEntries, after the session check, answer a failure ("ACL store not
// available.") rather than report success for storing nothing.
//
// Ownership: TACLEntries owns its entries, TISACLEntriesResult the entries it is given, a client
// its ACL sub-client. Method objects point at records their endpoint owns. One request thread
// uses these objects at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <ombrel/runtime/TypedList.h>
#include <ombrel/identity/_yrq_ISClientMethods.h>
#include <ombrel/identity/_yrq_ISRemoteClient.h>

namespace ombrel {

class TStringList;

enum TACLUserScopeMode : std::uint8_t { aclUser = 0, aclAll = 1, aclOrganization = 2 };
inline constexpr std::string_view TACLUserScopeMode_EnumValues = "aclUser|aclAll|aclOrganization";

// The failure of both ACL methods while no ACL store is available.
inline constexpr std::string_view cACLStoreNotAvailable = "ACL store not available.";

class TACLEntry : public TSerializable {
    OMBREL_DECLARE_CLASS(TACLEntry, TSerializable)
public:
    std::string ObjectID;
    TACLUserScopeMode UserScopeMode = aclUser;
    std::string UserScope;
    std::string DisplayName;
    std::int32_t AllowPermissions = 0;
    std::uint8_t Allowed = 1;
    std::string Message;

    virtual TOwned<TACLEntry> NewACLEntry() const;
    // Copies every field except DisplayName.
    virtual void CopyTo(TACLEntry& Dest) const;
    TOwned<TACLEntry> Clone() const;
};

OMBREL_TYPED_LIST(_TACLEntryList, TACLEntry*, "TACLEntry");

// The entries of one object, owned; serialised under "Entries".
class TACLEntries : public TSerializable {
    OMBREL_DECLARE_CLASS(TACLEntries, TSerializable)
public:
    TACLEntries();
    ~TACLEntries() override;

    TOwned<_TACLEntryList> Entries;

    virtual TOwned<TACLEntries> NewACLEntries() const;
    // Appends clones of the entries to Dest, which is not cleared first.
    virtual void CopyTo(TACLEntries& Dest) const;
    void Clear();
};

// Adds the entries found; absent (null) until the method sets them, owned once set.
class TISACLEntriesResult : public TISResult {
    OMBREL_DECLARE_CLASS(TISACLEntriesResult, TISResult)
public:
    // Without the "ACLEntries" key in JSON while there are none.
    TOwned<TACLEntries> ACLEntries;
};

// The ACL sub-client with neutral answers: no entries, nothing stored, every add and removal
// accepted.
class TACLClient : public TAbstractISInterfaceClient {
public:
    using TAbstractISInterfaceClient::TAbstractISInterfaceClient;

    virtual TOwned<TACLEntries> GetACLEntries(const TStringList& ObjectIDs);
    virtual TOwned<TACLEntries> GetACLEntries(std::string_view ObjectID);
    virtual void SetACLEntries(std::string_view ObjectID, std::string_view ObjectType, TACLEntries* Entries,
                               bool ApplyToChildren);
    virtual bool AddACLEntries(std::string_view ObjectID, std::string_view ParentID, std::string& ErrMsg);
    virtual bool RemoveACLEntries(std::string_view ObjectID, std::string& ErrMsg);
};

using TACLClientClass = std::unique_ptr<TACLClient> (*)(TISClient* aOwner);

// The remote client with an ACL sub-client, made on first use from ACLClientClass.
class TRemoteClientWithACL : public TISRemoteClient {
public:
    virtual TACLClientClass ACLClientClass() const;
    TACLClient& ACL();

private:
    std::unique_ptr<TACLClient> FACL;
};

// Answers the entries of ObjectID in QueryResult.ACLEntries.
class ISGetACLEntries : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISGetACLEntries, TSecureWebMethod);
    void Execute() override;

    std::string ObjectID;
    TISACLEntriesResult* QueryResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(ObjectID, "The object whose access list is read."),
                      OMBREL_OUT(QueryResult, "Whether the read succeeded, why not, and the entries (`ACLEntries`)."));
};

class ISSetACLEntries : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISSetACLEntries, TSecureWebMethod);
    void Execute() override;

    std::string ObjectID;
    std::string ObjectType;
    std::uint8_t ApplyToChildren = 0;
    TACLEntries* ACLEntries = nullptr;
    TISResult* UpdateResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(ObjectID, "The object whose access list is set."),
                      OMBREL_IN(ObjectType, "The kind of the object."),
                      OMBREL_IN(ApplyToChildren, "Whether the entries apply to the object's children too."),
                      OMBREL_IN(ACLEntries, "The entries of the access list."),
                      OMBREL_OUT(UpdateResult,
                                 "Whether the call succeeded (`Success`) and, when not, why (`Message`)."));
};

// Registers the stub "_jrv_ACL" (ISGetACLEntries_, ISSetACLEntries_) and the two JSON methods,
// once.
void RegisterACLMethods();

} // namespace ombrel
