#include "_API_WebMethods.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include <ombrel/catalogue/CAT_Records.h>
#include <ombrel/catalogue/CAT_RequestHandlers.h>
#include "_API_WebMethodEndpoints.h"
#include <ombrel/catalogue/_CAT_MItemCategoryListUnit.h>
#include <ombrel/catalogue/_CAT_MItemListUnit.h>
#include <ombrel/catalogue/_CAT_MOrganizationListUnit.h>
#include <ombrel/catalogue/_CAT_MOrganizationSynonymListUnit.h>
#include <ombrel/catalogue/_CAT_SItemCategoryListUnit.h>
#include <ombrel/catalogue/_CAT_SItemHistoryListUnit.h>
#include <ombrel/catalogue/_CAT_SItemListUnit.h>
#include <ombrel/catalogue/_CAT_SItemPricingListUnit.h>
#include <ombrel/catalogue/_CAT_SOrganizationListUnit.h>
#include <ombrel/catalogue/_CAT_SupplierListUnit.h>
#include <ombrel/catalogue/_CAT_SupplierOptionsListUnit.h>
#include <ombrel/catalogue/_CatalogueDatabase.h>
#include "_UpdateThread.h"
#include "_UtilsCore.h"
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <odbcsupplier/OdbcQuery.h>

namespace ombrel {

bool AbstractGetMethodWithoutAuth::PreProcess() {
    JRV_Method::PreProcess();
    return true;
}

namespace {

constexpr std::string_view cStubName = "_API_WebMethods";

// A method's name as a template argument; it names the method's class in the log.
template <std::size_t N>
struct TName {
    constexpr TName(const char (&S)[N]) { std::copy_n(S, N, Text); }
    constexpr std::string_view View() const { return {Text, N - 1}; }
    char Text[N];
};

// What a get does around the generic get.
enum class TGetBody {
    Plain,
    // Waits for the supplier loading first, and answers the options texts with their passwords
    // masked.
    SupplierOptions,
    // Keeps only the suppliers the update manager registered, in their order; none while no
    // manager exists. The result keeps the paging of the whole page.
    RegisteredSuppliers
};

// Waits for the supplier loading once for the whole page: a loading that hangs holds the call
// for one wait, not for one per record. A service that stops during the wait answers no record.
void KeepRegisteredSuppliers(_CAT_SupplierList& Records) {
    if (Records.Count() > 0) {
        try {
            WaitingForSupplierLoad();
        } catch (const EServerStopping&) {
            Records.Clear();
            throw;
        }
    }
    const TUpdateThreadManager* Manager = UpdateManager();
    for (std::int32_t I = Records.Count() - 1; I >= 0; --I)
        if (!Manager || !Manager->IsRegisteredSupplier(Records.GetItems(I)->Name))
            Records.Delete(I);
}

// AbstractGetMethodWithoutAuth as published: it reads the paging of a get, which its empty body
// does not use.
class TPublishedGetWithoutAuth : public AbstractGetMethodWithoutAuth {
public:
    OMBREL_WEB_CLASS(TPublishedGetWithoutAuth, AbstractGetMethodWithoutAuth);
    OMBREL_WEB_FIELDS(PageFields());
};

// Who may call a method beyond a signed-in user.
enum class TAccess { SignedIn, Administrators };

// The stored passwords of the options rows an update names stay where the update keeps the mask;
// false, with the refusal in Result, when one would go to a connection that changed.
template <class List>
bool RestoreMaskedOptionSecrets(TActionRequest& Request, List& Records, JRV_EditResultList& Result) {
    if constexpr (std::is_same_v<List, _CAT_SupplierOptionsList>)
        for (std::int32_t I = 0; I < Records.Count(); ++I)
            if (!RestoreMaskedSecrets(Request, *Records.GetItems(I))) {
                Result.SetError(cPasswordGivenAgain);
                return false;
            }
    return true;
}

// The options texts an add or update stores pass CheckSupplierOptions; false, with the first
// refusal (passwords masked) in Result, when one does not.
template <class List>
bool CheckOptionTexts(List& Records, JRV_EditResultList& Result) {
    if constexpr (std::is_same_v<List, _CAT_SupplierOptionsList>)
        for (std::int32_t I = 0; I < Records.Count(); ++I) {
            std::string Message;
            if (!CheckSupplierOptions(Records.GetItems(I)->Data, Message)) {
                Result.SetError(quillon::MaskSecrets(Message));
                return false;
            }
        }
    return true;
}

// The classes of a row are declared as the hand-written methods are, their names given by the row.
template <TName Name, class Record, class List, class Base, TGetBody Body, TAccess Access>
class TGetMethod : public Base {
public:
    OMBREL_WEB_CLASS(TGetMethod, Base);
    const char* ClassName() const override { return Name.Text; }
    static constexpr std::string_view cWebName = Name.View();
    static constexpr bool cForAdministrators = Access == TAccess::Administrators;
    void DoExecuteWebMethod() override {
        if constexpr (Body == TGetBody::SupplierOptions)
            WaitingForSupplierLoad();
        GetImplementation(CAT_RequestHandlerOf<Record>(), *this->Request, this->InputCursor, *this->MethodResult,
                          *Records, this->Filter);
        if constexpr (Body == TGetBody::RegisteredSuppliers)
            KeepRegisteredSuppliers(*Records);
        if constexpr (Body == TGetBody::SupplierOptions)
            for (std::int32_t I = 0; I < Records->Count(); ++I)
                Records->GetItems(I)->Data = quillon::MaskSecrets(Records->GetItems(I)->Data);
    }
    List* Records = nullptr;
    OMBREL_WEB_FIELDS(AbstractGetMethod::PageFields(), OMBREL_OUT(Records, "The records of the page."));
};

template <TName Name, class Record, class List, TAccess Access>
class TAddMethod : public AbstractAddMethod {
public:
    OMBREL_WEB_CLASS(TAddMethod, AbstractAddMethod);
    const char* ClassName() const override { return Name.Text; }
    static constexpr std::string_view cWebName = Name.View();
    static constexpr bool cForAdministrators = Access == TAccess::Administrators;
    void DoExecuteWebMethod() override {
        if (AcceptsRecordCount(Records->Count()) && CheckOptionTexts(*Records, *MethodResult))
            AddImplementation(CAT_RequestHandlerOf<Record>(), *Request, *Records, *MethodResult);
    }
    List* Records = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(Records, "The records to add; one with an empty `GUID` is given a new one."));
};

template <TName Name, class Record, class List, TAccess Access>
class TUpdateMethod : public AbstractUpdateMethod {
public:
    OMBREL_WEB_CLASS(TUpdateMethod, AbstractUpdateMethod);
    const char* ClassName() const override { return Name.Text; }
    static constexpr std::string_view cWebName = Name.View();
    static constexpr bool cForAdministrators = Access == TAccess::Administrators;
    void DoExecuteWebMethod() override {
        if (AcceptsRecordCount(Records->Count()) && RestoreMaskedOptionSecrets(*Request, *Records, *MethodResult) &&
            CheckOptionTexts(*Records, *MethodResult))
            UpdateImplementation(CAT_RequestHandlerOf<Record>(), *Request, *Records, *MethodResult);
    }
    List* Records = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(Records, "The records to change, each named by its `GUID`."));
};

