/*
 * Answers supplier queries from in-memory tables so that catalogue code can be tested without a
 * real supplier library. An initialize call collects the matching brands into a manager, a search
 * or info call copies data from those brands into a list, and the next calls walk that list until
 * it is finalized. Managers and lists are known to callers only as numbers drawn from one shared
 * counter. Public operations take the lock, log the call, apply any failure set for the operation
 * and only then look at the handle. Record and CheckFailure rely on their caller already holding
 * that lock.
 */
#include "FakeSupplierSystem.h"

#include <cstring>
#include <deque>

#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/FacadeText.h>

namespace ombrel::test {

namespace {

// The literal does not fit a signed 32-bit integer, so the cast wraps it to -2147418113, the value
// that errors carry.
constexpr std::int32_t cFailure = static_cast<std::int32_t>(0x8000FFFF);

// Compares only the first Prefix.size() bytes: "lm317" matches "LM317T" because "LM317" equals it
// without regard to case. An empty prefix matches every text.
bool StartsWithText(std::string_view Text, std::string_view Prefix) {
    return Text.size() >= Prefix.size() && AnsiCompareText(Text.substr(0, Prefix.size()), Prefix) == 0;
}

// Both sides are lowered before the search, so letter case does not matter. An empty Part is found
// at position 0 and therefore matches every text.
bool ContainsText(std::string_view Text, std::string_view Part) {
    return AnsiLowerCase(Text).find(AnsiLowerCase(Part)) != std::string::npos;
}

// Memory laid out as the supplier system hands it out: BSTRs with their byte length before the
// first character, counted arrays with a reference count and the element count before the
// first element. Freed as a whole with its list.
class TArena {
public:
    // Returns a pointer to the characters, not to the block: "abc" takes 4 + 6 + 2 = 12 bytes,
    // with the length 6 at offset 0 and the text at offset 4. The stored length leaves out the
    // terminator. An empty text gives a valid pointer with length 0, not null.
    BSTR Text(std::string_view Utf8) {
        const std::u16string Wide = Utf8ToWideString(Utf8);
        const std::uint32_t Bytes = static_cast<std::uint32_t>(Wide.size() * sizeof(char16_t));
        char* Block = Allocate(sizeof(std::uint32_t) + Bytes + sizeof(char16_t));
        std::memcpy(Block, &Bytes, sizeof Bytes);
        auto* Chars = reinterpret_cast<char16_t*>(Block + sizeof Bytes);
        std::memcpy(Chars, Wide.data(), Bytes);
        Chars[Wide.size()] = u'\0';
        return Chars;
    }
    // The elements start 8 bytes into the block, after the two header integers, so T may need an
    // alignment of at most 8. They begin zeroed because the block is value-initialized. The caller
    // fills them in.
    template <class T>
    T* Array(std::size_t Count) {
        // An empty array is a null pointer with no header, so its length cannot be read from
        // memory in front of it.
        if (Count == 0)
            return nullptr;
        char* Block = Allocate(2 * sizeof(std::int32_t) + Count * sizeof(T));
        const std::int32_t Header[2] = {1, static_cast<std::int32_t>(Count)};
        std::memcpy(Block, Header, sizeof Header);
        return reinterpret_cast<T*>(Block + sizeof Header);
    }

private:
    // Rounds the size up to whole max_align_t units, so that each block starts at an address fit
    // for any ordinary type. With 16-byte units, 12 bytes take one unit and 20 take two.
    char* Allocate(std::size_t Size) {
        FBlocks.push_back(
            std::make_unique<std::max_align_t[]>((Size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)));
        return reinterpret_cast<char*>(FBlocks.back().get());
    }
    // Each block is its own allocation, so growth of this vector moves only the owning pointers
    // and addresses already handed out stay valid.
    std::vector<std::unique_ptr<std::max_align_t[]>> FBlocks;
};

// The array and its strings come from the same arena, so they are freed together. No items gives
// null.
BSTR* Texts(TArena& Arena, const std::vector<std::string>& Items) {
    BSTR* Array = Arena.Array<BSTR>(Items.size());
    for (std::size_t i = 0; i < Items.size(); ++i)
        Array[i] = Arena.Text(Items[i]);
    return Array;
}

std::int32_t* Integers(TArena& Arena, const std::vector<std::int32_t>& Items) {
    std::int32_t* Array = Arena.Array<std::int32_t>(Items.size());
    for (std::size_t i = 0; i < Items.size(); ++i)
        Array[i] = Items[i];
    return Array;
}

// A reported count replaces only the number in the record. With two prices and a reported 5, the
// record says 5 while the header in front of the array still says 2.
std::int32_t CountOf(const std::optional<std::int32_t>& Reported, std::size_t Length) {
    return Reported ? *Reported : static_cast<std::int32_t>(Length);
}

} // namespace

// Managers keep raw pointers to brands. Each brand is a separate heap object that stays in FBrands
// for the life of the fake, so adding more brands does not invalidate those pointers.
struct TFakeSupplierSystem::TBrand {
    std::string PluginFile;
    std::string Name;
    bool Enabled;
    std::vector<TFakeRow> Rows;
};

// An information list or a result list: its entries and the memory behind them.
struct TFakeSupplierSystem::TList {
    // Decides which of the two deques is in use. The next and finalize operations check it, so
    // that an info handle is not accepted as a search handle or the other way round.
    bool IsInfo = false;
    std::deque<TSupplierInfo> Infos;
    std::deque<TSupplierSourceRecord> Records;
    // Index of the next entry to hand out. It only moves forward, so a list can be read once.
    std::size_t Cursor = 0;
    TArena Arena;

