// The supplier search through Tessaly.so: N suppliers (1, 4, 16), each answering K items (0, 100,
// 10,000) after a delay D (0 or 50 ms). Reported per search: the time the search's Initialize
// takes above D ("search_over_delay_ms"), and, with items, the cost of each result record from
// Initialize to Finalize in wall time above D ("us_per_record") and in processor time of the whole
// process ("cpu_us_per_record", which a busy machine does not inflate). The benchmark's own time
// is Initialize to Finalize, after one search that is not measured. Goals: with D = 50 ms a search
// returns within D + 5 ms for N up to 16; with N = 16 and K = 10,000 at most 1 us per record.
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

void SupplierSearch(benchmark::State& state) {
    const int suppliers = static_cast<int>(state.range(0));
    const int items = static_cast<int>(state.range(1));
    const int delayMs = static_cast<int>(state.range(2));
    setenv("TESSALY_BENCH_BRANDS", std::to_string(suppliers).c_str(), 1);
    const std::u16string plugin = Wide(SUPPLIER_BENCH_PLUGIN);
    int32_t manager = 0;
    if (Suppliers_Initialize_Single(plugin.c_str(), u"", &manager) != 0) {
        state.SkipWithError("no manager");
        return;
    }
    const std::u16string options = Options(items, delayMs);
    for (int i = 0; i < suppliers; ++i) {
        uint8_t found = 0;
        Suppliers_Set_Info(manager, Wide("Bench" + std::to_string(i + 1)).c_str(), options.c_str(), &found);
    }

    // One search before the measured ones: a host searches again and again, so the measured
    // searches find what earlier ones left (loaded libraries, worker threads, their heaps).
    int32_t warm = 0;
    if (Suppliers_Initialize_SearchByMyManufacturePartNumber(manager, u"BENCH", &warm) != 0) {
        state.SkipWithError("search failed");
        Suppliers_Finalize(&manager);
        return;
    }
    Suppliers_Finalize_SearchByMyManufacturePartNumber(warm);

    double totalMs = 0, cpuMs = 0, searchMs = 0;
    int64_t records = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuMs();
        const auto start = std::chrono::steady_clock::now();
        int32_t list = 0;
        if (Suppliers_Initialize_SearchByMyManufacturePartNumber(manager, u"BENCH", &list) != 0) {
            state.SkipWithError("search failed");
            break;
        }
        searchMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        void* item = nullptr;
        uint8_t found = 0;
        while (Suppliers_Getnext_SearchByMyManufacturePartNumber(list, &item, &found) == 0 && found) {
            benchmark::DoNotOptimize(static_cast<TSupplierSourceRecord*>(item)->Pricing);
            ++records;
        }
        Suppliers_Finalize_SearchByMyManufacturePartNumber(list);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        totalMs += ms;
        cpuMs += ProcessCpuMs() - cpuStart;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["search_over_delay_ms"] = searchMs / static_cast<double>(state.iterations()) - delayMs;
    if (records > 0) {
        state.counters["us_per_record"] = (totalMs - delayMs * double(state.iterations())) * 1000.0 / records;
        state.counters["cpu_us_per_record"] = cpuMs * 1000.0 / records;
    }
    Suppliers_Finalize(&manager);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int delay : {0, 50})
        for (int suppliers : {1, 4, 16})
            for (int items : {0, 100, 10000})
                b->Args({suppliers, items, delay});
}

} // namespace

BENCHMARK(SupplierSearch)->Apply(Sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