template <TName Name, class Record, TAccess Access>
class TDeleteMethod : public AbstractDeleteMethod {
public:
    OMBREL_WEB_CLASS(TDeleteMethod, AbstractDeleteMethod);
    const char* ClassName() const override { return Name.Text; }
    static constexpr std::string_view cWebName = Name.View();
    static constexpr bool cForAdministrators = Access == TAccess::Administrators;
    void DoExecuteWebMethod() override {
        if (AcceptsRecordCount(GUIDList->Count()))
            DeleteImplementation(CAT_RequestHandlerOf<Record>(), *Request, *GUIDList, *MethodResult);
    }
};

// The methods of one record class in the order get, add, update, delete; an empty name: none.
using TRecordMethods = std::array<TAPIWebMethod, 4>;

// Read: who may call the get; Write: who may call the add, update and delete.
template <class Record, class List, TName Get, TName Add, TName Update, TName Delete, class GetBase = AbstractGetMethod,
          TGetBody Body = TGetBody::Plain, TAccess Read = TAccess::SignedIn, TAccess Write = TAccess::SignedIn>
constexpr TRecordMethods RecordMethods() {
    TRecordMethods Row{};
    Row[0] = WebMethodEntry<TGetMethod<Get, Record, List, GetBase, Body, Read>>();
    if constexpr (Add.View().size() > 0)
        Row[1] = WebMethodEntry<TAddMethod<Add, Record, List, Write>>();
    if constexpr (Update.View().size() > 0)
        Row[2] = WebMethodEntry<TUpdateMethod<Update, Record, List, Write>>();
    if constexpr (Delete.View().size() > 0)
        Row[3] = WebMethodEntry<TDeleteMethod<Delete, Record, Write>>();
    return Row;
}

