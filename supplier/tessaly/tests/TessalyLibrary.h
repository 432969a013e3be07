// Tessaly.so as an outside program sees it: loaded with dlopen, its 17 procedures bound by name,
// its records declared here from the published layout (no project header is used).
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaly_test {

using Str = char16_t*;

struct ItemParameter {
    Str Name, Value, ParamUnit;
};

// Field order and types are the binary contract: records are read straight from the library's
// memory, so a field moved or resized here makes all later ones read wrong bytes.
struct SourceRecord {
    Str SupplierName, SupplierSource, SupplierPartNumber, ManufacturerName, ManufacturerPartNumber, RoHS, Description,
        Category;
    int32_t SupportingDocumentsCount;
    Str* SupportingDocuments;
    int32_t UnitPriceCount;
    Str* Pricing;
    int32_t* BreakQuantity;
    int32_t QuantityInStock;
    int32_t ParametersCount;
    ItemParameter* Parameters;
    Str ProductPhotoURL, Currency;
    int32_t AvailabilityCount;
    Str* Availability;
    int32_t* AvailabilityQuantity;
};
// With 8-byte pointers, the eight leading strings take 64 bytes. Each count followed directly by a
// pointer gets 4 bytes of padding, while QuantityInStock and ParametersCount share one 8-byte slot
// at 104. The last pointer starts at 152 and ends at 160.
static_assert(sizeof(SourceRecord) == 160);

struct SupplierInfo {
    Str Name;
    uint8_t Enabled;
};

// The cast gives the value the signed type the procedures return, so results compare with it
// directly; it is negative, like every failing HRESULT.
constexpr int32_t Failure = static_cast<int32_t>(0x8000FFFFu);

// A BSTR's text, taken by its length prefix (so NULs inside are kept); null is empty.
inline std::u16string Text(const char16_t* bstr) {
    if (bstr == nullptr)
        return {};
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const char*>(bstr) - 4, 4);
    // The prefix counts bytes, not characters: a prefix of 8 gives four UTF-16 units. The
    // terminating NUL is not included in it.
    return std::u16string(bstr, bytes / 2);
}

// The element count in front of a counted array.
inline int32_t ArrayCount(const void* first) {
    // An empty array is passed as null and has no header to read.
    if (first == nullptr)
        return 0;
    int32_t count;
    std::memcpy(&count, static_cast<const char*>(first) - 4, 4);
    return count;
}

// The reference count lies 4 bytes before the length, so 8 before the first element. Unlike
// ArrayCount this has no null case: pass only an array that exists.
inline int32_t ArrayRefCount(const void* first) {
    int32_t refs;
    std::memcpy(&refs, static_cast<const char*>(first) - 8, 4);
    return refs;
}

// Loads the library and binds its procedures in the constructor, so an object that exists has all
// its pointers set. The destructor does not unload the module, and copies of the pointers
// therefore outlive the object.
class TessalyLibrary {
public:
    using Init = int32_t (*)(const char16_t*, int32_t*);
    using InitSingle = int32_t (*)(const char16_t*, const char16_t*, int32_t*);
    using Fin = int32_t (*)(int32_t*);
    using InitInfo = int32_t (*)(int32_t, int32_t*);
    using Next = int32_t (*)(int32_t, void**, uint8_t*);
    using SetInfo = int32_t (*)(int32_t, const char16_t*, const char16_t*, uint8_t*);
    using FinList = int32_t (*)(int32_t);
    using InitMpn = int32_t (*)(int32_t, const char16_t*, int32_t*);
    using InitSpn = int32_t (*)(int32_t, const char16_t*, uint32_t, int32_t*);
    using InitKeyword = int32_t (*)(int32_t, const char16_t*, int32_t, int32_t, uint32_t, intptr_t, intptr_t, int32_t*);
    using InitSupplierKeyword = int32_t (*)(int32_t, const char16_t*, const char16_t*, int32_t, int32_t, uint32_t,
                                            intptr_t, intptr_t, int32_t*);

    // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here
    // rather than at a first call. RTLD_LOCAL keeps its symbols from serving libraries loaded
    // later.
    explicit TessalyLibrary(const char* path) : module_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        if (module_ == nullptr)
            throw std::runtime_error(dlerror());
        Bind(Initialize, "Suppliers_Initialize");
        Bind(InitializeSingle, "Suppliers_Initialize_Single");
        Bind(Finalize, "Suppliers_Finalize");
        Bind(InitializeInfo, "Suppliers_Initialize_Info");
        Bind(GetNextInfo, "Suppliers_GetNext_Info");
        Bind(SetInfo_, "Suppliers_Set_Info");
        Bind(FinalizeInfo, "Suppliers_Finalize_Info");
        Bind(InitializeMpn, "Suppliers_Initialize_SearchByMyManufacturePartNumber");
        Bind(GetNextMpn, "Suppliers_Getnext_SearchByMyManufacturePartNumber");
        Bind(FinalizeMpn, "Suppliers_Finalize_SearchByMyManufacturePartNumber");
        Bind(InitializeSpn, "Suppliers_Initialize_SearchByMySupplierPartNumber");
        Bind(GetNextSpn, "Suppliers_Getnext_SearchByMySupplierPartNumber");
        Bind(FinalizeSpn, "Suppliers_Finalize_SearchByMySupplierPartNumber");
        Bind(InitializeKeyword, "Suppliers_Initialize_SearchByMyKeyword");
        Bind(InitializeSupplierKeyword, "Suppliers_Initialize_SearchSupplierByMyKeyword");
        Bind(GetNextKeyword, "Suppliers_Getnext_SearchByMyKeyword");
        Bind(FinalizeKeyword, "Suppliers_Finalize_SearchByMyKeyword");
    }

    Init Initialize;
    InitSingle InitializeSingle;
    Fin Finalize;
    InitInfo InitializeInfo;
    Next GetNextInfo;
    // The trailing underscore keeps the member apart from the SetInfo type alias.
    SetInfo SetInfo_;
    FinList FinalizeInfo;
    InitMpn InitializeMpn;
    Next GetNextMpn;
    FinList FinalizeMpn;
    InitSpn InitializeSpn;
    Next GetNextSpn;
    FinList FinalizeSpn;
    InitKeyword InitializeKeyword;
    InitSupplierKeyword InitializeSupplierKeyword;
    Next GetNextKeyword;
    FinList FinalizeKeyword;

    // Every record of a list (valid until the list is finalized).
    template <class Record>
    std::vector<Record> Drain(int32_t list, Next next) {
        // The procedure must belong to the kind of list given, and Record must be the type it
        // hands out, as the cast from void* checks neither. Records are copied shallowly, so their
        // strings and arrays still point into the list. A nonzero status ends the loop just as
        // found 0 does, returning what was read so far.
        std::vector<Record> records;
        void* item = nullptr;
        uint8_t found = 0;
        while (next(list, &item, &found) == 0 && found)
            records.push_back(*static_cast<Record*>(item));
        return records;
    }

private:
    // The cast takes its type from the slot, and dlsym knows only names, so a signature that
    // differs from the exported one goes unnoticed until the call. A missing name throws, which
    // makes the constructor fail.
    template <class F>
    void Bind(F& slot, const char* name) {
        slot = reinterpret_cast<F>(dlsym(module_, name));
        if (slot == nullptr)
            throw std::runtime_error(std::string("missing export ") + name);
    }

    void* module_;
};

} // namespace tessaly_test
