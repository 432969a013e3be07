/*
 * Checks the registry that turns constant names into integers through functions registered per
 * type name. A lookup asks the functions of its type in the order of registration until one
 * returns true. Entries outlive the test that made them, so the threaded test uses type names of
 * its own.
 */
#include "serialisation/IntegerConsts.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

bool Colours(std::string_view Ident, std::int32_t& Int) {
    // The comma sets Int first and then returns true. For an unknown name Int stays as it was, and
    // the next function gets its turn.
    if (Ident == "clRed")
        return Int = 0xFF, true;
    return false;
}
bool MoreColours(std::string_view Ident, std::int32_t& Int) {
    if (Ident == "clRed")
        return Int = 1, true; // never reached: the first entry decides
    if (Ident == "clBlue")
        return Int = 0xFF0000, true;
    return false;
}
bool Cursors(std::string_view Ident, std::int32_t& Int) {
    if (Ident == "crHand")
        return Int = -21, true;
    return false;
}

TEST(IntegerConsts, FirstEntryOfTheTypeDecides) {
    std::int32_t V = 0;
    EXPECT_FALSE(IdentToInt("TColor", "clRed", V));
    RegisterIntegerConst("TColor", Colours);
    RegisterIntegerConst("TColor", MoreColours);
    RegisterIntegerConst("TCursor", Cursors);
    EXPECT_TRUE(IdentToInt("TColor", "clRed", V));
    EXPECT_EQ(V, 0xFF);
    EXPECT_TRUE(IdentToInt("TColor", "clBlue", V));
    EXPECT_EQ(V, 0xFF0000);
    // The name exists, but only under another type.
    EXPECT_FALSE(IdentToInt("TColor", "crHand", V));
    EXPECT_TRUE(IdentToInt("TCursor", "crHand", V));
    EXPECT_EQ(V, -21);
    EXPECT_FALSE(IdentToInt("TBorder", "clRed", V));
}

TEST(IntegerConsts, LookupsWhileOthersRegister) {
    RegisterIntegerConst("TThreaded", Colours);
    std::atomic<int> Found{0};
    std::vector<std::thread> Threads;
    for (int T = 0; T < 4; ++T)
        Threads.emplace_back([&, T] {
            for (int I = 0; I < 200; ++I) {
                // One thread keeps adding entries under an unrelated type, so the lookups run
                // while the registry grows but their answer does not change.
                if (T == 0)
                    RegisterIntegerConst("TOther", Cursors);
                std::int32_t V;
                // V has no value until the lookup succeeds, so the order of the two conditions
                // matters.
                if (IdentToInt("TThreaded", "clRed", V) && V == 0xFF)
                    ++Found;
            }
        });
    for (auto& T : Threads)
        T.join();
    // 4 threads with 200 lookups each, none of which may miss.
    EXPECT_EQ(Found.load(), 800);
}

} // namespace
} // namespace ombrel
