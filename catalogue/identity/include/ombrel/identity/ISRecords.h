#pragma once
// The identity client's value records: the signed-in user, organisation accounts, name/value
// parameters, groups (parameter sets), spaces and their tools, each with its collection. They
// travel as XML (the identity caches keep them as XML text) and as JSON, and carry no behaviour
// beyond construction, copying and serialisation.
//
// Ownership: a record owns its sub-objects (created with it) and a collection owns its items;
// Add takes ownership, CopyTo and Clone make deep copies. A record belongs to one thread at a
// time. The class settings (ISUserAccountClass ...) are set at start-up, before requests run.

#include <cstdint>
#include <string>

#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/identity/ISToolFields.h>
#include <ombrel/runtime/Serializable.h>

namespace ombrel {

class _TISParameterList;
class _TISParametersList;
class _TISUserAccountList;
class _TISOrgAccountList;
class _TISSpaceList;
class _TISToolList;

// One name/value pair.
class TISParameter : public TSerializable {
    OMBREL_DECLARE_CLASS(TISParameter, TSerializable)
public:
    std::string Name;
    std::string Value;

    virtual TOwned<TISParameter> NewParameter() const;
    virtual void CopyTo(TISParameter& Dest) const;
    TOwned<TISParameter> Clone() const;
};

// An ordered set of parameters, owned.
class TISParameters : public TSerializable {
    OMBREL_DECLARE_CLASS(TISParameters, TSerializable)
public:
    TISParameters();
    ~TISParameters() override;

    TOwned<_TISParameterList> Records;

    virtual TOwned<TISParameters> NewParameters() const;
    // Clears Dest (freeing its items), then appends a clone of every parameter.
    virtual void CopyTo(TISParameters& Dest) const;
    // Appends and takes ownership.
    void Add(TOwned<TISParameter> Parameter);
    // Empties the list, freeing its items.
    void Clear();
    TOwned<TISParameters> Clone() const;
    std::int32_t Count() const;
    TISParameter* Items(std::int32_t Index) const;
};

// A list of parameter sets: the groups of a user or organisation account, one set per group.
class TISAssets : public TSerializable {
    OMBREL_DECLARE_CLASS(TISAssets, TSerializable)
public:
    TISAssets();
    ~TISAssets() override;

    TOwned<_TISParametersList> Records;

    void CopyTo(TISAssets& Dest) const;
    void Add(TOwned<TISParameters> Parameters);
    void Clear();
    std::int32_t Count() const;
    TISParameters* Items(std::int32_t Index) const;
};

// One user as the identity client knows it; the session account of every authenticated web
// method. Password is only ever a caller's input, never filled from the service.
class TISUserAccount : public TSerializable {
    OMBREL_DECLARE_CLASS(TISUserAccount, TSerializable)
public:
    TISUserAccount();
    ~TISUserAccount() override;

    std::string SessionID;
    std::string UserID;
    std::string AccountID;
    std::string Username;
    std::string Domain;
    std::string Password;
    std::string FirstName;
    std::string LastName;
    std::string FullName;
    std::string Organisation;
    std::uint8_t PrimaryAdministrator = 0;
    std::string Email;
    std::uint8_t PasswordExpired = 0;
    TDateTime LastLoginDate;
    TDateTime LastModifiedDate = 0;
    TOwned<TISParameters> Parameters;
    TOwned<TISAssets> Groups;

    // Copies every field; Dest's parameters and groups become clones of these.
    virtual void CopyTo(TISUserAccount& Dest) const;
    // A new instance of ISUserAccountClass (TISUserAccount when unset).
    static TOwned<TISUserAccount> NewUserAccount();
    TOwned<TISUserAccount> Clone() const;
};

// The user accounts of a query or an organisation, owned; serialised under "Users".
class TISUserAccounts : public TSerializable {
    OMBREL_DECLARE_CLASS(TISUserAccounts, TSerializable)
public:
    TISUserAccounts();
    ~TISUserAccounts() override;

    TOwned<_TISUserAccountList> Users;

    virtual TOwned<TISUserAccounts> NewUserAccounts() const;
    virtual void CopyTo(TISUserAccounts& Dest) const;
    void Add(TOwned<TISUserAccount> User);
    void Clear();
    std::int32_t Count() const;
    TISUserAccount* Items(std::int32_t Index) const;
};

// An organisation account with its parameters, groups and users.
class TISOrgAccount : public TSerializable {
    OMBREL_DECLARE_CLASS(TISOrgAccount, TSerializable)
public:
    TISOrgAccount();
    ~TISOrgAccount() override;

