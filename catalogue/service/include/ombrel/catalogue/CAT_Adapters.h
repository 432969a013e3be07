#pragma once
// The catalogue's table adapters: one per table record, each reading one column table (column,
// value kind, record member, special rule) for all four of its operations. Adapters hold no
// state; each class has one static instance, its class reference. RegisterAllAdapters enters
// them into the adapter registry at start-up, before any request thread runs.

#include <cstdint>
#include <string>
#include <vector>

#include <ombrel/catalogue/CAT_Records.h>
#include <ombrel/api/_jrv_API_AbstractObjectAdapters.h>

namespace ombrel {

// How a column departs from binding and reading its member by the member's kind.
enum class TCatalogueColumnRule : std::uint8_t {
    crPlain,
    // Bound cut to its first 255 characters (code points, never inside one); SetFields writes it
    // whole.
    crDescriptionCut,
    // The Boolean as the text "1" (any non-zero value) or "0"; read back by AdapterStringToBoolean.
    crFlagText,
    // Bound as a BLOB of the text's bytes on Oracle, as text elsewhere; SetFields writes text.
    crOracleBlob,
    // In the statements, with no member: bound as NULL, never read.
    crUnbound,
    // Bound as a parameter only: SetFields does not write it.
    crParametersOnly,
};

struct TCatalogueColumn {
    // The column's name is the field's; an unbound column has no accessor.
    TFieldInfo Field;
    TCatalogueColumnRule Rule = TCatalogueColumnRule::crPlain;
};

using TCatalogueColumns = std::vector<TCatalogueColumn>;

// The own columns of Record's table, in table order (defined for the twelve table records).
template <class Record>
const TCatalogueColumns& CatalogueColumns();

// The adapter of CAT_Record: no table; every operation is the base's.
class CAT_RecordAdapter : public JRV_ObjectAdapter {
public:
    static const CAT_RecordAdapter& Instance();
    TClass GetAPIClass() const override;
};

// The adapter of one table record: the base columns, then, for a record of its class, the
// record's own columns from CatalogueColumns<Record>().
template <class Record>
class CAT_TableAdapter : public CAT_RecordAdapter {
public:
    static const CAT_TableAdapter& Instance();
    TClass GetAPIClass() const override { return Record::StaticClass(); }
    // The table is named after the record class.
    std::string GetTableName() const override { return std::string(Record::StaticClass()->Name); }
    std::string UpdateTableName() const override { return GetTableName(); }
    void GetFieldsAndParameters(const JRV_Object* Entity, std::vector<std::string>& Columns, bool IsInsert,
                                std::vector<std::string>& Parameters) const override;
    void SetParameters(const JRV_Object* Entity, TAnyDBRecordset& RecordSet, bool IsInsert) const override;
    void SetFields(const JRV_Object* Entity, TAnyDBRecordset& RecordSet, bool IsInsert) const override;
    void ImportFromRow(JRV_Object* Entity, TRowFields& Row) const override;
};

using CAT_MOrganizationAdapter = CAT_TableAdapter<CAT_MOrganization>;
using CAT_MOrganizationSynonymAdapter = CAT_TableAdapter<CAT_MOrganizationSynonym>;
using CAT_SOrganizationAdapter = CAT_TableAdapter<CAT_SOrganization>;
using CAT_MItemCategoryAdapter = CAT_TableAdapter<CAT_MItemCategory>;
using CAT_MItemAdapter = CAT_TableAdapter<CAT_MItem>;
using CAT_SItemCategoryAdapter = CAT_TableAdapter<CAT_SItemCategory>;
using CAT_SItemAdapter = CAT_TableAdapter<CAT_SItem>;
using CAT_SItemHistoryAdapter = CAT_TableAdapter<CAT_SItemHistory>;
using CAT_SItemPricingAdapter = CAT_TableAdapter<CAT_SItemPricing>;
using CAT_SupplierAdapter = CAT_TableAdapter<CAT_Supplier>;
using CAT_SupplierOptionsAdapter = CAT_TableAdapter<CAT_SupplierOptions>;
using CAT_MItemUpdateHistoryAdapter = CAT_TableAdapter<CAT_MItemUpdateHistory>;

// Adds the thirteen catalogue adapters to the registry, CAT_RecordAdapter first.
void RegisterAllAdapters();

// Text cut to its first MaxChars UTF-8 characters; the bytes are kept as they are.
std::string CutToCharacters(std::string_view Text, std::size_t MaxChars);

} // namespace ombrel
