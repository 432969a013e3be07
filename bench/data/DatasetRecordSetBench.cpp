// Reading every field of 500 rows x 20 columns through the MySQL, Oracle and SQL Server connector's
// record set over the test driver's stored rows, by name (as the adapters do) and by position.
// Goal: by name at most 1.5 times by position.
#include "FakeDriver.h"

#include <ombrel/data/ZeosConnector.h>

#include <benchmark/benchmark.h>

namespace {

using namespace ombrel;

constexpr int cRows = 500;
constexpr int cColumns = 20;

test::TFakeRows BenchRows() {
    test::TFakeRows Rows;
    for (int c = 0; c < cColumns; ++c) {
        TDbcType Type = c % 3 == 0 ? TDbcType::Integer : c % 3 == 1 ? TDbcType::String : TDbcType::Float;
        Rows.Columns.push_back({"COLUMN_" + std::to_string(c), Type, 20});
    }
    for (int r = 0; r < cRows; ++r) {
        std::vector<TDbcValue> Row;
        for (int c = 0; c < cColumns; ++c)
            Row.push_back(c % 3 == 0   ? TDbcValue::FromInteger(r * c)
                          : c % 3 == 1 ? TDbcValue::FromText("value " + std::to_string(r))
                                       : TDbcValue::FromFloat(r * 0.25));
        Rows.Rows.push_back(std::move(Row));
    }
    return Rows;
}

// One column's value read by its type's getter.
void Read(const TAnyDBField& Field, int Column, int64_t& Sum) {
    if (Column % 3 == 0)
        Sum += Field.GetProperty_AsInteger();
    else if (Column % 3 == 1)
        Sum += static_cast<int64_t>(Field.GetProperty_AsString().size());
    else
        Sum += static_cast<int64_t>(Field.GetProperty_AsFloat());
}

// The bench rows opened through the SQL Server connector on the test driver.
struct TBenchRecords {
    TBenchRecords() {
        Fake.Driver().AnswerRows("from bench", BenchRows());
        Owner->DBLocation = "bench";
        Connection = Owner->CreateConnection();
        Records = Connection->CreateDBRecordset("select * from bench", "", false, nullptr);
        Records->Open();
    }
    test::TFakeDriverRegistration Fake{"mssql"};
    TOwned<TZeosMSSQLServiceConnector> Owner = New<TZeosMSSQLServiceConnector>();
    std::unique_ptr<TDatabaseServiceConnection> Connection;
    std::unique_ptr<TAnyDBRecordset> Records;
};

void BM_ReadFieldsByPosition(benchmark::State& State) {
    TBenchRecords Bench;
    TAnyDBRecordset& Records = *Bench.Records;
    for (auto _ : State) {
        int64_t Sum = 0;
        for (Records.First(); !Records.EOF_(); Records.Next())
            for (int c = 0; c < cColumns; ++c)
                Read(Records.GetProperty_Field(c), c, Sum);
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * cRows * cColumns);
}
BENCHMARK(BM_ReadFieldsByPosition);

void BM_ReadFieldsByName(benchmark::State& State) {
    TBenchRecords Bench;
    TAnyDBRecordset& Records = *Bench.Records;
    std::vector<std::string> Names;
    for (int c = 0; c < cColumns; ++c)
        Names.push_back("column_" + std::to_string(c)); // the adapters' spelling may differ in case
    for (auto _ : State) {
        int64_t Sum = 0;
        for (Records.First(); !Records.EOF_(); Records.Next())
            for (int c = 0; c < cColumns; ++c)
                Read(Records.FieldByName(Names[static_cast<std::size_t>(c)]), c, Sum);
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * cRows * cColumns);
}
BENCHMARK(BM_ReadFieldsByName);

} // namespace
