#pragma once
// The catalogue's request handlers: one per table record. They take the generic behaviour of
// JRV_ObjectRequestHandler; all normalise a written record's natural key and stamp records with
// UTC times and the current user, and the manufactured-item handler seeds update history for a
// new item. Handlers hold no state: each class has one static instance, its class reference, and
// any request thread may call it.
// RegisterAllRequestHandlers enters them into the registry at start-up, for callers that name a
// class at run time; a caller that knows the record class when it compiles takes its handler
// from CAT_RequestHandlerOf, and the handler reads through its table's adapter directly.

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/catalogue/CAT_Records.h>
#include <ombrel/api/_jrv_API_AbstractRequestHandlers.h>

namespace ombrel {

// Puts the natural key of a catalogue record (the HRID of organisations, categories and supplier
// sources, the SKU of items) in the form NormalizeNaturalKey gives; a key it refuses raises
// EActionFailed "<Caption> <field> can not hold control characters" (or "is not UTF-8 text").
// Other records pass unchanged.
void NormalizeRecordKey(JRV_Object& Object);

class CAT_RecordRequestHandler : public JRV_ObjectRequestHandler {
public:
    // Add and update: the record's natural key normalised (NormalizeRecordKey), a refused key
    // raises. Add: the new-object checks of the base, then both times set to now (UTC) and both
    // user GUIDs to the current user. Every other kind: the modification stamp.
    void PreprocessObject(TActionRequest& Request, TActionKind Kind, JRV_Object& Object) const override;
    TClass GetAPIClass() const override;
};

template <class Record>
class CAT_TableRequestHandler : public CAT_RecordRequestHandler {
public:
    TClass GetAPIClass() const override { return Record::StaticClass(); }
    const JRV_ObjectAdapter* Adapter() const override { return &CAT_TableAdapter<Record>::Instance(); }
};

using CAT_MOrganizationRequestHandler = CAT_TableRequestHandler<CAT_MOrganization>;
using CAT_MOrganizationSynonymRequestHandler = CAT_TableRequestHandler<CAT_MOrganizationSynonym>;
using CAT_SOrganizationRequestHandler = CAT_TableRequestHandler<CAT_SOrganization>;
using CAT_MItemCategoryRequestHandler = CAT_TableRequestHandler<CAT_MItemCategory>;
using CAT_SItemCategoryRequestHandler = CAT_TableRequestHandler<CAT_SItemCategory>;
using CAT_SItemRequestHandler = CAT_TableRequestHandler<CAT_SItem>;
using CAT_SItemHistoryRequestHandler = CAT_TableRequestHandler<CAT_SItemHistory>;
using CAT_SupplierRequestHandler = CAT_TableRequestHandler<CAT_Supplier>;
using CAT_SupplierOptionsRequestHandler = CAT_TableRequestHandler<CAT_SupplierOptions>;
using CAT_MItemUpdateHistoryRequestHandler = CAT_TableRequestHandler<CAT_MItemUpdateHistory>;

// Manufactured items: after a successful add, one update-history row per supplier source (the
// first page of the sources' get), dated a year before the local now, so the price refresh
// finds the new item due. A failed read or history add leaves the item added and the answer
// unchanged.
class CAT_MItemRequestHandler : public CAT_TableRequestHandler<CAT_MItem> {
public:
    std::string DoAddObject(TActionRequest& Request, JRV_Object& Object) const override;
};

// Price breaks: an add or update whose Price is not a finite number of 0 or more, or whose
// BreakQuantity is negative, is refused (EActionFailed) before anything is written (a nil value
// stays allowed: it stores NULL).
class CAT_SItemPricingRequestHandler : public CAT_TableRequestHandler<CAT_SItemPricing> {
public:
    void PreprocessObject(TActionRequest& Request, TActionKind Kind, JRV_Object& Object) const override;
};

// The handler class of a table record: its own where it has one, else the table's.
template <class Record>
struct CAT_RequestHandlerClass {
    using Type = CAT_TableRequestHandler<Record>;
};
template <>
struct CAT_RequestHandlerClass<CAT_MItem> {
    using Type = CAT_MItemRequestHandler;
};
template <>
struct CAT_RequestHandlerClass<CAT_SItemPricing> {
    using Type = CAT_SItemPricingRequestHandler;
};

// The one instance of Record's handler, the one the registry holds for its class.
template <class Record>
const JRV_ObjectRequestHandler& CAT_RequestHandlerOf() {
    return *RequestHandlerClassOf<typename CAT_RequestHandlerClass<Record>::Type>();
}

// Days before the local now at which a new item's update history is dated.
inline constexpr double cSeededRefreshAgeDays = 365.0;

// Adds the thirteen catalogue handlers to the registry, CAT_RecordRequestHandler first.
void RegisterAllRequestHandlers();

} // namespace ombrel
