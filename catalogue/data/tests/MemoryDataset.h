// An in-memory driver for the dataset tests and benchmarks: a cursor over fixed rows, and a
// read-only query record set over it whose parameters are the SQL's (by the one parser).
// Counts how often a cursor was opened. One thread at a time.
#pragma once

#include <ombrel/dbc/SQLParameters.h>
#include <ombrel/data/_SystemConnectorsDB.h>

#include <memory>
#include <string>
#include <vector>

namespace ombrel::testing {

struct TMemoryTable {
    std::vector<TFieldDef> Defs;
    std::vector<std::vector<Variant>> Rows;
    int CursorsOpened = 0;
};

class TMemoryCursor : public TDatasetCursor {
public:
    explicit TMemoryCursor(TMemoryTable& Table) : FTable(Table) { ++FTable.CursorsOpened; }
    std::vector<TFieldDef> FieldDefs() override { return FTable.Defs; }
    bool NextRow(std::vector<Variant>& Row) override {
        if (FNext >= FTable.Rows.size())
            return false;
        Row = FTable.Rows[FNext++];
        return true;
    }
    int64_t RowsAffected() const override { return 0; }

private:
    TMemoryTable& FTable;
    std::size_t FNext = 0;
};

class TMemoryQueryRecordSet : public TDatasetDBRecordSet {
public:
    TMemoryQueryRecordSet(TMemoryTable& Table, std::string_view SQL)
        : TDatasetDBRecordSet(nullptr, false, "", SQL, nullptr), FTable(Table) {
        InitHandle(SQL, "", false);
        Init();
    }

    TReadOnlyQuery& Query() const { return static_cast<TReadOnlyQuery&>(Dataset()); }

    void* CreateHandle(std::string_view SQL, std::string_view, bool) override {
        auto Query = std::make_unique<TReadOnlyQuery>();
        Query->CursorOpener = [this](TDataset&) { return std::make_unique<TMemoryCursor>(FTable); };
        SetSQLOf(*Query, SQL);
        return AdoptDataset(std::move(Query));
    }
    std::string GetProperty_SQL() const override { return Query().SQLText(); }
    void SetProperty_SQL(std::string_view Value) override {
        SetSQLOf(Query(), Value);
        Init();
    }
    void Init() override {
        TDatasetDBRecordSet::Init();
        for (int32_t i = 0; i < Query().Params.Count(); ++i)
            CreateParameter(Query().Params.Items(i).Name, &Query().Params.Items(i));
    }

private:
    static void SetSQLOf(TReadOnlyQuery& Query, std::string_view SQL) {
        Query.SQL = {std::string(SQL)};
        Query.Params.Clear();
        for (const std::string& Name : ParseSQLParameters(SQL, TSQLDialect::sdStandard).Names)
            Query.Params.Add(Name);
    }

    TMemoryTable& FTable;
};

} // namespace ombrel::testing
