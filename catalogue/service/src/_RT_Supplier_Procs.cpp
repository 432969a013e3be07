/*
 * Loads the supplier library Tessaly.so at run time and puts its C exports behind ISupplierSystem,
 * so that callers pass UTF-8 text and get an exception in place of a negative result code.
 * Initialize_RT_Supplier_Procs has to run before the library can be used: it resolves the exports
 * into a table of procedure slots and keeps the object built on it in gBound. SupplierSystem()
 * then chooses on each call: an object set through SetSupplierSystem first, the bound one next,
 * and last one whose operations raise. Supplier options pass a connection check before they are
 * handed to the library.
 */
#include <ombrel/catalogue/_RT_Supplier_Procs.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/server/XApp.h>
#include "_UtilsCore.h"

namespace ombrel {

namespace {

// The exports in binding order; the first one missing stops the binding.
constexpr const char* cExportNames[] = {"Suppliers_Initialize",
                                        "Suppliers_Initialize_Single",
                                        "Suppliers_Finalize",
                                        "Suppliers_Initialize_Info",
                                        "Suppliers_GetNext_Info",
                                        "Suppliers_Finalize_Info",
                                        "Suppliers_Set_Info",
                                        "Suppliers_Initialize_SearchByMyManufacturePartNumber",
                                        "Suppliers_Getnext_SearchByMyManufacturePartNumber",
                                        "Suppliers_Finalize_SearchByMyManufacturePartNumber",
                                        "Suppliers_Initialize_SearchByMySupplierPartNumber",
                                        "Suppliers_Getnext_SearchByMySupplierPartNumber",
                                        "Suppliers_Finalize_SearchByMySupplierPartNumber",
                                        "Suppliers_Initialize_SearchByMyKeyword",
                                        "Suppliers_Initialize_SearchSupplierByMyKeyword",
                                        "Suppliers_Getnext_SearchByMyKeyword",
                                        "Suppliers_Finalize_SearchByMyKeyword"};
// Sizes the slot array in LoadSupplierSystem. A new export needs its name here and its member in
// TSupplierProcs at the same position, as the two are matched by position alone.
constexpr std::size_t cExportCount = std::size(cExportNames);

// The procedure slots, one per export, in binding order.
struct TSupplierProcs {
    // Each slot takes its type from the global declaration of its export, so a signature changed
    // there makes the calls in TBoundSupplierSystem fail to compile instead of passing wrong
    // arguments.
    decltype(&::Suppliers_Initialize) Initialize;
    decltype(&::Suppliers_Initialize_Single) Initialize_Single;
    decltype(&::Suppliers_Finalize) Finalize;
    decltype(&::Suppliers_Initialize_Info) Initialize_Info;
    decltype(&::Suppliers_GetNext_Info) GetNext_Info;
    decltype(&::Suppliers_Finalize_Info) Finalize_Info;
    decltype(&::Suppliers_Set_Info) Set_Info;
    decltype(&::Suppliers_Initialize_SearchByMyManufacturePartNumber) Initialize_SearchByMPN;
    decltype(&::Suppliers_Getnext_SearchByMyManufacturePartNumber) Getnext_SearchByMPN;
    decltype(&::Suppliers_Finalize_SearchByMyManufacturePartNumber) Finalize_SearchByMPN;
    decltype(&::Suppliers_Initialize_SearchByMySupplierPartNumber) Initialize_SearchBySPN;
    decltype(&::Suppliers_Getnext_SearchByMySupplierPartNumber) Getnext_SearchBySPN;
    decltype(&::Suppliers_Finalize_SearchByMySupplierPartNumber) Finalize_SearchBySPN;
    decltype(&::Suppliers_Initialize_SearchByMyKeyword) Initialize_SearchByKeyword;
    decltype(&::Suppliers_Initialize_SearchSupplierByMyKeyword) Initialize_SearchSupplierByKeyword;
    decltype(&::Suppliers_Getnext_SearchByMyKeyword) Getnext_SearchByKeyword;
    decltype(&::Suppliers_Finalize_SearchByMyKeyword) Finalize_SearchByKeyword;
};
// Compares sizes only: 17 names and 17 pointers of 8 bytes give 136 on both sides. Two members in
// swapped order would still pass, so the order has to be kept by hand.
static_assert(sizeof(TSupplierProcs) == cExportCount * sizeof(void*), "one slot per export");

// Only negative codes count as failures; zero and positive codes pass and are dropped. ExportName
// goes into the exception text.
void Check(TSuppliersResult Result, std::string_view ExportName) {
    if (Result < 0)
        throw ESupplierSystemError(ExportName, Result);
}

// The library's exports behind the interface: inputs converted to UTF-16, codes checked.
class TBoundSupplierSystem final : public ISupplierSystem {
public:
    // The table is copied, so the loader's local one may go out of scope.
    explicit TBoundSupplierSystem(const TSupplierProcs& Procs) : P(Procs) {}

