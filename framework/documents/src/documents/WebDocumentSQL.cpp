// The SQL texts of a document's band record sets.
#include <ombrel/documents/WebDocument.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/server/ServiceConnector.h>

namespace ombrel {

namespace {

bool Has(const TDatabaseServiceConnector& Connector, TDatabaseCapability Capability) {
    return (Connector.Capabilities() & CapabilityBit(Capability)) != 0;
}

// Trailing blanks, then a final ",", removed.
std::string WithoutTrailingComma(std::string Text) {
    while (!Text.empty() && Text.back() == ' ')
        Text.pop_back();
    if (!Text.empty() && Text.back() == ',')
        Text.pop_back();
    return Text;
}

// The group level of a band type: N for group header or footer N, else 0.
std::int32_t GroupLevel(std::int32_t BandType) {
    if (BandType >= btGroupHeader9 && BandType <= btGroupHeader0)
        return btGroupHeader0 - BandType;
    if (BandType >= btGroupFooter0 && BandType <= btGroupFooter9)
        return BandType - btGroupFooter0;
    return 0;
}

// The table, a query as a derived table, or a table with relationship fields joined to the
// label fields of the tables they relate to; empty when DataSource names none of them. Derived
// tables carry an alias (MySQL refuses them without one), and each related table is joined
// under an alias of its own, so that a field relating to its own table, or two fields to one
// table, name distinct rows.
std::string DerivedTable(const TDatabaseServiceConnector& C, std::string_view DataSource) {
    if (const TQueryData* Query = Catalog().GetProperty_QueryData(DataSource))
        return "(" + Query->SystemSQL + ") " + C.GetSQLID("DerivedTableAlias");
    const TTableData* Table = Catalog().GetProperty_TableData(DataSource);
    if (!Table)
        return {};
    const std::string T = C.GetSQLID(Table->SysName);
    if (!Table->HasRelationshipFields())
        return T;
    std::string Select = "(SELECT ", Joins;
    std::int32_t JoinCount = 0;
    for (const auto& Field : Table->Fields) {
        const std::string F = T + "." + C.GetSQLID(Field->SysName);
        if (Field->FieldRelationshipKind == frkNone) {
            Select += F + ", ";
            continue;
        }
        const TTableData* Related = Catalog().GetProperty_TableData(Field->RelatedTable);
        const TDBFieldInfo* Label = Related ? Related->GetFieldByName(Field->RelatedLabelField) : nullptr;
        const TDBFieldInfo* Key = Related ? Related->GetFieldByName(Field->RelatedKeyField) : nullptr;
        if (!Label)
            continue;
        const bool Guid = Field->DataType == gdtAutoNumberGUIDOctets || Field->DataType == gdtManualGUIDOctets;
        const std::string R = Key ? C.GetSQLID("Related" + IntToStr(++JoinCount)) : C.GetSQLID(Related->SysName);
        Select += C.SQLConcat({Guid ? "GUIDToString(" + F + ")" : F, "':'", R + "." + C.GetSQLID(Label->SysName)}) +
                  " AS " + C.GetSQLID(Field->SysName) + ", ";
        if (Key)
            Joins += " LEFT JOIN " + C.GetSQLID(Related->SysName) + " " + R + " ON " + F + " = " + R + "." +
                     C.GetSQLID(Key->SysName);
    }
    return WithoutTrailingComma(Select) + " FROM " + T + Joins + ") " + C.GetSQLID("DerivedTableAlias");
}

} // namespace

TDatabaseServiceConnector* TWebDocument::GetDBConnector(bool UseDefault) const {
    TDatabaseServiceConnector* Connector = nullptr;
    if (FIsRepeater) {
        if (TTableData* Dataset = Catalog().GetProperty_DatasetData(fDataSource))
            Connector = Dataset->GetProperty_DBServiceConnector();
    } else if (TWebDocumentData* Data = Catalog().GetProperty_DocumentData(DocumentName)) {
        Connector = Data->GetProperty_DBServiceConnector();
    }
    if (!Connector && UseDefault)
        Connector = Catalog().DefaultDBConnector.get();
    return Connector;
}

std::string TWebDocument::GetBandSQL(std::int32_t BandType) const {
    TWebDocumentData* Data = Catalog().GetProperty_DocumentData(DocumentName);
    const TDatabaseServiceConnector* C = GetDBConnector(true);
    if (!C || !Has(*C, dcSupportsSQL))
        return BandType == btDetail ? "Datasource=" + fDataSource + ",Filter=" + fSQLFilter : std::string();
    const std::string Derived = DerivedTable(*C, fDataSource);
    if (Derived.empty())
        return {};
    // Group levels from 9 down to Lowest with an expression: the order list and, for group
    // bands, the group list and the group identifiers.
    auto OrderList = [&](std::int32_t Lowest) {
        std::string List;
        for (std::int32_t Level = 9; Data && Level >= Lowest; --Level) {
            const TDocumentGroup& G = Data->GetProperty_Group(Level);
            if (!G.Expression.empty())
                List += G.Expression + (G.SortType == 1 ? " DESC, " : ", ");
        }
        return WithoutTrailingComma(List);
    };
    const std::string& Filter = FilterSQL();
    if (BandType == btDetail) {
        const TQueryData* Query = Catalog().GetProperty_QueryData(fDataSource);
        const std::string Order = OrderList(0);
        std::string SQL = Query && Order.empty() ? Query->SystemSQL : "SELECT * FROM " + Derived;
        if (Filter.empty())
            return Order.empty() ? SQL : SQL + " ORDER BY " + Order;
        // The filter goes before the ORDER BY, where every database expects it.
        if (Has(*C, dcSimpleFiltering))
            SQL += " WHERE " + Filter;
        else
            SQL = "SELECT * FROM (" + SQL + ") X WHERE " + Filter;
        return Order.empty() ? SQL : SQL + " ORDER BY " + Order;
    }
    if (!Data || BandType < 0 || BandType >= cBandTypeCount || !Bands[BandType])
        return {};
    const std::string Suffix = IntToStr(BandType - btGroupFooter0);
    const TDocumentGroup& Own = Data->GetProperty_Group(GroupLevel(BandType));
    std::string SQL = "SELECT ";
    for (const std::string& Aggregate : Data->AggregateCtrls) {
        const auto Eq = Aggregate.find('=');
        if (Eq != std::string::npos)
            SQL += Aggregate.substr(Eq + 1) + " AS " + C->GetSQLID(Aggregate.substr(0, Eq)) + ", ";
    }
    const TDatabaseServiceConnector* DataConnector = Data->GetProperty_DBServiceConnector();
    if (DataConnector && Has(*DataConnector, dcSupportsCountFunction))
        SQL += "Count(" + Own.Expression + ") AS " + C->GetSQLID("GroupCnt" + Suffix) + ", ";
    else
        SQL += "Sum(1)  AS " + C->GetSQLID("GroupCnt" + Suffix) + ", ";
    std::string Groups;
    const std::int32_t Lowest = GroupLevel(BandType);
    for (std::int32_t Level = 9; Level >= Lowest; --Level) {
        const TDocumentGroup& G = Data->GetProperty_Group(Level);
        if (G.Expression.empty())
            continue;
        SQL += G.Expression + " AS " + C->GetSQLID("GroupID" + IntToStr(Level)) + ", ";
        Groups += G.Expression + ", ";
    }
    SQL = WithoutTrailingComma(SQL) + " FROM " + Derived + " ";
    Groups = WithoutTrailingComma(Groups);
    if (!Groups.empty()) {
        // The filter selects rows before they are grouped, as the detail's does: it may name any
        // column of the data, not only the grouped ones.
        if (!Filter.empty())
            SQL += "WHERE " + Filter + " ";
        SQL += "GROUP BY " + Groups + " ";
    }
    const std::string Order = OrderList(Lowest);
    if (!Order.empty())
        SQL += " ORDER BY " + Order;
    return SQL;
}

const std::string& TWebDocument::FilterSQL() const {
    return !FBoundFrom.empty() && FBoundFrom == fSQLFilter ? FBoundFilter.Text : fSQLFilter;
}

std::string TWebDocument::BandSQLSources() const {
    std::string Sources;
    if (const TQueryData* Query = Catalog().GetProperty_QueryData(fDataSource))
        Sources += Query->SystemSQL + " ";
    if (TWebDocumentData* Data = Catalog().GetProperty_DocumentData(DocumentName)) {
        for (std::int32_t Level = 0; Level <= 9; ++Level)
            Sources += Data->GetProperty_Group(Level).Expression + " ";
        for (const std::string& Aggregate : Data->AggregateCtrls)
            Sources += Aggregate + " ";
    }
    return Sources;
}

void TWebDocument::BindFilterLiterals(TAnyDBRecordset& RecordSet) const {
    if (FBoundFrom.empty() || FBoundFrom != fSQLFilter)
        return;
    BindSqlFilterParameters(FBoundFilter, RecordSet);
}

} // namespace ombrel
