#pragma once
// A supplier system for tests, installed in place of Tessaly.so with SetSupplierSystem. It
// answers from tables and records every call.
//
//   TFakeSupplierSystem Fake;
//   Fake.AddBrand("/plugins/Supplier_Acme.so", "Acme");           // a plug-in file and its brand
//   TFakeRow Row;  Row.ManufacturerPartNumber = "LM317T";  Row.Pricing = {"1.25"};  ...
//   Fake.AddRow("Acme", Row);                                   // a result row of that brand
//   TFakeSupplierSystemInstallation Installed(Fake);            // SupplierSystem() is Fake
//   ... code under test ...
//   Fake.Calls();            // every call: operation name and its arguments as texts
//   Fake.OpenHandles();      // managers and lists not finalized yet (0 when all were freed)
//   Fake.OptionsOf("Acme");  // the last options text Suppliers_Set_Info gave the brand (options
//                            // the catalogue refuses never reach the fake, as they never reach
//                            // Tessaly.so)
//
// Managers: Suppliers_Initialize(Folder) covers every brand whose plug-in file lies under
// Folder; Suppliers_Initialize_Single(File, Brand) the brands of that file (only Brand, letter
// case ignored, when not empty). Searches answer, brand by brand in the order added, the rows of
// the manager's enabled brands whose number begins with the searched one (letter case ignored),
// as suppliers do: manufacturer part numbers, supplier part numbers, and for keywords the rows
// whose Description contains the keywords. A row's counts are its arrays' lengths unless the
// row gives its own (counts that disagree with the arrays). Records, with their strings (BSTRs)
// and counted arrays, live until their list is finalized, as the real library's do.
//
// Failures: Fail(Operation) makes every later call of that operation (its export name, e.g.
// "Suppliers_Getnext_SearchByMyManufacturePartNumber") raise ESupplierSystemError with code
// 0x8000FFFF until Heal(Operation); an unknown, finalized or zero handle where a live one is
// needed raises the same, as Tessaly does. Zero managers answer as Tessaly does (no list, no
// supplier found).
//
// Hooks: OnSearch(Brand, Hook) runs Hook, outside the fake's lock, at the start of every search
// of a manager that holds the brand: a plug-in that hangs, or one that looks around while inside.
//
// Threads: every operation locks one mutex, so threads may share a fake. Tables are set up before
// the code under test runs.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/catalogue/_RT_Supplier_Procs.h>

namespace ombrel::test {

struct TFakeParameter {
    std::string Name;
    std::string Value;
    std::string ParamUnit;
};

// One result row as a supplier gives it (UTF-8 texts).
struct TFakeRow {
    std::string SupplierName;
    std::string SupplierSource;
    std::string SupplierPartNumber;
    std::string ManufacturerName;
    std::string ManufacturerPartNumber;
    std::string RoHS;
    std::string Description;
    std::string Category;
    std::string ProductPhotoURL;
    std::string Currency;
    std::int32_t QuantityInStock = 0;
    std::vector<std::string> SupportingDocuments;
    std::vector<std::string> Pricing;
    std::vector<std::int32_t> BreakQuantity;
    std::vector<TFakeParameter> Parameters;
    std::vector<std::string> Availability;
    std::vector<std::int32_t> AvailabilityQuantity;
    // Reported counts; unset: the length of the arrays.
    std::optional<std::int32_t> SupportingDocumentsCount;
    std::optional<std::int32_t> UnitPriceCount;
    std::optional<std::int32_t> ParametersCount;
    std::optional<std::int32_t> AvailabilityCount;
};

// One call: the operation's export name and its inputs as texts (handles as numbers).
struct TFakeCall {
    std::string Operation;
    std::vector<std::string> Arguments;
};

class TFakeSupplierSystem final : public ISupplierSystem {
public:
    TFakeSupplierSystem();
    ~TFakeSupplierSystem() override;

    // Tables.
    void AddBrand(std::string_view PluginFile, std::string_view BrandName, bool Enabled = true);
    void AddRow(std::string_view BrandName, const TFakeRow& Row);
    void Fail(std::string_view Operation);
    void Heal(std::string_view Operation);
    void OnSearch(std::string_view BrandName, std::function<void()> Hook);

