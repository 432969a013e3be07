// The no-script cache shared by request threads: parallel readers and writers see whole texts,
// and parallel requests for the default page each carry the script-less form.
#include "PageTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Checks that one no-script cache can serve many threads, first by itself and then behind the page
// server. Four writers and four readers share a cache while another thread moves its clock, and a
// reader may miss but must not see a mixed text. Once the threads have joined, the 30 minute limit
// is tested alone. The second test sends parallel requests for the default page and counts how
// often its form was made.
TEST(NoScriptCacheThreads, ReadersSeeWholeTextsWhileWritersStoreAndTheClockMoves) {
    TNoScriptCache Cache;
    std::atomic<long> Minutes{0};
    Cache.SetClock([&Minutes] { return 46000 + Minutes.load() / (24.0 * 60); });
    std::atomic<int> Torn{0}, Fresh{0};
    std::vector<std::thread> Threads;
    for (int t = 0; t < 4; ++t)
        Threads.emplace_back([&, t] {
            // Length and letter both name the writer: thread 2 stores 1002 times the letter c. A
            // text put together from two stores breaks that match.
            const std::string Text(1000 + t, static_cast<char>('a' + t));
            for (int i = 0; i < 500; ++i)
                Cache.SetContent(Text);
        });
    for (int t = 0; t < 4; ++t)
        Threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                std::string Text;
                // A miss is no error: nothing may be stored yet, or the moving clock may have aged
                // the last store.
                if (!Cache.GetContent(Text))
                    continue;
                ++Fresh;
                // The size is checked first, so Text[0] is not read from an empty text.
                const bool Whole = Text.size() >= 1000 && Text.size() < 1004 &&
                                   Text.find_first_not_of(Text[0]) == std::string::npos &&
                                   Text.size() == 1000u + static_cast<unsigned>(Text[0] - 'a');
                Torn += Whole ? 0 : 1;
            }
        });
    Threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i)
            Minutes += 1;
    });
    for (auto& Thread : Threads)
        Thread.join();
    EXPECT_EQ(Torn, 0);
    // A store is fresh until 30 minutes have passed.
    Cache.SetContent("last");
    std::string Text;
    Minutes += 29;
    EXPECT_TRUE(Cache.GetContent(Text));
    EXPECT_EQ(Text, "last");
    // 29 + 2 makes 31 minutes since the store, just past the limit.
    Minutes += 2;
    EXPECT_FALSE(Cache.GetContent(Text));
}

TEST(NoScriptCacheThreads, ParallelRequestsForTheDefaultPageEachCarryTheForm) {
    static TDateTime Clock = 47000;
    TTestRoot Root;
    StartPages(Root, TPageCatalogue(), Clock);
    constexpr int cThreads = 8, cRequests = 10;
    std::atomic<int> WithForm{0};
    std::vector<std::thread> Threads;
    for (int t = 0; t < cThreads; ++t)
        Threads.emplace_back([&] {
            for (int i = 0; i < cRequests; ++i) {
                const TServed s = ServePage("/");
                if (s.Body.find("<p id=\"noscript-form\">made ") != std::string::npos &&
                    s.Body.find("</noscript>\r\n</html>\r\n") != std::string::npos)
                    ++WithForm;
            }
        });
    for (auto& Thread : Threads)
        Thread.join();
    EXPECT_EQ(WithForm, cThreads * cRequests);
    // Each thread makes the form at most once: after the first store every request reads it.
    EXPECT_GE(TCountingForm::Made, 1);
    EXPECT_LE(TCountingForm::Made, cThreads);
    const int Made = TCountingForm::Made;
    ServePage("/");
    EXPECT_EQ(TCountingForm::Made, Made);
    StopPages();
}

} // namespace
} // namespace ombrel
