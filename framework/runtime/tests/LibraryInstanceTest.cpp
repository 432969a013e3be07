// The slot of an object of the library's life: made once however many threads ask first, the
// same object for every caller, handed out whole by Take, and made afresh on the next Get.
#include <ombrel/runtime/LibraryInstance.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ombrel {
namespace {

std::atomic<int> gvMade{0};

struct TCounted {
    TCounted() { ++gvMade; }
    int Value = 7;
};

TEST(LibraryInstance, MadeOnceForConcurrentCallersAndAfreshAfterTake) {
    gvMade = 0;
    TLibraryInstance<TCounted> Slot;
    EXPECT_EQ(Slot.Take(), nullptr);

    constexpr int cThreads = 8;
    std::vector<TCounted*> Seen(cThreads, nullptr);
    std::atomic<bool> Go{false};
    std::vector<std::thread> Callers;
    for (int I = 0; I < cThreads; ++I)
        Callers.emplace_back([&Slot, &Go, Out = &Seen[I]] {
            while (!Go)
                std::this_thread::yield();
            *Out = &Slot.Get();
        });
    Go = true;
    for (std::thread& T : Callers)
        T.join();
    EXPECT_EQ(gvMade, 1);
    for (TCounted* Object : Seen)
        EXPECT_EQ(Object, Seen[0]);

    const auto Taken = Slot.Take();
    EXPECT_EQ(Taken.get(), Seen[0]);
    EXPECT_EQ(Taken->Value, 7);
    EXPECT_NE(&Slot.Get([] { return new TCounted; }), nullptr);
    EXPECT_EQ(gvMade, 2);
    EXPECT_NE(Slot.Take(), nullptr); // frees the second one, so the leak check sees none
}

} // namespace
} // namespace ombrel