    // The converted text is a temporary that lives until the whole statement ends, so the library
    // can read the pointer during the call but must not keep it. The other methods that convert
    // text rely on the same rule.
    TSupplierHandle Suppliers_Initialize(std::string_view Folder) override {
        TSupplierHandle Manager = 0;
        Check(P.Initialize(Utf8ToWideString(Folder).c_str(), &Manager), "Suppliers_Initialize");
        return Manager;
    }
    TSupplierHandle Suppliers_Initialize_Single(std::string_view SupplierLib, std::string_view BrandName) override {
        TSupplierHandle Manager = 0;
        Check(P.Initialize_Single(Utf8ToWideString(SupplierLib).c_str(), Utf8ToWideString(BrandName).c_str(), &Manager),
              "Suppliers_Initialize_Single");
        return Manager;
    }
    // The library gets the address of the caller's own handle and may change it; the finalizers of
    // lists take the handle by value and leave the caller's variable as it was.
    void Suppliers_Finalize(TSupplierHandle& Manager) override { Check(P.Finalize(&Manager), "Suppliers_Finalize"); }
    TSupplierHandle Suppliers_Initialize_Info(TSupplierHandle Manager) override {
        TSupplierHandle List = 0;
        Check(P.Initialize_Info(Manager, &List), "Suppliers_Initialize_Info");
        return List;
    }
    // Found decides the result, not the pointer: Info is assigned even when the answer is false,
    // so it is only to be read after true. When the code is negative, Check raises first and Info
    // keeps its former value. The record is not copied here; Info points at what the library
    // handed out.
    bool Suppliers_GetNext_Info(TSupplierHandle List, const TSupplierInfo*& Info) override {
        void* Item = nullptr;
        std::uint8_t Found = 0;
        Check(P.GetNext_Info(List, &Item, &Found), "Suppliers_GetNext_Info");
        Info = static_cast<const TSupplierInfo*>(Item);
        return Found != 0;
    }
    void Suppliers_Finalize_Info(TSupplierHandle List) override {
        Check(P.Finalize_Info(List), "Suppliers_Finalize_Info");
    }
    // The step behind Suppliers_Set_Info, which checks the connection text first; a direct call
    // would skip that check. False means that the library answered with a zero flag, while a
    // negative code raises.
    bool DoSuppliers_Set_Info(TSupplierHandle Manager, std::string_view SupplierName,
                              std::string_view Options) override {
        std::uint8_t Found = 0;
        Check(P.Set_Info(Manager, Utf8ToWideString(SupplierName).c_str(), Utf8ToWideString(Options).c_str(), &Found),
              "Suppliers_Set_Info");
        return Found != 0;
    }
    // Each kind of search has its own exports to open, step and close a list, so a handle from
    // here belongs with the GetNext and Finalize methods of the same name.
    TSupplierHandle Suppliers_Initialize_SearchByMyManufacturePartNumber(TSupplierHandle Manager,
                                                                         std::string_view PartNumber) override {
        TSupplierHandle List = 0;
        Check(P.Initialize_SearchByMPN(Manager, Utf8ToWideString(PartNumber).c_str(), &List),
              "Suppliers_Initialize_SearchByMyManufacturePartNumber");
        return List;
    }
    bool Suppliers_GetNext_SearchByMyManufacturePartNumber(TSupplierHandle List,
                                                           const TSupplierSourceRecord*& Record) override {
        return Next(P.Getnext_SearchByMPN, List, Record, "Suppliers_Getnext_SearchByMyManufacturePartNumber");
    }
    void Suppliers_Finalize_SearchByMyManufacturePartNumber(TSupplierHandle List) override {
        Check(P.Finalize_SearchByMPN(List), "Suppliers_Finalize_SearchByMyManufacturePartNumber");
    }
    // SkipOptions is handed on unchanged as a byte; the other two kinds of search have no such
    // argument.
    TSupplierHandle Suppliers_Initialize_SearchByMySupplierPartNumber(TSupplierHandle Manager,
                                                                      std::string_view PartNumber,
                                                                      std::uint8_t SkipOptions) override {
        TSupplierHandle List = 0;
        Check(P.Initialize_SearchBySPN(Manager, Utf8ToWideString(PartNumber).c_str(), SkipOptions, &List),
              "Suppliers_Initialize_SearchByMySupplierPartNumber");
        return List;
    }
    bool Suppliers_GetNext_SearchByMySupplierPartNumber(TSupplierHandle List,
                                                        const TSupplierSourceRecord*& Record) override {
        return Next(P.Getnext_SearchBySPN, List, Record, "Suppliers_Getnext_SearchByMySupplierPartNumber");
    }
    void Suppliers_Finalize_SearchByMySupplierPartNumber(TSupplierHandle List) override {
        Check(P.Finalize_SearchBySPN(List), "Suppliers_Finalize_SearchByMySupplierPartNumber");
    }
    // The two trailing pointers are ignored and the library gets 0 in both places. RecordCount
    // comes before StartRecord and both have the same type, so the compiler would not notice them
    // swapped.
    TSupplierHandle Suppliers_Initialize_SearchByMyKeyword(TSupplierHandle Manager, std::string_view Keywords,
                                                           std::int32_t RecordCount, std::int32_t StartRecord,
                                                           std::uint8_t SearchFilters, void*, void*) override {
        TSupplierHandle List = 0;
        Check(P.Initialize_SearchByKeyword(Manager, Utf8ToWideString(Keywords).c_str(), RecordCount, StartRecord,
                                           SearchFilters, 0, 0, &List),
              "Suppliers_Initialize_SearchByMyKeyword");
        return List;
    }
    bool Suppliers_GetNext_SearchByMyKeyword(TSupplierHandle List, const TSupplierSourceRecord*& Record) override {
        return Next(P.Getnext_SearchByKeyword, List, Record, "Suppliers_Getnext_SearchByMyKeyword");
    }
    void Suppliers_Finalize_SearchByMyKeyword(TSupplierHandle List) override {
        Check(P.Finalize_SearchByKeyword(List), "Suppliers_Finalize_SearchByMyKeyword");
    }

private:
    // The common step of the three searches. The export to call and its name come in together, so
    // that an error names the export that really failed. As with Suppliers_GetNext_Info, Record is
    // set even when the result is false.
    template <class Proc>
    static bool Next(Proc Getnext, TSupplierHandle List, const TSupplierSourceRecord*& Record,
                     std::string_view ExportName) {
        void* Item = nullptr;
        std::uint8_t Found = 0;
        Check(Getnext(List, &Item, &Found), ExportName);
        Record = static_cast<const TSupplierSourceRecord*>(Item);
        return Found != 0;
    }

