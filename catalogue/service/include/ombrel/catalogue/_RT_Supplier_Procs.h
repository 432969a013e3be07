#pragma once
// The catalogue's way to the supplier system (Tessaly.so): one interface with one operation per
// exported procedure the catalogue calls, the process's one implementation, and the binding
// that loads the library once at start-up.
//
// Strings go in and come out as UTF-8; the bound implementation converts them to UTF-16 and
// back. An operation whose export answers a negative code raises ESupplierSystemError naming
// the export and the code; nothing else is caught or changed. Managers and lists are 32-bit
// handles of the supplier system; the owners of SupplierSystemOwners.h finalize them on every
// path. Records handed out by a GetNext operation stay owned by the supplier system and are
// valid until their list is finalized.
//
// Threads: the binding runs once at start-up, before other catalogue threads exist; the
// operations hold no state and may be called from any thread (each thread opens its own
// managers and lists). SetSupplierSystem is for tests, called while no other thread uses the
// supplier system.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <Tessaly.h>

#include <ombrel/runtime/SystemExceptions.h>

namespace ombrel {

using TSupplierHandle = std::int32_t;
// The parameter element of a result record.
using TItemParameterRecord = ::TItemParameter;

// A supplier-system procedure answered a negative code.
class ESupplierSystemError : public EExceptionWithCode {
public:
    // "<export> failed with code 0x<code>".
    ESupplierSystemError(std::string_view ExportName, std::int32_t Code);
    const char* ClassName() const noexcept override { return "ESupplierSystemError"; }
};

// One operation per exported procedure (the keyword search of one supplier is bound but has no
// operation: nothing calls it). A zero manager gives a zero list and a false found flag, as the
// supplier system answers it.
class ISupplierSystem {
public:
    virtual ~ISupplierSystem() = default;

    // A manager over every plug-in under Folder.
    virtual TSupplierHandle Suppliers_Initialize(std::string_view Folder) = 0;
    // A manager over one plug-in file: only the brand BrandName, or every brand when empty.
    virtual TSupplierHandle Suppliers_Initialize_Single(std::string_view SupplierLib, std::string_view BrandName) = 0;
    // Frees the manager and sets Manager to 0.
    virtual void Suppliers_Finalize(TSupplierHandle& Manager) = 0;

    virtual TSupplierHandle Suppliers_Initialize_Info(TSupplierHandle Manager) = 0;
    // True with Info set while the list's cursor is on an entry.
    virtual bool Suppliers_GetNext_Info(TSupplierHandle List, const TSupplierInfo*& Info) = 0;
    virtual void Suppliers_Finalize_Info(TSupplierHandle List) = 0;
    // Gives Options to the first supplier named SupplierName (letter case ignored); true when
    // one was found. Options whose database connection string the catalogue does not accept
    // (CheckSupplierOptionsConnection of _UtilsCore.h) reach no supplier: false, Refused (when
    // given) set, and an error in the log naming the supplier and the reason, passwords masked.
    bool Suppliers_Set_Info(TSupplierHandle Manager, std::string_view SupplierName, std::string_view Options,
                            bool* Refused = nullptr);

    virtual TSupplierHandle
    Suppliers_Initialize_SearchByMyManufacturePartNumber(TSupplierHandle Manager,
                                                         std::string_view ManufacturerPartNumber) = 0;
    virtual bool Suppliers_GetNext_SearchByMyManufacturePartNumber(TSupplierHandle List,
                                                                   const TSupplierSourceRecord*& Record) = 0;
    virtual void Suppliers_Finalize_SearchByMyManufacturePartNumber(TSupplierHandle List) = 0;

    // SkipOptions: one bit per eSkip... member.
    virtual TSupplierHandle Suppliers_Initialize_SearchByMySupplierPartNumber(TSupplierHandle Manager,
                                                                              std::string_view SupplierPartNumber,
                                                                              std::uint8_t SkipOptions) = 0;
    virtual bool Suppliers_GetNext_SearchByMySupplierPartNumber(TSupplierHandle List,
                                                                const TSupplierSourceRecord*& Record) = 0;
    virtual void Suppliers_Finalize_SearchByMySupplierPartNumber(TSupplierHandle List) = 0;

    // SearchFilters: one bit per eFilter_... member; the two pointers are passed on as nil.
    virtual TSupplierHandle Suppliers_Initialize_SearchByMyKeyword(TSupplierHandle Manager, std::string_view Keywords,
                                                                   std::int32_t RecordCount, std::int32_t StartRecord,
                                                                   std::uint8_t SearchFilters, void* Reserved1,
                                                                   void* Reserved2) = 0;
    virtual bool Suppliers_GetNext_SearchByMyKeyword(TSupplierHandle List, const TSupplierSourceRecord*& Record) = 0;
    virtual void Suppliers_Finalize_SearchByMyKeyword(TSupplierHandle List) = 0;

protected:
    // The supplier system's own Suppliers_Set_Info, for options that passed the check.
    virtual bool DoSuppliers_Set_Info(TSupplierHandle Manager, std::string_view SupplierName,
                                      std::string_view Options) = 0;
};

// The process's supplier system: the one installed by SetSupplierSystem, else the bound
// library (whose operations raise "Tessaly.so is not loaded" until the binding ran).
ISupplierSystem& SupplierSystem();
// Installs System in place of the bound library (null: back to the bound library) and returns
// the one installed before. System is not owned and outlives its installation.
ISupplierSystem* SetSupplierSystem(ISupplierSystem* System);

// Loads the supplier-system library at LibraryPath (never unloaded) and binds the exports in
// their fixed order. Raises "Could not load Tessaly.so from <path>" or "Tessaly.so - failed to
// get address for "<name>" method" (framework errors, code 0, llError) and logs the path and
// the loader's message beside it. The result is independent of the process's bound library.
std::unique_ptr<ISupplierSystem> LoadSupplierSystem(const std::string& LibraryPath);
// The path of the supplier-system library in the application's resource folder.
std::string SupplierSystemLibraryPath();
// Start-up step of the module: raises "Tessaly.so is missing" when the library is not there,
// else loads and binds it as the process's supplier system.
void Initialize_RT_Supplier_Procs();

// The plug-in file of the supplier named SupplierName in the application's "Suppliers" folder:
// the file "Supplier_" + the name without "-" + ".so" found by listing that folder (the file
// system's comparison). A name holding "/", "\", "..", NUL or a control character, or naming
// no file, raises "Invalid supplier name <name>" (control characters escaped in the log).
std::string GetSupplierLibraryPath(std::string_view SupplierName);
// The same within SuppliersFolder.
std::string GetSupplierLibraryPath(std::string_view SupplierName, const std::string& SuppliersFolder);
// Raises "Invalid supplier name <name>" (control characters escaped).
[[noreturn]] void RaiseInvalidSupplierName(std::string_view SupplierName);

} // namespace ombrel
