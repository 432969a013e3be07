// The supplier search through Tessaly.so: N suppliers (1, 4, 16), each answering K items (0, 100,
// 10,000) after a delay D (0 or 50 ms). Reported per search: the time the search's Initialize
// takes above D ("search_over_delay_ms"), and, with items, the cost of each result record from
// Initialize to Finalize in wall time above D ("us_per_record") and in processor time of the whole
// process ("cpu_us_per_record", which a busy machine does not inflate). With several suppliers each
// iteration also searches one supplier alone (a second manager with one brand answering the same
// items; the bench's suppliers are alike, so any one is the slowest) and reports the wall time the
// whole search takes above that search, per record of the whole search
// ("us_per_record_over_slowest"). The benchmark's own time is Initialize to Finalize of the whole
// search, after one search of each that is not measured. Goals: with D = 50 ms a search returns
// within D + 5 ms for N up to 16; with N = 16 and K = 10,000 at most 1 us per record above the
// slowest supplier alone.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "Tessaly.h"

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

double ProcessCpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::u16string Options(int items, int delayMs) {
    std::string text = "delay=" + std::to_string(delayMs) + "\n";
    for (int i = 0; i < items; ++i) {
        const std::string n = std::to_string(i);
        text += "item=BENCH" + n + "|SPN" + n + "|Maker|Bench part " + n + "|" + n +
                "|0.10@1,0.09@10,0.08@100|Package=0603;Tolerance=1%\n";
    }
    return Wide(text);
}

// A manager over the bench plug-in with `brands` suppliers, each answering `options`; 0 when none.
int32_t NewManager(int brands, const std::u16string& options) {
    setenv("TESSALY_BENCH_BRANDS", std::to_string(brands).c_str(), 1);
    const std::u16string plugin = Wide(SUPPLIER_BENCH_PLUGIN);
    int32_t manager = 0;
    if (Suppliers_Initialize_Single(plugin.c_str(), u"", &manager) != 0)
        return 0;
    for (int i = 0; i < brands; ++i) {
        uint8_t found = 0;
        Suppliers_Set_Info(manager, Wide("Bench" + std::to_string(i + 1)).c_str(), options.c_str(), &found);
    }
    return manager;
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One search from Initialize to Finalize, walking every record: its records, or -1 on failure.
// The time its Initialize took is added to `initializeMs` when given.
int64_t Search(int32_t manager, double* initializeMs = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    int32_t list = 0;
    if (Suppliers_Initialize_SearchByMyManufacturePartNumber(manager, u"BENCH", &list) != 0)
        return -1;
    if (initializeMs != nullptr)
        *initializeMs += MsSince(start);
    int64_t records = 0;
    void* item = nullptr;
    uint8_t found = 0;
    while (Suppliers_Getnext_SearchByMyManufacturePartNumber(list, &item, &found) == 0 && found) {
        benchmark::DoNotOptimize(static_cast<TSupplierSourceRecord*>(item)->Pricing);
        ++records;
    }
    Suppliers_Finalize_SearchByMyManufacturePartNumber(list);
    return records;
}

void Finalize(int32_t& manager) {
    if (manager != 0)
        Suppliers_Finalize(&manager);
}

void SupplierSearch(benchmark::State& state) {
    const int suppliers = static_cast<int>(state.range(0));
    const int items = static_cast<int>(state.range(1));
    const int delayMs = static_cast<int>(state.range(2));
    const std::u16string options = Options(items, delayMs);
    int32_t manager = NewManager(suppliers, options);
    const bool compare = suppliers > 1 && items > 0;
    int32_t alone = compare ? NewManager(1, options) : 0;
    if (manager == 0 || (compare && alone == 0)) {
        state.SkipWithError("no manager");
        Finalize(manager);
        Finalize(alone);
        return;
    }

    // One search of each before the measured ones: a host searches again and again, so the
    // measured searches find what earlier ones left (loaded libraries, worker threads, their heaps).
    if (Search(manager) < 0 || (compare && Search(alone) < 0)) {
        state.SkipWithError("search failed");
        Finalize(alone);
        Finalize(manager);
        return;
    }

    double totalMs = 0, cpuMs = 0, searchMs = 0, aloneMs = 0;
    int64_t records = 0;
    for (auto _ : state) {
        if (compare) {
            const auto aloneStart = std::chrono::steady_clock::now();
            if (Search(alone) < 0) {
                state.SkipWithError("search failed");
                break;
            }
            aloneMs += MsSince(aloneStart);
        }
        const double cpuStart = ProcessCpuMs();
        const auto start = std::chrono::steady_clock::now();
        const int64_t found = Search(manager, &searchMs);
        if (found < 0) {
            state.SkipWithError("search failed");
            break;
        }
        records += found;
        const double ms = MsSince(start);
        totalMs += ms;
        cpuMs += ProcessCpuMs() - cpuStart;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["search_over_delay_ms"] = searchMs / static_cast<double>(state.iterations()) - delayMs;
    if (records > 0) {
        state.counters["us_per_record"] = (totalMs - delayMs * double(state.iterations())) * 1000.0 / records;
        state.counters["cpu_us_per_record"] = cpuMs * 1000.0 / records;
        if (compare)
            state.counters["us_per_record_over_slowest"] = (totalMs - aloneMs) * 1000.0 / records;
    }
    Finalize(alone);
    Finalize(manager);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int delay : {0, 50})
        for (int suppliers : {1, 4, 16})
            for (int items : {0, 100, 10000})
                b->Args({suppliers, items, delay});
}

} // namespace

BENCHMARK(SupplierSearch)->Apply(Sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
