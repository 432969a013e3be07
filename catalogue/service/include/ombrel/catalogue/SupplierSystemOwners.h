#pragma once
// Owners of the supplier system's managers and lists: each holds one handle with the supplier
// system that made it and calls the matching Finalize when it is destroyed, also while an
// exception passes (a failure of that Finalize is logged, never raised from a destructor).
// Finalize() frees early and raises as the operation does. A zero handle is never finalized.
// One thread uses an owner at a time; owners move, never copy.

#include <string_view>

#include <ombrel/catalogue/_RT_Supplier_Procs.h>

namespace ombrel {

// A manager of the supplier system.
class TSupplierManagerOwner {
public:
    TSupplierManagerOwner() = default;
    TSupplierManagerOwner(ISupplierSystem& System, TSupplierHandle Manager) : FSystem(&System), FHandle(Manager) {}
    TSupplierManagerOwner(TSupplierManagerOwner&& Other) noexcept;
    TSupplierManagerOwner& operator=(TSupplierManagerOwner&& Other) noexcept;
    ~TSupplierManagerOwner();

    // A manager over one plug-in file (every brand when BrandName is empty).
    static TSupplierManagerOwner Single(ISupplierSystem& System, std::string_view SupplierLib,
                                        std::string_view BrandName);
    // A manager over every plug-in under Folder.
    static TSupplierManagerOwner All(ISupplierSystem& System, std::string_view Folder);

    TSupplierHandle Handle() const { return FHandle; }
    ISupplierSystem* System() const { return FSystem; }
    void Finalize();

private:
    ISupplierSystem* FSystem = nullptr;
    TSupplierHandle FHandle = 0;
};

// A supplier-information list.
class TSupplierInfoListOwner {
public:
    // Opens the information list of Manager.
    TSupplierInfoListOwner(ISupplierSystem& System, TSupplierHandle Manager);
    TSupplierInfoListOwner(TSupplierInfoListOwner&& Other) noexcept;
    TSupplierInfoListOwner& operator=(TSupplierInfoListOwner&&) = delete;
    ~TSupplierInfoListOwner();

    TSupplierHandle Handle() const { return FHandle; }
    // The next entry, or null at the end (and for a zero list).
    const TSupplierInfo* Next();
    void Finalize();

private:
    ISupplierSystem* FSystem;
    TSupplierHandle FHandle = 0;
};

// The three search families; each walks and frees its lists with its own procedures.
enum class TSupplierSearchKind { skManufacturePartNumber, skSupplierPartNumber, skKeyword };

// A search result list.
class TSupplierResultListOwner {
public:
    TSupplierResultListOwner(ISupplierSystem& System, TSupplierSearchKind Kind, TSupplierHandle List)
        : FSystem(&System), FKind(Kind), FHandle(List) {}
    TSupplierResultListOwner(TSupplierResultListOwner&& Other) noexcept;
    TSupplierResultListOwner& operator=(TSupplierResultListOwner&&) = delete;
    ~TSupplierResultListOwner();

    // The searches; a zero manager gives a zero list, which has no records.
    static TSupplierResultListOwner SearchByManufacturePartNumber(ISupplierSystem& System, TSupplierHandle Manager,
                                                                  std::string_view ManufacturerPartNumber);
    static TSupplierResultListOwner SearchBySupplierPartNumber(ISupplierSystem& System, TSupplierHandle Manager,
                                                               std::string_view SupplierPartNumber,
                                                               std::uint8_t SkipOptions);
    static TSupplierResultListOwner SearchByKeyword(ISupplierSystem& System, TSupplierHandle Manager,
                                                    std::string_view Keywords, std::int32_t RecordCount,
                                                    std::int32_t StartRecord, std::uint8_t SearchFilters);

    TSupplierHandle Handle() const { return FHandle; }
    // The next record, or null at the end (and for a zero list); valid until the list is
    // finalized.
    const TSupplierSourceRecord* Next();
    void Finalize();

private:
    ISupplierSystem* FSystem;
    TSupplierSearchKind FKind;
    TSupplierHandle FHandle = 0;
};

} // namespace ombrel
