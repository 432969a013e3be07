// Resource archive and catalogue: reading an archive of many resources into the catalogue (with
// the ETag of each), and looking resources up by request path.
#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogRecords.h>
#include <ombrel/server/ResourceArchive.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace ombrel;

// The global record goes in first, then Resources scripts of Size bytes, each filled with one
// letter that cycles through the alphabet: i = 0 gives 'a', 25 gives 'z' and 26 'a' again.
std::string ArchiveOf(int Resources, int Size) {
    TArchiveWriter w;
    TGlobalCatalogRecord Global;
    Global.AppType = 1;
    w.Add(CatalogRecordEntryName(cGlobalCatalogName), "", WriteGlobalCatalogRecord(Global));
    for (int i = 0; i < Resources; ++i)
        w.Add("scripts\\module" + std::to_string(i) + ".js", "js", std::string(Size, char('a' + i % 26)));
    return w.Bytes();
}

void BM_LoadArchive(benchmark::State& State) {
    std::string Bytes = ArchiveOf(static_cast<int>(State.range(0)), static_cast<int>(State.range(1)));
    for (auto _ : State) {
        // Makes each iteration load into an emptied catalogue; the timer is not paused, so the
        // freeing is measured too.
        FreeCatalog();
        Catalog().LoadArchiveEntries(Bytes.data(), Bytes.size(), "bench");
        benchmark::DoNotOptimize(Catalog().ResourceDataList.size());
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Bytes.size()));
    FreeCatalog();
}
BENCHMARK(BM_LoadArchive)->Args({1000, 4096})->Args({100, 65536});

void BM_ResourceLookup(benchmark::State& State) {
    std::string Bytes = ArchiveOf(2000, 16);
    FreeCatalog();
    Catalog().LoadArchiveEntries(Bytes.data(), Bytes.size(), "bench");
    int i = 0;
    for (auto _ : State) {
        std::string Path = "/Scripts/Module" + std::to_string(i++ % 2000) + ".js";
        benchmark::DoNotOptimize(Catalog().GetProperty_ResourceData(Path));
    }
    FreeCatalog();
}
BENCHMARK(BM_ResourceLookup);

} // namespace
