// Reading every field of 500 rows x 20 columns through the dataset-backed record set, by name
// (as the adapters do) and by position. Goal: by name at most 1.5 times by position.
#include "MemoryDataset.h"

#include <benchmark/benchmark.h>

namespace {

using namespace ombrel;
using namespace ombrel::testing;

constexpr int cRows = 500;
constexpr int cColumns = 20;

TMemoryTable BenchTable() {
    TMemoryTable Table;
    for (int c = 0; c < cColumns; ++c) {
        TFieldType Type = c % 3 == 0 ? ftInteger : c % 3 == 1 ? ftString : ftFloat;
        Table.Defs.push_back({"COLUMN_" + std::to_string(c), Type, 20, ""});
    }
    for (int r = 0; r < cRows; ++r) {
        std::vector<Variant> Row;
        for (int c = 0; c < cColumns; ++c)
            Row.push_back(c % 3 == 0   ? Variant(int32_t{r * c})
                          : c % 3 == 1 ? Variant("value " + std::to_string(r))
                                       : Variant(r * 0.25));
        Table.Rows.push_back(std::move(Row));
    }
    return Table;
}

// One column's value read by its type's getter.
void Read(benchmark::State&, const TAnyDBField& Field, int Column, int64_t& Sum) {
    if (Column % 3 == 0)
        Sum += Field.GetProperty_AsInteger();
    else if (Column % 3 == 1)
        Sum += static_cast<int64_t>(Field.GetProperty_AsString().size());
    else
        Sum += static_cast<int64_t>(Field.GetProperty_AsFloat());
}

void BM_ReadFieldsByPosition(benchmark::State& State) {
    TMemoryTable Table = BenchTable();
    TMemoryQueryRecordSet Records(Table, "select * from bench");
    Records.Open();
    for (auto _ : State) {
        int64_t Sum = 0;
        for (Records.First(); !Records.EOF_(); Records.Next())
            for (int c = 0; c < cColumns; ++c)
                Read(State, Records.GetProperty_Field(c), c, Sum);
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * cRows * cColumns);
}
BENCHMARK(BM_ReadFieldsByPosition);

void BM_ReadFieldsByName(benchmark::State& State) {
    TMemoryTable Table = BenchTable();
    TMemoryQueryRecordSet Records(Table, "select * from bench");
    Records.Open();
    std::vector<std::string> Names;
    for (int c = 0; c < cColumns; ++c)
        Names.push_back("column_" + std::to_string(c)); // the adapters' spelling may differ in case
    for (auto _ : State) {
        int64_t Sum = 0;
        for (Records.First(); !Records.EOF_(); Records.Next())
            for (int c = 0; c < cColumns; ++c)
                Read(State, Records.FieldByName(Names[static_cast<std::size_t>(c)]), c, Sum);
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * cRows * cColumns);
}
BENCHMARK(BM_ReadFieldsByName);

} // namespace