// The catalogue web methods, a row per record class, in registration order. CAT_MItemUpdateHistory
// has none. The supplier options (they hold database passwords) are for administrators, read and
// written; the supplier list is open to all, and changing a supplier is for administrators.
constexpr TRecordMethods cRecordMethods[] = {
    RecordMethods<CAT_MOrganization, _CAT_MOrganizationList, "GetCAT_MOrganizations", "AddCAT_MOrganizations",
                  "UpdateCAT_MOrganizations", "DeleteCAT_MOrganizations">(),
    RecordMethods<CAT_MOrganizationSynonym, _CAT_MOrganizationSynonymList, "GetCAT_MOrganizationSynonyms",
                  "AddCAT_MOrganizationSynonyms", "UpdateCAT_MOrganizationSynonyms",
                  "DeleteCAT_MOrganizationSynonyms">(),
    RecordMethods<CAT_SOrganization, _CAT_SOrganizationList, "GetCAT_SOrganizations", "AddCAT_SOrganizations",
                  "UpdateCAT_SOrganizations", "DeleteCAT_SOrganizations">(),
    RecordMethods<CAT_MItemCategory, _CAT_MItemCategoryList, "GetCAT_MItemCategories", "AddCAT_MItemCategories",
                  "UpdateCAT_MItemCategories", "DeleteCAT_MItemCategories">(),
    RecordMethods<CAT_MItem, _CAT_MItemList, "GetCAT_MItems", "AddCAT_MItems", "UpdateCAT_MItems",
                  "DeleteCAT_MItems">(),
    RecordMethods<CAT_SItemCategory, _CAT_SItemCategoryList, "GetCAT_SItemCategories", "AddCAT_SItemCategories",
                  "UpdateCAT_SItemCategories", "DeleteCAT_SItemCategories">(),
    RecordMethods<CAT_SItem, _CAT_SItemList, "GetCAT_SItems", "AddCAT_SItems", "UpdateCAT_SItems",
                  "DeleteCAT_SItems">(),
    RecordMethods<CAT_SItemHistory, _CAT_SItemHistoryList, "GetCAT_SItemHistories", "AddCAT_SItemHistories",
                  "UpdateCAT_SItemHistories", "DeleteCAT_SItemHistories">(),
    RecordMethods<CAT_SItemPricing, _CAT_SItemPricingList, "GetCAT_SItemPricings", "AddCAT_SItemPricings",
                  "UpdateCAT_SItemPricings", "DeleteCAT_SItemPricings">(),
    {WebMethodEntry<TPublishedGetWithoutAuth>()},
    RecordMethods<CAT_SupplierOptions, _CAT_SupplierOptionsList, "GetCAT_SupplierOptions", "AddCAT_SupplierOptions",
                  "UpdateCAT_SupplierOptions", "", AbstractGetMethod, TGetBody::SupplierOptions,
                  TAccess::Administrators, TAccess::Administrators>(),
    RecordMethods<CAT_Supplier, _CAT_SupplierList, "GetCAT_Suppliers", "", "UpdateCAT_Suppliers", "",
                  AbstractGetMethodWithoutAuth, TGetBody::RegisteredSuppliers, TAccess::SignedIn,
                  TAccess::Administrators>()};

std::vector<TAPIWebMethod> ListMethods() {
    std::vector<TAPIWebMethod> Methods;
    for (const TRecordMethods& Row : cRecordMethods)
        for (const TAPIWebMethod& Method : Row)
            if (!Method.Name.empty())
                Methods.push_back(Method);
    return Methods;
}

} // namespace

std::span<const TAPIWebMethod> APIWebMethods() {
    static const std::vector<TAPIWebMethod> Methods = ListMethods();
    return Methods;
}

void RegisterWebMethodStub(std::string_view StubName, std::span<const TAPIWebMethod> Methods) {
    if (StubManager().StubByName(StubName))
        return;
    auto Stub = std::make_unique<TUnitStub>(StubName);
    for (const TAPIWebMethod& Method : Methods) {
        Stub->Publish(std::string(Method.Name) + "_", Method.Stub);
        JSONMethods().RegisterJSONWebMethod(Method.Name, Method.JSON);
    }
    StubManager().RegisterUnitStub(std::move(Stub));
}

void Initialize_API_WebMethods() { RegisterWebMethodStub(cStubName, APIWebMethods()); }

} // namespace ombrel