    // What happened.
    std::vector<TFakeCall> Calls() const;
    // The calls of one operation.
    std::vector<TFakeCall> CallsOf(std::string_view Operation) const;
    void ClearCalls();
    std::size_t OpenHandles() const;
    // The last options text given to the brand; empty when none was.
    std::string OptionsOf(std::string_view BrandName) const;

    TSupplierHandle Suppliers_Initialize(std::string_view Folder) override;
    TSupplierHandle Suppliers_Initialize_Single(std::string_view SupplierLib, std::string_view BrandName) override;
    void Suppliers_Finalize(TSupplierHandle& Manager) override;
    TSupplierHandle Suppliers_Initialize_Info(TSupplierHandle Manager) override;
    bool Suppliers_GetNext_Info(TSupplierHandle List, const TSupplierInfo*& Info) override;
    void Suppliers_Finalize_Info(TSupplierHandle List) override;
    TSupplierHandle Suppliers_Initialize_SearchByMyManufacturePartNumber(TSupplierHandle Manager,
                                                                         std::string_view PartNumber) override;
    bool Suppliers_GetNext_SearchByMyManufacturePartNumber(TSupplierHandle List,
                                                           const TSupplierSourceRecord*& Record) override;
    void Suppliers_Finalize_SearchByMyManufacturePartNumber(TSupplierHandle List) override;
    TSupplierHandle Suppliers_Initialize_SearchByMySupplierPartNumber(TSupplierHandle Manager,
                                                                      std::string_view PartNumber,
                                                                      std::uint8_t SkipOptions) override;
    bool Suppliers_GetNext_SearchByMySupplierPartNumber(TSupplierHandle List,
                                                        const TSupplierSourceRecord*& Record) override;
    void Suppliers_Finalize_SearchByMySupplierPartNumber(TSupplierHandle List) override;
    TSupplierHandle Suppliers_Initialize_SearchByMyKeyword(TSupplierHandle Manager, std::string_view Keywords,
                                                           std::int32_t RecordCount, std::int32_t StartRecord,
                                                           std::uint8_t SearchFilters, void* Reserved1,
                                                           void* Reserved2) override;
    bool Suppliers_GetNext_SearchByMyKeyword(TSupplierHandle List, const TSupplierSourceRecord*& Record) override;
    void Suppliers_Finalize_SearchByMyKeyword(TSupplierHandle List) override;

protected:
    bool DoSuppliers_Set_Info(TSupplierHandle Manager, std::string_view SupplierName,
                              std::string_view Options) override;

private:
    struct TBrand;
    struct TList;
    enum class TMatch { mManufacturerPartNumber, mSupplierPartNumber, mKeyword };

    void Record(std::string_view Operation, std::vector<std::string> Arguments);
    void CheckFailure(std::string_view Operation) const;
    void RunSearchHooks(TSupplierHandle Manager);
    TSupplierHandle NewManager(std::vector<const TBrand*> Brands);
    TSupplierHandle Search(std::string_view Operation, TSupplierHandle Manager, std::string_view Text, TMatch Match,
                           std::vector<std::string> Arguments);
    bool NextRecord(std::string_view Operation, TSupplierHandle List, const TSupplierSourceRecord*& Record);
    void FinalizeList(std::string_view Operation, TSupplierHandle List);

    mutable std::mutex FLock;
    std::vector<std::unique_ptr<TBrand>> FBrands;
    std::map<TSupplierHandle, std::vector<const TBrand*>> FManagers;
    std::map<TSupplierHandle, std::unique_ptr<TList>> FLists;
    std::map<std::string, std::string> FOptions;
    std::set<std::string, std::less<>> FFailing;
    std::map<std::string, std::function<void()>, std::less<>> FSearchHooks;
    std::vector<TFakeCall> FCalls;
    TSupplierHandle FNextHandle = 1;
};

// Installs a fake as the process's supplier system for its lifetime, then puts back the one
// installed before.
class TFakeSupplierSystemInstallation {
public:
    explicit TFakeSupplierSystemInstallation(ISupplierSystem& System) : FPrevious(SetSupplierSystem(&System)) {}
    ~TFakeSupplierSystemInstallation() { SetSupplierSystem(FPrevious); }
    TFakeSupplierSystemInstallation(const TFakeSupplierSystemInstallation&) = delete;
    TFakeSupplierSystemInstallation& operator=(const TFakeSupplierSystemInstallation&) = delete;

private:
    ISupplierSystem* FPrevious;
};

} // namespace ombrel::test
