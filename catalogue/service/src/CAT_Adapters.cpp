/*
 * Moves catalogue records between objects and database rows by one column table per record class.
 * Each table entry pairs a column with a record member and, where plain binding is not enough, a
 * rule. CAT_TableAdapter lets the base adapter do its part first, then walks the table to list
 * columns and parameters, to bind them through BindColumn, or to fill the record through
 * ReadColumn. Adapters and tables are built at first use and stay constant afterwards.
 * RegisterAllAdapters hands the adapters to the adapter manager.
 */
#include <ombrel/catalogue/CAT_Adapters.h>

#include <ombrel/runtime/NilValues.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/data/ZeosConnector.h>

namespace ombrel {

namespace {

using Rule = TCatalogueColumnRule;

// Counted in characters, not bytes: a text of 255 two-byte characters keeps all its 510 bytes.
constexpr std::size_t DescriptionChars = 255;

// Describes a column with no record member behind it. Only the name and the rule are filled in, so
// code that meets crUnbound has to leave before it calls Ref; BindColumn and ReadColumn both
// return early.
TCatalogueColumn Unbound(std::string_view Name) {
    TCatalogueColumn C;
    C.Field.Name = Name;
    C.Rule = Rule::crUnbound;
    return C;
}

// A record set without a connection counts as not Oracle, and the BLOB rule then falls back to
// plain binding.
bool IsOracle(const TAnyDBRecordset& RecordSet) {
    return RecordSet.Connection && RecordSet.Connection->GetProperty_ServiceConnector().InheritsFrom(
                                       TZeosOracleServiceConnector::StaticClass());
}

// Forms the parameter name, so SKU becomes pSKU. GetFieldsAndParameters lists this name and
// SetParameters looks it up again, so both have to form it the same way.
std::string ParameterName(const TCatalogueColumn& C) { return "p" + std::string(C.Field.Name); }

// Binds one own column of Entity to Target (a parameter or a field) by its rule.
void BindColumn(const TCatalogueColumn& C, const JRV_Object& Entity, TAnyDBRecordset& RecordSet, TAnyDBColumn& Target,
                bool AsParameter) {
    TSerializable& E = const_cast<JRV_Object&>(Entity);
    switch (C.Rule) {
    case Rule::crUnbound:
        // The column is still listed by GetFieldsAndParameters, so its parameter needs a value
        // too.
        Target.SetProperty_IsNull(true);
        return;
    case Rule::crFlagText:
        // The nil Boolean of a JSON record is non-zero and stores "1".
        Target.SetProperty_AsString(AdapterBooleanToString(C.Field.Ref<std::uint8_t>(E) != 0));
        return;
    case Rule::crDescriptionCut: {
        const std::string& Text = C.Field.Ref<std::string>(E);
        // Only a real text bound to a parameter is shortened. A nil text, or one bound to a field,
        // goes on to BindFieldValue uncut: 300 characters become 255 for a parameter and stay 300
        // for a field.
        if (AsParameter && Text != NilString) {
            Target.SetProperty_AsString(GetNotNullStringPerDBType(RecordSet, CutToCharacters(Text, DescriptionChars)));
            return;
        }
        break;
    }
    case Rule::crOracleBlob: {
        const std::string& Text = C.Field.Ref<std::string>(E);
        // The BLOB goes to the statement's parameter beneath the record set's parameter.
        auto* StatementParameter = dynamic_cast<TZeosDBParameter*>(&Target);
        // All four conditions must hold. The cast above yields null when the target is not a
        // TZeosDBParameter; then, as on other databases, the text is bound by BindFieldValue like
        // an ordinary column.
        if (AsParameter && Text != NilString && IsOracle(RecordSet) && StatementParameter) {
            StatementParameter->Param().SetBlob(Text);
            return;
        }
        break;
    }
    default:
        break;
    }
    BindFieldValue(C.Field, Entity, Target);
}

// Fills one own member from the row. Only two rules matter on reading: cut descriptions, BLOB
// texts and crParametersOnly columns come back through the plain ReadFieldValue.
void ReadColumn(const TCatalogueColumn& C, JRV_Object& Entity, TRowFields& Row) {
    switch (C.Rule) {
    case Rule::crUnbound:
        return;
    case Rule::crFlagText: {
        const TAnyDBField& F = Row[C.Field.Name];
        // A null column reads as 0, and the null test comes first so that the text of a null field
        // is not converted. The expression is a bool, so the byte becomes 0 or 1 and no other
        // value.
        C.Field.Ref<std::uint8_t>(Entity) = !F.GetProperty_IsNull() && AdapterStringToBoolean(F.GetProperty_AsString());
        return;
    }
    default:
        ReadFieldValue(C.Field, Entity, Row[C.Field.Name]);
    }
}

} // namespace

// Shortens UTF-8 text without splitting a character, by counting the bytes that start one. With
// MaxChars 2, the bytes 61 C3 B1 62 start characters at offsets 0, 1 and 3; at offset 3 two are
// already counted, so the first three bytes are returned. Text of MaxChars characters or fewer
// comes back whole, and a MaxChars of 0 gives an empty result.
std::string CutToCharacters(std::string_view Text, std::size_t MaxChars) {
    std::size_t Chars = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        // A byte that does not continue a character starts the next one.
        if ((static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80 && Chars++ == MaxChars)
            return std::string(Text.substr(0, I));
    }
    return std::string(Text);
}

const CAT_RecordAdapter& CAT_RecordAdapter::Instance() {
    // Built at the first call, which C++ guards against concurrent callers, and kept until the
    // program exits, so the pointer given to the adapter manager stays valid.
    static const CAT_RecordAdapter Adapter;
    return Adapter;
}

TClass CAT_RecordAdapter::GetAPIClass() const { return CAT_Record::StaticClass(); }

template <class Record>
const CAT_TableAdapter<Record>& CAT_TableAdapter<Record>::Instance() {
    static const CAT_TableAdapter Adapter;
    return Adapter;
}

template <class Record>
void CAT_TableAdapter<Record>::GetFieldsAndParameters(const JRV_Object* Entity, std::vector<std::string>& Columns,
                                                      bool IsInsert, std::vector<std::string>& Parameters) const {
    // The base columns go first. The loop below adds one entry to each vector per column, so the
    // record's own columns and parameters stay paired by position.
    CAT_RecordAdapter::GetFieldsAndParameters(Entity, Columns, IsInsert, Parameters);
    // An entity that is not a Record gets only what the base adapter did; one of a class derived
    // from Record passes. The same test guards binding, so listed and bound parameters agree.
    if (!dynamic_cast<const Record*>(Entity))
        return;
    for (const TCatalogueColumn& C : CatalogueColumns<Record>()) {
        Columns.emplace_back(C.Field.Name);
        Parameters.push_back(ParameterName(C));
    }
}

template <class Record>
void CAT_TableAdapter<Record>::SetParameters(const JRV_Object* Entity, TAnyDBRecordset& RecordSet,
                                             bool IsInsert) const {
    CAT_RecordAdapter::SetParameters(Entity, RecordSet, IsInsert);
    if (!dynamic_cast<const Record*>(Entity))
        return;
    for (const TCatalogueColumn& C : CatalogueColumns<Record>())
        BindColumn(C, *Entity, RecordSet, RecordSet.ParamByName(ParameterName(C)), true);
}

template <class Record>
void CAT_TableAdapter<Record>::SetFields(const JRV_Object* Entity, TAnyDBRecordset& RecordSet, bool IsInsert) const {
    CAT_RecordAdapter::SetFields(Entity, RecordSet, IsInsert);
    if (!dynamic_cast<const Record*>(Entity))
        return;
    for (const TCatalogueColumn& C : CatalogueColumns<Record>())
        if (C.Rule != Rule::crParametersOnly)
            BindColumn(C, *Entity, RecordSet, RecordSet.FieldByName(C.Field.Name), false);
}

template <class Record>
void CAT_TableAdapter<Record>::ImportFromRow(JRV_Object* Entity, TRowFields& Row) const {
    CAT_RecordAdapter::ImportFromRow(Entity, Row);
    if (!ObjectAs<Record>(Entity))
        return;
    for (const TCatalogueColumn& C : CatalogueColumns<Record>())
        ReadColumn(C, *Entity, Row);
}

// Column tables -----------------------------------------------------------------------------

template <>
const TCatalogueColumns& CatalogueColumns<CAT_MOrganization>() {
    using R = CAT_MOrganization;
    // A function-local static, built once and then shared by all calls. Its order is the order in
    // which columns and parameters are listed. The nested MItemCategories list has no entry, so
    // this adapter neither stores nor loads it.
    static const TCatalogueColumns Columns{{Field<&R::OrganizationGUID>("OrganizationGUID")},
                                           {Field<&R::Name>("Name")},
                                           {Field<&R::Description>("Description")},
                                           {Field<&R::URL>("URL")},
                                           {Field<&R::LogoURL>("LogoURL")}};
    return Columns;
}

template <>
const TCatalogueColumns& CatalogueColumns<CAT_MOrganizationSynonym>() {
    using R = CAT_MOrganizationSynonym;
    static const TCatalogueColumns Columns{{Field<&R::MOrganizationGUID>("MOrganizationGUID")},
                                           {Field<&R::Name>("Name")}};
    return Columns;
}

template <>
const TCatalogueColumns& CatalogueColumns<CAT_SOrganization>() {
    using R = CAT_SOrganization;
    // Active has no member in this table: it is written as null and passed over on reading.
    static const TCatalogueColumns Columns{{Field<&R::OrganizationGUID>("OrganizationGUID")},
                                           {Field<&R::SupplierGUID>("SupplierGUID")},
                                           {Field<&R::Name>("Name")},
                                           {Field<&R::Description>("Description")},
                                           {Field<&R::URL>("URL")},
                                           {Field<&R::LogoURL>("LogoURL")},
                                           Unbound("Active")};
    return Columns;
}

template <>
const TCatalogueColumns& CatalogueColumns<CAT_MItemCategory>() {
    using R = CAT_MItemCategory;
    static const TCatalogueColumns Columns{{Field<&R::Name>("Name")},
                                           {Field<&R::Description>("Description")},
                                           {Field<&R::URL>("URL")},
                                           {Field<&R::OrganizationGUID>("OrganizationGUID")},
                                           {Field<&R::ParentMItemCategoryGUID>("ParentMItemCategoryGUID")}};
    return Columns;
}

template <>
const TCatalogueColumns& CatalogueColumns<CAT_MItem>() {
    using R = CAT_MItem;
    static const TCatalogueColumns Columns{{Field<&R::Name>("Name")},
                                           {Field<&R::SKU>("SKU")},
                                           {Field<&R::Description>("Description")},
                                           {Field<&R::URL>("URL")},
                                           {Field<&R::MItemCategoryGUID>("MItemCategoryGUID")},
                                           {DateTimeField<&R::RefreshDate>("RefreshDate")}};
    return Columns;
}

template <>
const TCatalogueColumns& CatalogueColumns<CAT_SItemCategory>() {
    using R = CAT_SItemCategory;
    static const TCatalogueColumns Columns{{Field<&R::Name>("Name")},
                                           {Field<&R::Description>("Description")},
                                           {Field<&R::URL>("URL")},
                                           {Field<&R::SOrganizationGUID>("SOrganizationGUID")},
                                           {Field<&R::ParentSItemCategoryGUID>("ParentSItemCategoryGUID")}};
    return Columns;
}

template <>
const TCatalogueColumns& CatalogueColumns<CAT_SItem>() {
    using R = CAT_SItem;
    // Two columns depart from plain binding: Description is cut when it is a parameter, and
    // PricingLastCheckedAt is written only as a parameter. organizationName and SItemHistory have
    // no column here.
    static const TCatalogueColumns Columns{
        {Field<&R::SKU>("SKU")},
        {Field<&R::Description>("Description"), Rule::crDescriptionCut},
        {Field<&R::URL>("URL")},
        {Field<&R::ImageURL>("ImageURL")},
        {Field<&R::MItemGUID>("MItemGUID")},
        {Field<&R::SItemCategoryGUID>("SItemCategoryGUID")},
        {DateTimeField<&R::PricingLastCheckedAt>("PricingLastCheckedAt"), Rule::crParametersOnly}};
    return Columns;
}

template <>
const TCatalogueColumns& CatalogueColumns<CAT_SItemHistory>() {
    using R = CAT_SItemHistory;
    static const TCatalogueColumns Columns{{Field<&R::SItemGUID>("SItemGUID")},
                                           {Field<&R::AvailableQuantity>("AvailableQuantity")},
                                           {Field<&R::Currency>("Currency")}};
    return Columns;
}

template <>
const TCatalogueColumns& CatalogueColumns<CAT_SItemPricing>() {
    using R = CAT_SItemPricing;
    static const TCatalogueColumns Columns{{Field<&R::SItemHistoryGUID>("SItemHistoryGUID")},
                                           {Field<&R::BreakQuantity>("BreakQuantity")},
                                           {Field<&R::Price>("Price")}};
    return Columns;
}

template <>
const TCatalogueColumns& CatalogueColumns<CAT_Supplier>() {
    using R = CAT_Supplier;
    static const TCatalogueColumns Columns{{Field<&R::Name>("Name")},
                                           {Field<&R::Description>("Description")},
                                           {Field<&R::IsActive>("IsActive"), Rule::crFlagText}};
    return Columns;
}

template <>
const TCatalogueColumns& CatalogueColumns<CAT_SupplierOptions>() {
    using R = CAT_SupplierOptions;
    static const TCatalogueColumns Columns{{Field<&R::SupplierGUID>("SupplierGUID")},
                                           {Field<&R::Data>("Data"), Rule::crOracleBlob},
                                           {Field<&R::FileName>("FileName")},
                                           {Field<&R::Interval>("Interval")}};
    return Columns;
}

template <>
const TCatalogueColumns& CatalogueColumns<CAT_MItemUpdateHistory>() {
    using R = CAT_MItemUpdateHistory;
    static const TCatalogueColumns Columns{{Field<&R::SupplierGUID>("SupplierGUID")},
                                           {Field<&R::MItemGUID>("MItemGUID")},
                                           {DateTimeField<&R::RefreshDate>("RefreshDate")}};
    return Columns;
}

// The adapter's member templates are defined in this file, so each record class is instantiated
// here for other files to link against. A new class needs a column table above, a line here and a
// registration below.
template class CAT_TableAdapter<CAT_MOrganization>;
template class CAT_TableAdapter<CAT_MOrganizationSynonym>;
template class CAT_TableAdapter<CAT_SOrganization>;
template class CAT_TableAdapter<CAT_MItemCategory>;
template class CAT_TableAdapter<CAT_MItem>;
template class CAT_TableAdapter<CAT_SItemCategory>;
template class CAT_TableAdapter<CAT_SItem>;
template class CAT_TableAdapter<CAT_SItemHistory>;
template class CAT_TableAdapter<CAT_SItemPricing>;
template class CAT_TableAdapter<CAT_Supplier>;
template class CAT_TableAdapter<CAT_SupplierOptions>;
template class CAT_TableAdapter<CAT_MItemUpdateHistory>;

void RegisterAllAdapters() {
    // The manager receives pointers to static objects, so it must not free them. The base adapter
    // is registered beside the twelve table adapters.
    TObjectAdapterManager& Registry = GetAdapterManager();
    Registry.AddAdapter(&CAT_RecordAdapter::Instance());
    Registry.AddAdapter(&CAT_MOrganizationAdapter::Instance());
    Registry.AddAdapter(&CAT_MOrganizationSynonymAdapter::Instance());
    Registry.AddAdapter(&CAT_SOrganizationAdapter::Instance());
    Registry.AddAdapter(&CAT_MItemCategoryAdapter::Instance());
    Registry.AddAdapter(&CAT_MItemAdapter::Instance());
    Registry.AddAdapter(&CAT_SItemCategoryAdapter::Instance());
    Registry.AddAdapter(&CAT_SItemAdapter::Instance());
    Registry.AddAdapter(&CAT_SItemHistoryAdapter::Instance());
    Registry.AddAdapter(&CAT_SItemPricingAdapter::Instance());
    Registry.AddAdapter(&CAT_SupplierAdapter::Instance());
    Registry.AddAdapter(&CAT_SupplierOptionsAdapter::Instance());
    Registry.AddAdapter(&CAT_MItemUpdateHistoryAdapter::Instance());
}

} // namespace ombrel
