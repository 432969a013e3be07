// A prefix search ("HRID LIKE 'SKU-00047%'", ten rows) through the data connection's GetObjects
// on embedded Firebird tables of 1,000 and 100,000 parts with an index on HRID. Goal: the search
// at 100,000 parts at most 2x its time at 1,000, as an index lookup takes.
// The databases are made once in <build>/bench-data.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/api/_jrv_DataSource_Firebird.h>

#include "FirebirdBenchDatabase.h"
#include "FetchPage.h"
#include "TestAdapters.h"
#include "TestEntities.h"

using namespace ombrel;
using namespace ombrel::test;

namespace {

// The database of Rows parts, HRID "SKU-" and the row number in six digits.
std::string PartsDatabase(std::int64_t Rows) {
    RegisterTestAdapters();
    return bench::FirebirdBenchDatabase(
        "prefix-parts-" + IntToStr(Rows) + ".fdb",
        {TestPartTable("varchar", "timestamp"),
         "execute block as declare i integer = 0; begin while (i < " + IntToStr(Rows) +
             ") do begin insert into TEST_PART values ('P' || lpad(:i, 35, '0'), 'SKU-' || lpad(:i, 6, '0'), "
             "timestamp '2024-01-01 00:00:00', '6F9619FF-8B86-D011-B42D-00C04FC964FF', "
             "timestamp '2024-01-01 00:00:00', '6F9619FF-8B86-D011-B42D-00C04FC964FF', "
             "'F' || lpad(mod(:i, 100), 35, '0'), 'Part number ' || :i, 'A part of the benchmark table', "
             "mod(:i, 1000)); i = i + 1; end end",
         "create index TEST_PART_HRID on TEST_PART (HRID)"});
}

// Arg: the number of parts.
void BM_PrefixSearch(benchmark::State& State) {
    TDataSource_Firebird Source;
    Source.SetDatabaseFile(PartsDatabase(State.range(0)));
    std::unique_ptr<TDataConnection_Abstract> Connection = Source.CreateConnection();
    for (auto _ : State) {
        _JRV_ObjectList Found(JRV_Object::StaticClass());
        TFetch Result = Fetch(*Connection, "HRID LIKE 'SKU-00047%'", TTestPart::StaticClass(), 100, 0, Found);
        if (!Result.Success || Found.Count() != 10) {
            State.SkipWithError(
                ("the search found " + std::to_string(Found.Count()) + " parts: " + Result.Message).c_str());
            break;
        }
    }
}

BENCHMARK(BM_PrefixSearch)->ArgName("parts")->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