    // These addresses stay valid for the life of the process, because the library is opened with
    // RTLD_NODELETE.
    TSupplierProcs P;
};

// The process's supplier system before the binding ran: every operation raises.
class TUnboundSupplierSystem final : public ISupplierSystem {
public:
    TSupplierHandle Suppliers_Initialize(std::string_view) override { Unbound(); }
    TSupplierHandle Suppliers_Initialize_Single(std::string_view, std::string_view) override { Unbound(); }
    void Suppliers_Finalize(TSupplierHandle&) override { Unbound(); }
    TSupplierHandle Suppliers_Initialize_Info(TSupplierHandle) override { Unbound(); }
    bool Suppliers_GetNext_Info(TSupplierHandle, const TSupplierInfo*&) override { Unbound(); }
    void Suppliers_Finalize_Info(TSupplierHandle) override { Unbound(); }
    bool DoSuppliers_Set_Info(TSupplierHandle, std::string_view, std::string_view) override { Unbound(); }
    TSupplierHandle Suppliers_Initialize_SearchByMyManufacturePartNumber(TSupplierHandle, std::string_view) override {
        Unbound();
    }
    bool Suppliers_GetNext_SearchByMyManufacturePartNumber(TSupplierHandle, const TSupplierSourceRecord*&) override {
        Unbound();
    }
    void Suppliers_Finalize_SearchByMyManufacturePartNumber(TSupplierHandle) override { Unbound(); }
    TSupplierHandle Suppliers_Initialize_SearchByMySupplierPartNumber(TSupplierHandle, std::string_view,
                                                                      std::uint8_t) override {
        Unbound();
    }
    bool Suppliers_GetNext_SearchByMySupplierPartNumber(TSupplierHandle, const TSupplierSourceRecord*&) override {
        Unbound();
    }
    void Suppliers_Finalize_SearchByMySupplierPartNumber(TSupplierHandle) override { Unbound(); }
    TSupplierHandle Suppliers_Initialize_SearchByMyKeyword(TSupplierHandle, std::string_view, std::int32_t,
                                                           std::int32_t, std::uint8_t, void*, void*) override {
        Unbound();
    }
    bool Suppliers_GetNext_SearchByMyKeyword(TSupplierHandle, const TSupplierSourceRecord*&) override { Unbound(); }
    void Suppliers_Finalize_SearchByMyKeyword(TSupplierHandle) override { Unbound(); }

private:
    // Being noreturn, it lets the overrides that have a result type end without a return
    // statement.
    [[noreturn]] static void Unbound() { RaiseError("Tessaly.so is not loaded"); }
};

// Gives SupplierSystem() an object to refer to at any time, so its callers need no null check.
TUnboundSupplierSystem gUnbound;
// Set once by the module's start-up, before other catalogue threads exist; never freed (the
// library stays mapped until the process ends).
ISupplierSystem* gBound = nullptr;
// Takes precedence over gBound while it is not null. It is not owned: nothing here frees it. It is
// atomic so that it can be exchanged while other threads read it.
std::atomic<ISupplierSystem*> gInstalled{nullptr};

// dlerror() returns null when no error is pending, and a std::string must not be built from null.
// Reading the text also clears it, so it can be fetched only once per failure.
std::string LoaderError() {
    const char* Text = dlerror();
    return Text ? Text : "";
}

} // namespace

// The lambda builds the text inside the initializer list, as the base class needs it on
// construction. The cast shows a negative code in two's complement: -1 from Suppliers_Finalize
// reads "Suppliers_Finalize failed with code 0xFFFFFFFF".
ESupplierSystemError::ESupplierSystemError(std::string_view ExportName, std::int32_t Code)
    : EExceptionWithCode(
          [&] {
              char Hex[16];
              std::snprintf(Hex, sizeof Hex, "%08X", static_cast<unsigned>(Code));
              return std::string(ExportName) + " failed with code 0x" + Hex;
          }(),
          Code) {}

// False has two causes, and Refused, which may be null, tells them apart: true when the connection
// check rejected the options, false when they were handed over and the library answered false. It
// is written before the library is called, so it is set even if that call raises.
bool ISupplierSystem::Suppliers_Set_Info(TSupplierHandle Manager, std::string_view SupplierName,
                                         std::string_view Options, bool* Refused) {
    std::string Refusal;
    const bool Accepted = CheckSupplierOptionsConnection(Options, Refusal);
    if (Refused)
        *Refused = !Accepted;
    if (!Accepted) {
        // The refusal quotes parts of the connection string: logged with its passwords masked.
        Logger().Error("The options of the supplier \"" + EscapeLogText(SupplierName) +
                       "\" were not handed over: the catalogue does not accept their connection string: " +
                       EscapeLogText(quillon::MaskSecrets(Refusal)));
        return false;
    }
    return DoSuppliers_Set_Info(Manager, SupplierName, Options);
}

// The choice is made anew on each call, so a reference kept from an earlier call does not follow a
// later SetSupplierSystem.
ISupplierSystem& SupplierSystem() {
    if (ISupplierSystem* Installed = gInstalled.load())
        return *Installed;
    if (gBound)
        return *gBound;
    return gUnbound;
}

// Returns the object set before, so that a caller can put it back; null goes back to the bound or
// the unbound system. The caller keeps ownership and must keep System alive while it may be in
// use.
ISupplierSystem* SetSupplierSystem(ISupplierSystem* System) { return gInstalled.exchange(System); }

// Either all exports are found or the call raises. The returned object holds the addresses only,
// not the module handle.
std::unique_ptr<ISupplierSystem> LoadSupplierSystem(const std::string& LibraryPath) {
    // RTLD_NOW makes unresolved functions fail here instead of at some later call, and RTLD_LOCAL
    // keeps the library's symbols out of the lookup for libraries loaded afterwards.
    void* Module = dlopen(LibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!Module) {
        Logger().Error("Loading the supplier system from \"" + EscapeLogText(LibraryPath) +
                       "\" failed: " + EscapeLogText(LoaderError()));
        RaiseError("Could not load Tessaly.so from %s", {LibraryPath});
    }
    void* Slots[cExportCount];
    for (std::size_t i = 0; i < cExportCount; ++i) {
        // Drops any older error, so that the text logged below belongs to this lookup.
        dlerror();
        Slots[i] = dlsym(Module, cExportNames[i]);
        if (!Slots[i]) {
            Logger().Error("The supplier system \"" + EscapeLogText(LibraryPath) + "\" lacks " + cExportNames[i] +
                           ": " + EscapeLogText(LoaderError()));
            RaiseError(std::string("Tessaly.so - failed to get address for \"") + cExportNames[i] + "\" method");
        }
    }
    TSupplierProcs Procs;
    // Copies the bytes because dlsym gives object pointers and the members are function pointers.
    // Position decides: Slots[2], looked up as "Suppliers_Finalize", becomes Finalize.
    std::memcpy(&Procs, Slots, sizeof Procs);
    return std::make_unique<TBoundSupplierSystem>(Procs);
}

std::string SupplierSystemLibraryPath() { return XApp().GetYarquenResourceFolder() + "/Suppliers/Tessaly.so"; }

void Initialize_RT_Supplier_Procs() {
    const std::string Path = SupplierSystemLibraryPath();
    std::error_code Error;
    // With the error_code overload a path that cannot be examined does not throw but counts as
    // absent, and ends in the same message.
    if (!std::filesystem::exists(Path, Error)) {
        Logger().Error("The supplier system is not at \"" + EscapeLogText(Path) + "\"");
        RaiseError("Tessaly.so is missing");
    }
    // If loading raises, the assignment is not reached and gBound keeps its value.
    gBound = LoadSupplierSystem(Path).release();
}

} // namespace ombrel
