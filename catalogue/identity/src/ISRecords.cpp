/*
 * Defines the identity records (parameters, user and organisation accounts, tools, spaces) and the
 * lists that own them. The class definitions register fields by name for the runtime. Copying
 * follows one pattern: Clone asks a New method for an empty object and CopyTo fills it, going down
 * into nested records and lists so that source and copy share no child object. User accounts,
 * organisation accounts, tools and spaces are created through a settable class variable, while the
 * other records are created as their plain class.
 */
#include <ombrel/identity/ISRecords.h>

#include <ombrel/runtime/FacadeDates.h>

namespace ombrel {

// These four choose the class that NewUserAccount, NewOrgAccount, NewSpace and NewTool create;
// null stands for the base class. A class set here must be the record type or derive from it,
// since the result is handed out as that type. Records that already exist keep the class they were
// made with.
TClass ISUserAccountClass = nullptr;
TClass ISOrgAccountClass = nullptr;
TClass ISSpaceClass = nullptr;
TClass ISToolClass = nullptr;

// The quoted string is the name a field is registered under. It is separate from the C++ member,
// so renaming a member leaves the registered name alone, while changing the string changes what
// the runtime knows the field by.
OMBREL_DEFINE_CLASS(TISParameter, Field<&TISParameter::Name>("Name"), Field<&TISParameter::Value>("Value"))

OMBREL_DEFINE_CLASS(TISParameters, ListField<&TISParameters::Records>("Records", TListForm::lfEncoded))

OMBREL_DEFINE_CLASS(TISAssets, ListField<&TISAssets::Records>("Records", TListForm::lfEncoded))

OMBREL_DEFINE_CLASS(TISUserAccount, Field<&TISUserAccount::SessionID>("SessionID"),
                    Field<&TISUserAccount::UserID>("UserID"), Field<&TISUserAccount::AccountID>("AccountID"),
                    Field<&TISUserAccount::Username>("Username"), Field<&TISUserAccount::Domain>("Domain"),
                    Field<&TISUserAccount::Password>("Password"), Field<&TISUserAccount::FirstName>("FirstName"),
                    Field<&TISUserAccount::LastName>("LastName"), Field<&TISUserAccount::FullName>("FullName"),
                    Field<&TISUserAccount::Organisation>("Organisation"),
                    Field<&TISUserAccount::PrimaryAdministrator>("PrimaryAdministrator"),
                    Field<&TISUserAccount::Email>("Email"), Field<&TISUserAccount::PasswordExpired>("PasswordExpired"),
                    DateTimeField<&TISUserAccount::LastLoginDate>("LastLoginDate"),
                    DateTimeField<&TISUserAccount::LastModifiedDate>("LastModifiedDate"),
                    Field<&TISUserAccount::Parameters>("Parameters"), Field<&TISUserAccount::Groups>("Groups"))

OMBREL_DEFINE_CLASS(TISUserAccounts, ListField<&TISUserAccounts::Users>("Users", TListForm::lfEncoded))

OMBREL_DEFINE_CLASS(TISOrgAccount, Field<&TISOrgAccount::SessionID>("SessionID"),
                    Field<&TISOrgAccount::AccountID>("AccountID"), Field<&TISOrgAccount::AccountName>("AccountName"),
                    Field<&TISOrgAccount::Site>("Site"), Field<&TISOrgAccount::Parameters>("Parameters"),
                    Field<&TISOrgAccount::Groups>("Groups"), Field<&TISOrgAccount::UserAccounts>("UserAccounts"))

OMBREL_DEFINE_CLASS(TISOrgAccounts)

OMBREL_DEFINE_CLASS(TISTool, Field<&TISTool::ToolID>("ToolID"), Field<&TISTool::Name>("Name"),
                    Field<&TISTool::URL>("URL"), Field<&TISTool::Category>("Category"), Field<&TISTool::Order>("Order"),
                    Field<&TISTool::Visibility>("Visibility"), Field<&TISTool::Language>("Language"),
                    Field<&TISTool::SpaceID>("SpaceID"), Field<&TISTool::IsFooterItem>("IsFooterItem"),
                    Field<&TISTool::Parameters>("Parameters"))

OMBREL_DEFINE_CLASS(TISTools, ListField<&TISTools::Tools>("Tools", TListForm::lfEncoded))

OMBREL_DEFINE_CLASS(TISSpace, Field<&TISSpace::SpaceID>("SpaceID"), Field<&TISSpace::Name>("Name"),
                    Field<&TISSpace::IsPublic>("IsPublic"), Field<&TISSpace::Domain>("Domain"),
                    Field<&TISSpace::AccountID>("AccountID"), Field<&TISSpace::GroupID>("GroupID"),
                    Field<&TISSpace::ParentSpaceID>("ParentSpaceID"),
                    Field<&TISSpace::DefaultLanguage>("DefaultLanguage"), Field<&TISSpace::Tools>("Tools"))

OMBREL_DEFINE_CLASS(TISSpaces, ListField<&TISSpaces::Spaces>("Spaces", TListForm::lfEncoded))

namespace {

template <class List, class Item>
void AddOwned(List& L, TOwned<Item> O) {
    // Null is dropped silently, so Add on any of these lists can be given an empty pointer and the
    // count stays the same.
    if (!O)
        return;
    // The list owns the item from here on; the caller's pointer is empty afterwards.
    L.Add(std::move(O));
}

// Clears Dest, then appends a clone of every item of Source, in order.
template <class List>
void CopyClones(const List& Source, List& Dest) {
    // Source and Dest must be different lists: clearing a shared one would leave nothing for the
    // loop to read.
    Dest.Clear();
    for (std::int32_t i = 0; i < Source.Count(); ++i)
        AddOwned(Dest, Source.GetItems(i)->Clone());
}

template <class T>
TOwned<T> NewOf(TClass Setting) {
    // With ISToolClass null, NewOf<TISTool> creates a TISTool; with a derived class set, it
    // creates that one and still returns it as TOwned<TISTool>.
    return CreateAs<T>(Setting ? Setting : T::StaticClass());
}

} // namespace

// TISParameter ------------------------------------------------------------------------------------

TOwned<TISParameter> TISParameter::NewParameter() const { return New<TISParameter>(); }

void TISParameter::CopyTo(TISParameter& Dest) const {
    Dest.Name = Name;
    Dest.Value = Value;
}

// The other Clone methods take the same two steps, so a field that CopyTo does not assign keeps
// the value its constructor gave it.
TOwned<TISParameter> TISParameter::Clone() const {
    TOwned<TISParameter> Result = NewParameter();
    CopyTo(*Result);
    return Result;
}

// TISParameters -----------------------------------------------------------------------------------

TISParameters::TISParameters() : Records(New<_TISParameterList>()) {}
TISParameters::~TISParameters() = default;

// No class variable steers this one: the result is a plain TISParameters.
TOwned<TISParameters> TISParameters::NewParameters() const { return New<TISParameters>(); }
// Whatever Dest held is destroyed, not merged, so pointers taken earlier from its Items no longer
// hold.
void TISParameters::CopyTo(TISParameters& Dest) const { CopyClones(*Records, *Dest.Records); }
// Names are not compared, so two parameters of the same name both stay, in the order they were
// added.
void TISParameters::Add(TOwned<TISParameter> Parameter) { AddOwned(*Records, std::move(Parameter)); }
void TISParameters::Clear() { Records->Clear(); }
std::int32_t TISParameters::Count() const { return Records->Count(); }
// The pointer is borrowed: the list still owns the parameter, so the caller must not delete it or
// use it after Clear. Index counts from 0 to Count() - 1.
TISParameter* TISParameters::Items(std::int32_t Index) const { return Records->GetItems(Index); }

TOwned<TISParameters> TISParameters::Clone() const {
    TOwned<TISParameters> Result = NewParameters();
    CopyTo(*Result);
    return Result;
}

// TISAssets ---------------------------------------------------------------------------------------

TISAssets::TISAssets() : Records(New<_TISParametersList>()) {}
TISAssets::~TISAssets() = default;

// The copy goes two levels down: two sets of three parameters each give two new sets and six new
// parameters.
void TISAssets::CopyTo(TISAssets& Dest) const { CopyClones(*Records, *Dest.Records); }
void TISAssets::Add(TOwned<TISParameters> Parameters) { AddOwned(*Records, std::move(Parameters)); }
void TISAssets::Clear() { Records->Clear(); }
std::int32_t TISAssets::Count() const { return Records->Count(); }
// An item is itself a whole parameter set, still owned by this list.
TISParameters* TISAssets::Items(std::int32_t Index) const { return Records->GetItems(Index); }

// TISUserAccount ----------------------------------------------------------------------------------

TISUserAccount::TISUserAccount()
    : LastLoginDate(UTCNow()), Parameters(New<TISParameters>()), Groups(New<TISAssets>()) {}
TISUserAccount::~TISUserAccount() = default;

// The session ID and the password go along with the rest, so a copy is as confidential as its
// source. The fields are listed one by one: a new one must be added here or clones will lack it.
void TISUserAccount::CopyTo(TISUserAccount& Dest) const {
    Dest.SessionID = SessionID;
    Dest.UserID = UserID;
    Dest.AccountID = AccountID;
    Dest.Username = Username;
    Dest.Domain = Domain;
    Dest.Password = Password;
    Dest.FirstName = FirstName;
    Dest.LastName = LastName;
    Dest.FullName = FullName;
    Dest.Organisation = Organisation;
    Dest.PrimaryAdministrator = PrimaryAdministrator;
    Dest.Email = Email;
    Dest.PasswordExpired = PasswordExpired;
    // This replaces the current time that the constructor put in, so a clone shows the login date
    // of its source and not the moment of copying.
    Dest.LastLoginDate = LastLoginDate;
    Dest.LastModifiedDate = LastModifiedDate;
    // The contents are copied into the object Dest already has, which the constructor created;
    // Dest.Parameters and Dest.Groups must therefore not be null.
    Parameters->CopyTo(*Dest.Parameters);
    Groups->CopyTo(*Dest.Groups);
}

// The class variable is read at each call, so a change takes effect with the next account created.
TOwned<TISUserAccount> TISUserAccount::NewUserAccount() { return NewOf<TISUserAccount>(ISUserAccountClass); }

TOwned<TISUserAccount> TISUserAccount::Clone() const {
    // The class of the copy comes from ISUserAccountClass at this moment, not from the class of
    // the object being cloned.
    TOwned<TISUserAccount> Result = NewUserAccount();
    CopyTo(*Result);
    return Result;
}

// TISUserAccounts ---------------------------------------------------------------------------------

TISUserAccounts::TISUserAccounts() : Users(New<_TISUserAccountList>()) {}
TISUserAccounts::~TISUserAccounts() = default;

TOwned<TISUserAccounts> TISUserAccounts::NewUserAccounts() const { return New<TISUserAccounts>(); }
// Each account is cloned with its own parameters and groups, so changing an account in Dest leaves
// the source account as it was.
void TISUserAccounts::CopyTo(TISUserAccounts& Dest) const { CopyClones(*Users, *Dest.Users); }
void TISUserAccounts::Add(TOwned<TISUserAccount> User) { AddOwned(*Users, std::move(User)); }
void TISUserAccounts::Clear() { Users->Clear(); }
std::int32_t TISUserAccounts::Count() const { return Users->Count(); }
// Changes made through this pointer reach the stored account itself; call Clone for an independent
// one.
TISUserAccount* TISUserAccounts::Items(std::int32_t Index) const { return Users->GetItems(Index); }

// TISOrgAccount -----------------------------------------------------------------------------------

TISOrgAccount::TISOrgAccount()
    : Parameters(New<TISParameters>()), Groups(New<TISAssets>()), UserAccounts(New<TISUserAccounts>()) {}
TISOrgAccount::~TISOrgAccount() = default;

void TISOrgAccount::CopyTo(TISOrgAccount& Dest) const {
    Dest.AccountID = AccountID;
    Dest.AccountName = AccountName;
    Dest.Site = Site;
    Parameters->CopyTo(*Dest.Parameters);
    Groups->CopyTo(*Dest.Groups);
    // This is the deepest copy here: it clones the user accounts, and with each of them its
    // parameters and groups, so its cost grows with the number of users.
    UserAccounts->CopyTo(*Dest.UserAccounts);
}

TOwned<TISOrgAccount> TISOrgAccount::NewOrgAccount() { return NewOf<TISOrgAccount>(ISOrgAccountClass); }

TOwned<TISOrgAccount> TISOrgAccount::Clone() const {
    // As with user accounts, the class variable decides the type of the copy, here
    // ISOrgAccountClass.
    TOwned<TISOrgAccount> Result = NewOrgAccount();
    CopyTo(*Result);
    return Result;
}

// TISOrgAccounts ----------------------------------------------------------------------------------

TISOrgAccounts::TISOrgAccounts() : Organisations(New<_TISOrgAccountList>()) {}
TISOrgAccounts::~TISOrgAccounts() = default;

TOwned<TISOrgAccounts> TISOrgAccounts::NewOrgAccounts() const { return New<TISOrgAccounts>(); }
// Whole organisations are cloned, users included, so copying a long list is far from cheap.
void TISOrgAccounts::CopyTo(TISOrgAccounts& Dest) const { CopyClones(*Organisations, *Dest.Organisations); }
void TISOrgAccounts::Add(TOwned<TISOrgAccount> Organisation) { AddOwned(*Organisations, std::move(Organisation)); }
void TISOrgAccounts::Clear() { Organisations->Clear(); }
std::int32_t TISOrgAccounts::Count() const { return Organisations->Count(); }
TISOrgAccount* TISOrgAccounts::Items(std::int32_t Index) const { return Organisations->GetItems(Index); }

// TISTool -----------------------------------------------------------------------------------------

void TISTool::CopyTo(TISTool& Dest) const { static_cast<TISToolFields&>(Dest) = *this; }

TOwned<TISTool> TISTool::NewTool() { return NewOf<TISTool>(ISToolClass); }

TOwned<TISTool> TISTool::Clone() const {
    TOwned<TISTool> Result = NewTool();
    // CopyTo assigns the TISToolFields part as a whole, so a field added to that base is copied
    // with no change here. Fields that a derived tool class adds are outside that assignment.
    CopyTo(*Result);
    return Result;
}

// TISTools ----------------------------------------------------------------------------------------

TISTools::TISTools() : Tools(New<_TISToolList>()) {}
TISTools::~TISTools() = default;

TOwned<TISTools> TISTools::NewTools() const { return New<TISTools>(); }
// The order of the tools in the list is kept; their Order field is copied as a plain value and
// does not sort anything here.
void TISTools::CopyTo(TISTools& Dest) const { CopyClones(*Tools, *Dest.Tools); }
void TISTools::Add(TOwned<TISTool> Tool) { AddOwned(*Tools, std::move(Tool)); }
void TISTools::Clear() { Tools->Clear(); }
std::int32_t TISTools::Count() const { return Tools->Count(); }
TISTool* TISTools::Items(std::int32_t Index) const { return Tools->GetItems(Index); }

// TISSpace ----------------------------------------------------------------------------------------

TISSpace::TISSpace() : Tools(New<TISTools>()) {}
TISSpace::~TISSpace() = default;

// Unlike TISTool, a space is copied field by field, so a new field needs its own line here.
void TISSpace::CopyTo(TISSpace& Dest) const {
    Dest.SpaceID = SpaceID;
    Dest.Name = Name;
    Dest.IsPublic = IsPublic;
    Dest.Domain = Domain;
    Dest.AccountID = AccountID;
    Dest.GroupID = GroupID;
    // Just the ID of the parent is copied; no parent space is looked up or cloned.
    Dest.ParentSpaceID = ParentSpaceID;
    Dest.DefaultLanguage = DefaultLanguage;
    // The tools are cloned into the list that Dest already owns, replacing the ones it had.
    Tools->CopyTo(*Dest.Tools);
}

// ISSpaceClass picks the class; the constructor then supplies an empty tool list, which CopyTo
// relies on.
TOwned<TISSpace> TISSpace::NewSpace() { return NewOf<TISSpace>(ISSpaceClass); }

TOwned<TISSpace> TISSpace::Clone() const {
    TOwned<TISSpace> Result = NewSpace();
    CopyTo(*Result);
    return Result;
}

// TISSpaces ---------------------------------------------------------------------------------------

TISSpaces::TISSpaces() : Spaces(New<_TISSpaceList>()) {}
TISSpaces::~TISSpaces() = default;

TOwned<TISSpaces> TISSpaces::NewSpaces() const { return New<TISSpaces>(); }
// Spaces bring their tools: two spaces with four tools each become two new spaces and eight new
// tools.
void TISSpaces::CopyTo(TISSpaces& Dest) const { CopyClones(*Spaces, *Dest.Spaces); }
void TISSpaces::Add(TOwned<TISSpace> Space) { AddOwned(*Spaces, std::move(Space)); }
void TISSpaces::Clear() { Spaces->Clear(); }
std::int32_t TISSpaces::Count() const { return Spaces->Count(); }
// The space stays owned by the list, and so do the tools reached through it.
TISSpace* TISSpaces::Items(std::int32_t Index) const { return Spaces->GetItems(Index); }

} // namespace ombrel
