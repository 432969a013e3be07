// Searches running while the options change: each search keeps the configuration it started with.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PluginHarness.h"
#include "SampleParts.h"

namespace quillon::test {
namespace {

TEST(ODBCOptionsSwap, SearchesSeeOneWholeConfigurationWhileOptionsChange) {
    SampleParts parts;
    PluginLibrary plugin;
    auto supplier = plugin.NewSupplier();
    const std::string withParts = parts.Options();
    // This configuration has a connection but no tables, so a search under it finds nothing.
    const std::string withoutTables = OptionsText(SqliteDatabase().ConnectionString()).Text();
    SetOptions(supplier.Get(), withParts);
    std::atomic<bool> stop{false};
    // Alternates the two configurations without pause until the searchers are done.
    std::thread writer([&] {
        for (int i = 0; !stop; ++i)
            SetOptions(supplier.Get(), i % 2 ? withParts : withoutTables);
    });
    std::vector<std::thread> searchers;
    std::atomic<int> badCounts{0};
    for (int t = 0; t < 3; ++t) {
        searchers.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                auto results = SearchByKeyword(supplier.Get(), "Resistor");
                size_t count = results ? ReadResults(results.Get()).size() : 0;
                // Two parts match under the full configuration and none under the other, so
                // another count would mean that a search mixed the two. The threads only count,
                // and the check follows once they have ended.
                if (count != 0 && count != 2)
                    ++badCounts;
            }
        });
    }
    for (auto& s : searchers)
        s.join();
    // Stopping only after the searchers have joined keeps the options changing during all their
    // searches.
    stop = true;
    writer.join();
    EXPECT_EQ(badCounts, 0);
}

} // namespace
} // namespace quillon::test