    // Copies every text and array of the row into the arena, so the record does not depend on the
    // row afterwards. The record itself holds bare pointers and is valid only as long as this
    // list.
    void AddRecord(const TFakeRow& Row) {
        TSupplierSourceRecord R{};
        R.SupplierName = Arena.Text(Row.SupplierName);
        R.SupplierSource = Arena.Text(Row.SupplierSource);
        R.SupplierPartNumber = Arena.Text(Row.SupplierPartNumber);
        R.ManufacturerName = Arena.Text(Row.ManufacturerName);
        R.ManufacturerPartNumber = Arena.Text(Row.ManufacturerPartNumber);
        R.RoHS = Arena.Text(Row.RoHS);
        R.Description = Arena.Text(Row.Description);
        R.Category = Arena.Text(Row.Category);
        R.SupportingDocumentsCount = CountOf(Row.SupportingDocumentsCount, Row.SupportingDocuments.size());
        R.SupportingDocuments = Texts(Arena, Row.SupportingDocuments);
        R.UnitPriceCount = CountOf(Row.UnitPriceCount, Row.Pricing.size());
        R.Pricing = Texts(Arena, Row.Pricing);
        // Has no reported count of its own in the row. Its length may differ from that of Pricing,
        // and its own header gives the real one.
        R.BreakQuantity = Integers(Arena, Row.BreakQuantity);
        R.QuantityInStock = Row.QuantityInStock;
        R.ParametersCount = CountOf(Row.ParametersCount, Row.Parameters.size());
        // Null when the row has no parameters, in which case the loop below does not run.
        R.Parameters = Arena.Array<TItemParameter>(Row.Parameters.size());
        for (std::size_t i = 0; i < Row.Parameters.size(); ++i)
            R.Parameters[i] = {Arena.Text(Row.Parameters[i].Name), Arena.Text(Row.Parameters[i].Value),
                               Arena.Text(Row.Parameters[i].ParamUnit)};
        R.ProductPhotoURL = Arena.Text(Row.ProductPhotoURL);
        R.Currency = Arena.Text(Row.Currency);
        R.AvailabilityCount = CountOf(Row.AvailabilityCount, Row.Availability.size());
        R.Availability = Texts(Arena, Row.Availability);
        R.AvailabilityQuantity = Integers(Arena, Row.AvailabilityQuantity);
        Records.push_back(R);
    }
};

// Defined here and not in the header because destroying the unique_ptr members needs the full
// TBrand and TList types.
TFakeSupplierSystem::TFakeSupplierSystem() = default;
TFakeSupplierSystem::~TFakeSupplierSystem() = default;

// Names are not checked for duplicates. A second brand of the same name is kept as its own entry,
// but AddRow reaches only the first. Managers that already exist do not gain the new brand.
void TFakeSupplierSystem::AddBrand(std::string_view PluginFile, std::string_view BrandName, bool Enabled) {
    std::lock_guard Guard(FLock);
    FBrands.push_back(std::make_unique<TBrand>(TBrand{std::string(PluginFile), std::string(BrandName), Enabled, {}}));
}

// The name must match exactly, letter case included, and the brand must have been added before,
// otherwise the call throws. The row is copied, so the caller may change and reuse its own.
void TFakeSupplierSystem::AddRow(std::string_view BrandName, const TFakeRow& Row) {
    std::lock_guard Guard(FLock);
    for (auto& Brand : FBrands)
        if (Brand->Name == BrandName) {
            Brand->Rows.push_back(Row);
            return;
        }
    throw std::invalid_argument("no brand " + std::string(BrandName));
}

// The names form a set, so failing an operation twice is still undone by one Heal.
void TFakeSupplierSystem::Fail(std::string_view Operation) {
    std::lock_guard Guard(FLock);
    FFailing.emplace(Operation);
}

void TFakeSupplierSystem::Heal(std::string_view Operation) {
    std::lock_guard Guard(FLock);
    FFailing.erase(std::string(Operation));
}

// Returns a copy taken under the lock, so the result does not change while other threads go on
// calling.
std::vector<TFakeCall> TFakeSupplierSystem::Calls() const {
    std::lock_guard Guard(FLock);
    return FCalls;
}

std::vector<TFakeCall> TFakeSupplierSystem::CallsOf(std::string_view Operation) const {
    std::lock_guard Guard(FLock);
    std::vector<TFakeCall> Result;
    for (const TFakeCall& Call : FCalls)
        if (Call.Operation == Operation)
            Result.push_back(Call);
    return Result;
}

void TFakeSupplierSystem::ClearCalls() {
    std::lock_guard Guard(FLock);
    FCalls.clear();
}

// Finalizing a manager does not close the lists made from it, so each of them counts until it is
// finalized itself.
std::size_t TFakeSupplierSystem::OpenHandles() const {
    std::lock_guard Guard(FLock);
    return FManagers.size() + FLists.size();
}

// Looks up the exact brand name. Options set to an empty text cannot be told from options never
// set.
std::string TFakeSupplierSystem::OptionsOf(std::string_view BrandName) const {
    std::lock_guard Guard(FLock);
    const auto It = FOptions.find(std::string(BrandName));
    return It == FOptions.end() ? std::string() : It->second;
}

// Does not lock, because callers already hold FLock and the mutex is not recursive. It runs before
// CheckFailure, so failed calls appear in the log too.
void TFakeSupplierSystem::Record(std::string_view Operation, std::vector<std::string> Arguments) {
    FCalls.push_back({std::string(Operation), std::move(Arguments)});
}

// One hook is kept per brand name, and a later one replaces it.
void TFakeSupplierSystem::OnSearch(std::string_view BrandName, std::function<void()> Hook) {
    std::lock_guard Guard(FLock);
    FSearchHooks[std::string(BrandName)] = std::move(Hook);
}

// Copies the hooks under the lock and runs them after releasing it, so a hook may call the fake
// itself without deadlock, and one that blocks does not stop other threads. Hooks of disabled
// brands run too. A zero or unknown manager has none, and Search deals with the handle afterwards.
void TFakeSupplierSystem::RunSearchHooks(TSupplierHandle Manager) {
    std::vector<std::function<void()>> Hooks;
    {
        std::lock_guard Guard(FLock);
        const auto It = FManagers.find(Manager);
        if (It != FManagers.end())
            for (const TBrand* Brand : It->second)
                if (const auto Hook = FSearchHooks.find(Brand->Name); Hook != FSearchHooks.end())
                    Hooks.push_back(Hook->second);
    }
    for (const std::function<void()>& Hook : Hooks)
        Hook();
}

// Needs FLock held by the caller, like Record. Operation names are compared exactly, letter case
// included.
void TFakeSupplierSystem::CheckFailure(std::string_view Operation) const {
    if (FFailing.find(Operation) != FFailing.end())
        throw ESupplierSystemError(Operation, cFailure);
}

// Numbers start at 1, are shared with lists and are not reused, so 0 is never a live handle and a
// list's number is never found among the managers. A manager without brands still gets a handle
// that has to be finalized.
TSupplierHandle TFakeSupplierSystem::NewManager(std::vector<const TBrand*> Brands) {
    const TSupplierHandle Handle = FNextHandle++;
    FManagers.emplace(Handle, std::move(Brands));
    return Handle;
}

TSupplierHandle TFakeSupplierSystem::Suppliers_Initialize(std::string_view Folder) {
    std::lock_guard Guard(FLock);
    Record("Suppliers_Initialize", {std::string(Folder)});
    CheckFailure("Suppliers_Initialize");
    std::vector<const TBrand*> Brands;
    // A plain, case-sensitive comparison of the start of the path. The brands are fixed at this
    // moment, while their rows are read later, at each search.
    for (const auto& Brand : FBrands)
        if (Brand->PluginFile.starts_with(Folder))
            Brands.push_back(Brand.get());
    return NewManager(std::move(Brands));
}

TSupplierHandle TFakeSupplierSystem::Suppliers_Initialize_Single(std::string_view SupplierLib,
                                                                 std::string_view BrandName) {
    std::lock_guard Guard(FLock);
    Record("Suppliers_Initialize_Single", {std::string(SupplierLib), std::string(BrandName)});
    CheckFailure("Suppliers_Initialize_Single");
    std::vector<const TBrand*> Brands;
    // The file must match exactly, while the brand name ignores letter case. When nothing matches,
    // the result is an empty manager and not an error.
    for (const auto& Brand : FBrands)
        if (Brand->PluginFile == SupplierLib && (BrandName.empty() || AnsiCompareText(Brand->Name, BrandName) == 0))
            Brands.push_back(Brand.get());
    return NewManager(std::move(Brands));
}

void TFakeSupplierSystem::Suppliers_Finalize(TSupplierHandle& Manager) {
    std::lock_guard Guard(FLock);
    Record("Suppliers_Finalize", {std::to_string(Manager)});
    CheckFailure("Suppliers_Finalize");
    // Zero, unknown and already finalized handles all erase nothing and throw. The caller's handle
    // is cleared only after success, so after an injected failure it still names the open manager.
    if (FManagers.erase(Manager) == 0)
        throw ESupplierSystemError("Suppliers_Finalize", cFailure);
    Manager = 0;
}

TSupplierHandle TFakeSupplierSystem::Suppliers_Initialize_Info(TSupplierHandle Manager) {
    std::lock_guard Guard(FLock);
    Record("Suppliers_Initialize_Info", {std::to_string(Manager)});
    CheckFailure("Suppliers_Initialize_Info");
    if (Manager == 0)
        return 0;
    const auto It = FManagers.find(Manager);
    if (It == FManagers.end())
        throw ESupplierSystemError("Suppliers_Initialize_Info", cFailure);
    auto List = std::make_unique<TList>();
    List->IsInfo = true;
    // Disabled brands are listed as well, with flag 0, although searches skip them.
    for (const TBrand* Brand : It->second)
        List->Infos.push_back({List->Arena.Text(Brand->Name), static_cast<std::uint8_t>(Brand->Enabled ? 1 : 0)});
    const TSupplierHandle Handle = FNextHandle++;
    FLists.emplace(Handle, std::move(List));
    return Handle;
}

bool TFakeSupplierSystem::Suppliers_GetNext_Info(TSupplierHandle List, const TSupplierInfo*& Info) {
    std::lock_guard Guard(FLock);
    Record("Suppliers_GetNext_Info", {std::to_string(List)});
    CheckFailure("Suppliers_GetNext_Info");
    const auto It = FLists.find(List);
    if (It == FLists.end() || !It->second->IsInfo)
        throw ESupplierSystemError("Suppliers_GetNext_Info", cFailure);
    TList& L = *It->second;
    // At the end Info is left untouched and the cursor stays put, so further calls keep returning
    // false.
    if (L.Cursor >= L.Infos.size())
        return false;
    // Points into the list itself, so the entry must not be used after the list is finalized.
    Info = &L.Infos[L.Cursor++];
    return true;
}

void TFakeSupplierSystem::Suppliers_Finalize_Info(TSupplierHandle List) {
    FinalizeList("Suppliers_Finalize_Info", List);
}

// Logged and failed under the name "Suppliers_Set_Info", without the Do of the method.
bool TFakeSupplierSystem::DoSuppliers_Set_Info(TSupplierHandle Manager, std::string_view SupplierName,
                                               std::string_view Options) {
    std::lock_guard Guard(FLock);
    Record("Suppliers_Set_Info", {std::to_string(Manager), std::string(SupplierName), std::string(Options)});
    CheckFailure("Suppliers_Set_Info");
    if (Manager == 0)
        return false;
    const auto It = FManagers.find(Manager);
    if (It == FManagers.end())
        throw ESupplierSystemError("Suppliers_Set_Info", cFailure);
    for (const TBrand* Brand : It->second)
        if (AnsiCompareText(Brand->Name, SupplierName) == 0) {
            // Stored under the brand's own spelling, so options set for "ACME" are found by
            // OptionsOf("Acme"). They belong to the fake and not to the manager, and so outlast
            // it.
            FOptions[Brand->Name] = std::string(Options);
            return true;
        }
    return false;
}

// Shared by the three kinds of search. Text and Match select the rows, while Arguments goes only
// into the log.
TSupplierHandle TFakeSupplierSystem::Search(std::string_view Operation, TSupplierHandle Manager, std::string_view Text,
                                            TMatch Match, std::vector<std::string> Arguments) {
    // Must come before the lock, since RunSearchHooks takes the same mutex. A hook that throws
    // ends the search before it is logged.
    RunSearchHooks(Manager);
    std::lock_guard Guard(FLock);
    Record(Operation, std::move(Arguments));
    CheckFailure(Operation);
    if (Manager == 0)
        return 0;
    // Looked up only after the hooks have run, because a hook may have finalized the manager in
    // the meantime.
    const auto It = FManagers.find(Manager);
    if (It == FManagers.end())
        throw ESupplierSystemError(Operation, cFailure);
    auto List = std::make_unique<TList>();
    for (const TBrand* Brand : It->second) {
        if (!Brand->Enabled)
            continue;
        for (const TFakeRow& Row : Brand->Rows) {
            const bool Matches = Match == TMatch::mManufacturerPartNumber
                                     ? StartsWithText(Row.ManufacturerPartNumber, Text)
                                 : Match == TMatch::mSupplierPartNumber ? StartsWithText(Row.SupplierPartNumber, Text)
                                                                        : ContainsText(Row.Description, Text);
            if (Matches)
                List->AddRecord(Row);
        }
    }
    // A search without matches still creates a list, which gives no records but must be finalized
    // like any other.
    const TSupplierHandle Handle = FNextHandle++;
    FLists.emplace(Handle, std::move(List));
    return Handle;
}

// Accepts a list from any of the three searches, since only the info flag is checked. At the end
// it returns false and leaves Record unchanged.
bool TFakeSupplierSystem::NextRecord(std::string_view Operation, TSupplierHandle List,
                                     const TSupplierSourceRecord*& Record) {
    std::lock_guard Guard(FLock);
    // The parameter Record hides the method of the same name, hence the explicit this.
    this->Record(Operation, {std::to_string(List)});
    CheckFailure(Operation);
    const auto It = FLists.find(List);
    if (It == FLists.end() || It->second->IsInfo)
        throw ESupplierSystemError(Operation, cFailure);
    TList& L = *It->second;
    if (L.Cursor >= L.Records.size())
        return false;
    Record = &L.Records[L.Cursor++];
    return true;
}

void TFakeSupplierSystem::FinalizeList(std::string_view Operation, TSupplierHandle List) {
    std::lock_guard Guard(FLock);
    Record(Operation, {std::to_string(List)});
    CheckFailure(Operation);
    const auto It = FLists.find(List);
    // True when the handle is unknown or the kind of list does not fit the operation: only
    // "Suppliers_Finalize_Info" may end an info list, and it may end nothing else.
    if (It == FLists.end() || It->second->IsInfo != (Operation == "Suppliers_Finalize_Info"))
        throw ESupplierSystemError(Operation, cFailure);
    // Destroys the list with its arena, so every record, string and array obtained from it becomes
    // invalid here.
    FLists.erase(It);
}

TSupplierHandle TFakeSupplierSystem::Suppliers_Initialize_SearchByMyManufacturePartNumber(TSupplierHandle Manager,
                                                                                          std::string_view PartNumber) {
    return Search("Suppliers_Initialize_SearchByMyManufacturePartNumber", Manager, PartNumber,
                  TMatch::mManufacturerPartNumber, {std::to_string(Manager), std::string(PartNumber)});
}

bool TFakeSupplierSystem::Suppliers_GetNext_SearchByMyManufacturePartNumber(TSupplierHandle List,
                                                                            const TSupplierSourceRecord*& Record) {
    // The logged name has "Getnext" with a small n, unlike the method. Fail and CallsOf need this
    // exact spelling for the three searches, whereas the info operation uses "GetNext".
    return NextRecord("Suppliers_Getnext_SearchByMyManufacturePartNumber", List, Record);
}

void TFakeSupplierSystem::Suppliers_Finalize_SearchByMyManufacturePartNumber(TSupplierHandle List) {
    FinalizeList("Suppliers_Finalize_SearchByMyManufacturePartNumber", List);
}

TSupplierHandle TFakeSupplierSystem::Suppliers_Initialize_SearchByMySupplierPartNumber(TSupplierHandle Manager,
                                                                                       std::string_view PartNumber,
                                                                                       std::uint8_t SkipOptions) {
    // SkipOptions is only logged and does not affect which rows are found.
    return Search("Suppliers_Initialize_SearchByMySupplierPartNumber", Manager, PartNumber, TMatch::mSupplierPartNumber,
                  {std::to_string(Manager), std::string(PartNumber), std::to_string(SkipOptions)});
}

bool TFakeSupplierSystem::Suppliers_GetNext_SearchByMySupplierPartNumber(TSupplierHandle List,
                                                                         const TSupplierSourceRecord*& Record) {
    return NextRecord("Suppliers_Getnext_SearchByMySupplierPartNumber", List, Record);
}

void TFakeSupplierSystem::Suppliers_Finalize_SearchByMySupplierPartNumber(TSupplierHandle List) {
    FinalizeList("Suppliers_Finalize_SearchByMySupplierPartNumber", List);
}

TSupplierHandle TFakeSupplierSystem::Suppliers_Initialize_SearchByMyKeyword(TSupplierHandle Manager,
                                                                            std::string_view Keywords,
                                                                            std::int32_t RecordCount,
                                                                            std::int32_t StartRecord,
                                                                            std::uint8_t SearchFilters, void*, void*) {
    // RecordCount, StartRecord and SearchFilters are logged but not applied: a request for 10
    // records still yields every matching row from the first. The two pointers are neither used
    // nor logged.
    return Search("Suppliers_Initialize_SearchByMyKeyword", Manager, Keywords, TMatch::mKeyword,
                  {std::to_string(Manager), std::string(Keywords), std::to_string(RecordCount),
                   std::to_string(StartRecord), std::to_string(SearchFilters)});
}

bool TFakeSupplierSystem::Suppliers_GetNext_SearchByMyKeyword(TSupplierHandle List,
                                                              const TSupplierSourceRecord*& Record) {
    return NextRecord("Suppliers_Getnext_SearchByMyKeyword", List, Record);
}

void TFakeSupplierSystem::Suppliers_Finalize_SearchByMyKeyword(TSupplierHandle List) {
    FinalizeList("Suppliers_Finalize_SearchByMyKeyword", List);
}

} // namespace ombrel::test
