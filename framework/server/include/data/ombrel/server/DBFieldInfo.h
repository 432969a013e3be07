// A table column as the catalogue describes it and the data layer reads it: its names, generic
// type, key flag, blob folder, caching and relationship; with the enumerations of those values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ombrel {

// Holds plain data with one conversion and no locking. A column description starts from the
// defaults of its members, and whoever fills it sets each member directly, since nothing here
// checks that they agree with one another. The stored caching number passes through the conversion
// function to become an enumeration value, while the generic type pairs with a name table by
// position. The blob members tell the file container whether a file's bytes sit in the column or
// in a folder.
enum TBrowserCachingStyle : uint8_t { bcsAuto = 0, bcsAllowed = 1, bcsForbidden = 2 };

// The stored browser-caching value of a field or document: 0 allowed, 1 forbidden, other auto.
constexpr TBrowserCachingStyle BrowserCachingFromStored(int32_t Stored) {
    // The stored numbers are not the enumeration's ordinals, so a cast would be wrong: stored 1
    // gives bcsForbidden, whose ordinal is 2, while a cast would give bcsAllowed. Negative and
    // unknown numbers fall through to bcsAuto.
    return Stored == 0 ? bcsAllowed : Stored == 1 ? bcsForbidden : bcsAuto;
}

enum TFieldRelationshipKind : uint8_t { frkNone = 0, frkRelationship = 1, frkLookup = 2 };

// The ordinals run without gaps from 0 to 27 and match positions in cGenericDBDataTypeStrings, so
// a value inserted or moved here needs the same change there.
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

// Entry n names the type with ordinal n: gdtInteger is 2 and entry 2 is "gdtInteger". The compiler
// checks only for too many entries; with too few, the last ones would be empty views.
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

// TDBFileBlob keeps a reference to such an object, not a copy, so the object must outlive every
// container made from it.
class TDBFieldInfo {
public:
    std::string Name, SysName, OriginalName, TableName, TableSysName, DefaultValue;
    bool IsKeyField = false;
    // The default is simply ordinal 0, so a column whose type was never set reads as gdtYesNo.
    TGenericDBDataType DataType = gdtYesNo;
    std::string BlobPath;
    // While true, the container has no linked folder; set to false, files go below BlobPath, which
    // must then name a folder other than the root.
    bool BlobIsEmbedded = true;
    bool SystemField = false; // the name begins with "YRQ$"
    std::string Format;
    // Starts as forbidden, not bcsAuto, so a column left unset is not taken as cacheable by
    // browsers.
    TBrowserCachingStyle BrowserCachingStyle = bcsForbidden;
    bool AllowProxyCaching = false;
    int32_t LifeTimeInServerCache = 0;
    TFieldRelationshipKind FieldRelationshipKind = frkNone;
    std::string RelatedTable, RelatedKeyField, RelatedLabelField;
};

} // namespace ombrel
