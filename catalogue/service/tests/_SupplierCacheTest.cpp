// The supplier cache: entries per exact GUID, copies in and out, live mode from the stored
// options, and readers and writers on many threads at once (run under ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <ombrel/catalogue/_SupplierCache.h>

namespace ombrel {
namespace {

// Callers pass the result on as *Options(...), a temporary that is freed at the end of that
// statement, so these tests rely on the cache keeping a copy and not a pointer.
TOwned<CAT_SupplierOptions> Options(const std::string& SupplierGUID, std::int32_t Interval,
                                    const std::string& Data = "opts") {
    TOwned<CAT_SupplierOptions> O = New<CAT_SupplierOptions>();
    O->SupplierGUID = SupplierGUID;
    O->Interval = Interval;
    O->Data = Data;
    return O;
}

TEST(SupplierCache, AsksForUnknownSuppliersLeaveEmptyEntries) {
    TSupplierCache Cache;
    EXPECT_FALSE(Cache.HasItem("{A}"));
    EXPECT_EQ(Cache.GetPathBySupplierGUID("{A}"), "");
    EXPECT_TRUE(Cache.HasItem("{A}"));
    // Unknown options come back as null, whereas an unknown path is an empty string. Both
    // questions leave an entry behind, so {A} and {B} make two, and asking for {A} again adds
    // none.
    EXPECT_EQ(Cache.GetOptionsBySupplierGUID("{B}"), nullptr);
    EXPECT_EQ(Cache.Count(), 2u);
    EXPECT_EQ(Cache.GetPathBySupplierGUID("{A}"), "");
    EXPECT_EQ(Cache.Count(), 2u);
}

TEST(SupplierCache, GUIDsDifferingInCaseAreDifferentEntries) {
    TSupplierCache Cache;
    Cache.UpSertPath("{ab-c}", "/lower.so");
    Cache.UpSertPath("{AB-C}", "/upper.so");
    // The options go to the lower-case entry only, so the upper-case one has a path but still
    // gives null options below.
    Cache.UpSertOptions(*Options("{ab-c}", cLiveModeInterval));
    EXPECT_EQ(Cache.GetPathBySupplierGUID("{ab-c}"), "/lower.so");
    EXPECT_EQ(Cache.GetPathBySupplierGUID("{AB-C}"), "/upper.so");
    EXPECT_EQ(Cache.GetPathBySupplierGUID("{Ab-C}"), "");
    EXPECT_TRUE(Cache.IsLiveMode("{ab-c}"));
    EXPECT_NE(Cache.GetOptionsBySupplierGUID("{ab-c}"), nullptr);
    EXPECT_EQ(Cache.GetOptionsBySupplierGUID("{AB-C}"), nullptr);
    // Two entries come from the writes, the third from asking for {Ab-C}.
    EXPECT_EQ(Cache.Count(), 3u);
}

TEST(SupplierCache, OptionsGoInAndComeOutAsCopies) {
    TSupplierCache Cache;
    TOwned<CAT_SupplierOptions> Mine = Options("{A}", 3600, "first");
    Cache.UpSertOptions(*Mine);
    // The caller's object and the one handed out are each changed in turn; neither change may show
    // in the next read.
    Mine->Data = "changed by the caller";
    TOwned<CAT_SupplierOptions> Out = Cache.GetOptionsBySupplierGUID("{A}");
    ASSERT_NE(Out, nullptr);
    EXPECT_EQ(Out->Data, "first");
    EXPECT_EQ(Out->Interval, 3600);
    Out->Data = "changed by a reader";
    EXPECT_EQ(Cache.GetOptionsBySupplierGUID("{A}")->Data, "first");

    Cache.UpSertOptions(*Options("{A}", 60, "second"));
    EXPECT_EQ(Cache.GetOptionsBySupplierGUID("{A}")->Data, "second");
    // Path and options share one entry per GUID, and a later write replaces the earlier one, so
    // the count stays at 1.
    Cache.UpSertPath("{A}", "/p.so");
    Cache.UpSertPath("{A}", "/q.so");
    EXPECT_EQ(Cache.GetPathBySupplierGUID("{A}"), "/q.so");
    EXPECT_EQ(Cache.Count(), 1u);
}

TEST(SupplierCache, LiveModeOnlyForTheLargestInterval) {
    struct Case {
        std::int32_t Interval;
        bool Live;
    };
    // The smallest value is written as a subtraction because 2147483648 by itself does not fit a
    // 32-bit int.
    const Case Cases[] = {{2147483647, true}, {2147483646, false}, {0, false}, {-1, false}, {-2147483647 - 1, false}};
    for (const Case& C : Cases) {
        TSupplierCache Cache;
        Cache.UpSertOptions(*Options("{S}", C.Interval));
        EXPECT_EQ(Cache.IsLiveMode("{S}"), C.Live) << C.Interval;
    }
}

TEST(SupplierCache, ReadersAndWritersOnManyThreads) {
    TSupplierCache Cache;
    // {A} and {a} are separate entries, so this makes four.
    const std::vector<std::string> GUIDs = {"{A}", "{B}", "{C}", "{a}"};
    for (const std::string& G : GUIDs)
        Cache.UpSertOptions(*Options(G, 10));
    std::atomic<int> TornReads{0};
    std::vector<std::thread> Threads;
    for (int T = 0; T < 8; ++T)
        Threads.emplace_back([&, T] {
            for (int I = 0; I < 300; ++I) {
                // The same sum picks the GUID modulo 4 and the operation modulo 5. As 4 and 5
                // share no factor, each thread meets all 20 pairs in every 20 rounds.
                const std::string& G = GUIDs[static_cast<std::size_t>(I + T) % GUIDs.size()];
                switch ((I + T) % 5) {
                case 0: {
                    // Data and Interval always written together.
                    const std::int32_t Interval = I % 2 ? cLiveModeInterval : 10;
                    // Data is the text of Interval, which lets a reader recognise a mixture of two
                    // writes.
                    Cache.UpSertOptions(*Options(G, Interval, std::to_string(Interval)));
                    break;
                }
                case 1:
                    Cache.UpSertPath(G, "/plugin-" + std::to_string(I) + ".so");
                    break;
                case 2:
                    // "opts" is the text stored before the threads started. Any other Data must
                    // spell the Interval of the same copy; otherwise the read was torn.
                    if (TOwned<CAT_SupplierOptions> O = Cache.GetOptionsBySupplierGUID(G))
                        if (O->Data != "opts" && O->Data != std::to_string(O->Interval))
                            ++TornReads;
                    break;
                case 3:
                    Cache.IsLiveMode(G);
                    break;
                default:
                    // Each thread asks for one unknown GUID of its own over and over, which adds
                    // one entry per thread however often it asks.
                    Cache.GetPathBySupplierGUID("{new-" + std::to_string(T) + "}");
                    break;
                }
            }
        });
    for (std::thread& T : Threads)
        T.join();
    EXPECT_EQ(TornReads.load(), 0);
    // Four GUIDs from the start and one from each of the 8 threads make 12.
    EXPECT_EQ(Cache.Count(), GUIDs.size() + 8);
}

TEST(SupplierCache, TheProcessCacheIsMadeOnceWhenThreadsAskTogether) {
    // Drops any cache left by earlier use, so that the threads below compete to make it.
    Finalize_SupplierCache();
    // Sized before the threads start: each writes only its own slot, so the vector needs no lock.
    std::vector<TSupplierCache*> Seen(8, nullptr);
    std::vector<std::thread> Threads;
    for (std::size_t T = 0; T < Seen.size(); ++T)
        Threads.emplace_back([&, T] { Seen[T] = &SupplierCache(); });
    for (std::thread& T : Threads)
        T.join();
    for (TSupplierCache* C : Seen)
        EXPECT_EQ(C, Seen[0]);
    SupplierCache().UpSertPath("{P}", "/p.so");
    Finalize_SupplierCache();
    // After finalizing, the next call makes a new cache that no longer knows {P}.
    EXPECT_EQ(SupplierCache().GetPathBySupplierGUID("{P}"), "");
}

} // namespace
} // namespace ombrel
