// Enumerations of the application catalogue: how the application is hosted, how its items may
// be cached, the generic column types of its tables and the page layout choices; the order of
// its names.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ombrel {

// Names ordered without regard to the case of A to Z.
struct TCatalogCaseLess {
    // Two names that differ only in the case of A to Z are equivalent here, neither being less
    // than the other, so a map or set ordered by this struct keeps just one of them. The struct
    // declares no is_transparent, so a standard map with std::string keys is searched with a
    // std::string, not with a bare string_view.
    bool operator()(std::string_view a, std::string_view b) const;
};

// The one-byte base type lets a cast from a number outside 0 to 3 compile and give a value with no
// name, so check the range before casting.
enum TXAppType : uint8_t { xtStandAlone = 0, xtYarquenPlugin = 1, xtIISPlugin = 2, xtApachePlugin = 3 };

// These numbers are not the stored ones: stored 0 means allowed, which is 1 here. Convert with
// BrowserCachingFromStored, since a plain cast would turn a stored 0 into bcsAuto.
enum TBrowserCachingStyle : uint8_t { bcsAuto = 0, bcsAllowed = 1, bcsForbidden = 2 };

// The stored browser-caching value of a field or document: 0 allowed, 1 forbidden, other auto.
constexpr TBrowserCachingStyle BrowserCachingFromStored(int32_t Stored) {
    // Stored 0 gives bcsAllowed (1) and stored 1 gives bcsForbidden (2); 2, -1 or another number
    // falls through to bcsAuto (0), so no input fails.
    return Stored == 0 ? bcsAllowed : Stored == 1 ? bcsForbidden : bcsAuto;
}

// Zero is frkNone, so a value-initialised kind means no relationship.
enum TFieldRelationshipKind : uint8_t { frkNone = 0, frkRelationship = 1, frkLookup = 2 };

enum TWebPageAlignment : uint8_t { paLeft = 0, paRight = 1, paCenter = 2, paStretched = 3, paHStretched = 4 };

// The values are implicit positions, from gdtYesNo = 0 to gdtManualGUIDOctets = 27. Inserting a
// type in the middle renumbers those after it. Related types are not always adjacent: the GUID
// types sit at 15 and 25 to 27, so test them by name, not by range.
enum TGenericDBDataType : uint8_t {
    gdtYesNo,
    gdtText,
    gdtInteger,
    gdtSmallInt,
    gdtBigInt,
    gdtSingle,
    gdtDouble,
    gdtFixedDecimal,
    gdtCurrency,
    gdtDate,
    gdtTimeStamp,
    gdtTime,
    gdtTimeStampFloat,
    gdtTimeFloat,
    gdtHyperLink,
    gdtAutoNumberGUIDString,
    gdtAutoNumberInt,
    gdtMemo,
    gdtBlob,
    gdtPicture,
    gdtLinkedPicture,
    gdtMultiMedia,
    gdtLinkedMultiMedia,
    gdtDocument,
    gdtLinkedDocument,
    gdtManualGUIDString,
    gdtAutoNumberGUIDOctets,
    gdtManualGUIDOctets
};

// Entry n is the name of the enumerator with value n: gdtMemo is 17, and entry 17 is "gdtMemo".
// Change both lists together. A 29th name fails to compile until the size is raised, but a missing
// name leaves an empty last entry and swapped names compile unnoticed.
inline constexpr std::array<std::string_view, 28> cGenericDBDataTypeStrings = {"gdtYesNo",
                                                                               "gdtText",
                                                                               "gdtInteger",
                                                                               "gdtSmallInt",
                                                                               "gdtBigInt",
                                                                               "gdtSingle",
                                                                               "gdtDouble",
                                                                               "gdtFixedDecimal",
                                                                               "gdtCurrency",
                                                                               "gdtDate",
                                                                               "gdtTimeStamp",
                                                                               "gdtTime",
                                                                               "gdtTimeStampFloat",
                                                                               "gdtTimeFloat",
                                                                               "gdtHyperLink",
                                                                               "gdtAutoNumberGUIDString",
                                                                               "gdtAutoNumberInt",
                                                                               "gdtMemo",
                                                                               "gdtBlob",
                                                                               "gdtPicture",
                                                                               "gdtLinkedPicture",
                                                                               "gdtMultiMedia",
                                                                               "gdtLinkedMultiMedia",
                                                                               "gdtDocument",
                                                                               "gdtLinkedDocument",
                                                                               "gdtManualGUIDString",
                                                                               "gdtAutoNumberGUIDOctets",
                                                                               "gdtManualGUIDOctets"};

} // namespace ombrel

namespace ombrel {

// How a handler lets browsers and proxies cache what it serves.
enum TBrowserCacheStyle : uint8_t { ccNoStore = 0, ccPrivate = 1, ccPublic = 2, ccNoCache = 3 };

} // namespace ombrel