    std::string SessionID;
    std::string AccountID;
    std::string AccountName;
    std::string Site;
    TOwned<TISParameters> Parameters;
    TOwned<TISAssets> Groups;
    TOwned<TISUserAccounts> UserAccounts;

    // Copies AccountID, AccountName and Site and clones the three collections; Dest keeps its
    // SessionID.
    virtual void CopyTo(TISOrgAccount& Dest) const;
    // A new instance of ISOrgAccountClass (TISOrgAccount when unset).
    static TOwned<TISOrgAccount> NewOrgAccount();
    TOwned<TISOrgAccount> Clone() const;
};

// Organisation accounts, owned. Its XML and JSON forms carry no items.
class TISOrgAccounts : public TSerializable {
    OMBREL_DECLARE_CLASS(TISOrgAccounts, TSerializable)
public:
    TISOrgAccounts();
    ~TISOrgAccounts() override;

    TOwned<_TISOrgAccountList> Organisations;

    virtual TOwned<TISOrgAccounts> NewOrgAccounts() const;
    virtual void CopyTo(TISOrgAccounts& Dest) const;
    void Add(TOwned<TISOrgAccount> Organisation);
    void Clear();
    std::int32_t Count() const;
    TISOrgAccount* Items(std::int32_t Index) const;
};

class TISTools;

// One application entry of a space.
class TISTool : public TSerializable, public TISToolFields {
    OMBREL_DECLARE_CLASS(TISTool, TSerializable)
public:
    virtual void CopyTo(TISTool& Dest) const;
    // A new instance of ISToolClass (TISTool when unset).
    static TOwned<TISTool> NewTool();
    TOwned<TISTool> Clone() const;
};

// The tools of a space, owned; serialised under "Tools".
class TISTools : public TSerializable {
    OMBREL_DECLARE_CLASS(TISTools, TSerializable)
public:
    TISTools();
    ~TISTools() override;

    TOwned<_TISToolList> Tools;

    virtual TOwned<TISTools> NewTools() const;
    virtual void CopyTo(TISTools& Dest) const;
    void Add(TOwned<TISTool> Tool);
    void Clear();
    TOwned<TISTool> NewTool() const { return TISTool::NewTool(); }
    std::int32_t Count() const;
    TISTool* Items(std::int32_t Index) const;
};

// A working area of an organisation on the identity service, with its tools.
class TISSpace : public TSerializable {
    OMBREL_DECLARE_CLASS(TISSpace, TSerializable)
public:
    TISSpace();
    ~TISSpace() override;

    std::string SpaceID;
    std::string Name;
    std::uint8_t IsPublic = 1;
    // The web domain the space answers to.
    std::string Domain;
    std::string AccountID;
    std::string GroupID;
    std::string ParentSpaceID;
    std::string DefaultLanguage;
    TOwned<TISTools> Tools;

    // Copies every field; Dest's tools become clones of these.
    virtual void CopyTo(TISSpace& Dest) const;
    // A new instance of ISSpaceClass (TISSpace when unset).
    static TOwned<TISSpace> NewSpace();
    TOwned<TISSpace> Clone() const;
};

// Spaces, owned; serialised under "Spaces".
class TISSpaces : public TSerializable {
    OMBREL_DECLARE_CLASS(TISSpaces, TSerializable)
public:
    TISSpaces();
    ~TISSpaces() override;

    TOwned<_TISSpaceList> Spaces;

    virtual TOwned<TISSpaces> NewSpaces() const;
    virtual void CopyTo(TISSpaces& Dest) const;
    void Add(TOwned<TISSpace> Space);
    void Clear();
    TOwned<TISSpace> NewSpace() const { return TISSpace::NewSpace(); }
    std::int32_t Count() const;
    TISSpace* Items(std::int32_t Index) const;
};

// The record classes the identity client instantiates for accounts, spaces and tools of its
// own making. Start-up only (not synchronised): InitializeIdentityModule sets the account
// classes; a host may put a subclass in any of them before requests run.
extern TClass ISUserAccountClass;
extern TClass ISOrgAccountClass;
extern TClass ISSpaceClass;
extern TClass ISToolClass;

} // namespace ombrel

#include <ombrel/identity/_TISOrgAccountListUnit.h>
#include <ombrel/identity/_TISParameterListUnit.h>
#include <ombrel/identity/_TISParametersListUnit.h>
#include <ombrel/identity/_TISSpaceListUnit.h>
#include <ombrel/identity/_TISToolListUnit.h>
#include <ombrel/identity/_TISUserAccountListUnit.h>
