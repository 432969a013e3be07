// The smooth text glyph cache: sets found by font, entries paged by code point, the store's slot
// and byte limits with round-robin eviction, and the library's start and finish emptying it.

#include <gtest/gtest.h>

#include <xpcontrols/XPControlsLibrary.h>

#include "SymbolSets.h"

namespace xpcontrols::detail {
namespace {

canvas::TFont FontOfHeight(std::int32_t Height) {
    canvas::TFont F;
    F.Name = "Arial";
    F.Height = Height;
    return F;
}

class SymbolSetStore : public ::testing::Test {
protected:
    TSymbolSetStore Store;
};

TEST_F(SymbolSetStore, FontsMatchByEveryField) {
    const canvas::TFont Base = FontOfHeight(-12);
    auto Set = Store.SetFor(Base);
    EXPECT_EQ(Store.SetFor(Base), Set);
    auto Red = Base;
    Red.Color = 0x0000FF;
    EXPECT_EQ(Store.SetFor(Red), Set); // the colour is not part of a set

    auto Bold = Base;
    Bold.Bold = true;
    auto Underlined = Base;
    Underlined.Underline = true;
    auto OtherName = Base;
    OtherName.Name = "arial"; // names compare with case
    auto Fixed = Base;
    Fixed.Pitch = canvas::TFontPitch::fpFixed;
    for (const canvas::TFont& F : {Bold, Underlined, OtherName, Fixed, FontOfHeight(12)})
        EXPECT_NE(Store.SetFor(F), Set) << F.Name << " " << F.Height;
    EXPECT_EQ(Store.SetCount(), 6u);
}

TEST_F(SymbolSetStore, EntriesArePagedByCodePoint) {
    auto Set = Store.SetFor(FontOfHeight(-12));
    EXPECT_EQ(Set->Bytes(), 0u);
    EXPECT_FALSE(Set->Entry(U'A').Rendered());
    EXPECT_FALSE(Set->Entry(U'\U0001F600').Rendered());
    EXPECT_EQ(Set->Bytes(), 2 * sizeof(TSmoothSymbolSet::TPage));
    // A set that met two characters is far from the 65,536 entries of a full table.
    EXPECT_LT(Set->Bytes(), 65536 * sizeof(TSmoothGlyph) / 64);

    TSmoothGlyph& Glyph = Set->Entry(U'\U0001F600');
    Glyph.Width = 4;
    Glyph.Height = 5;
    Glyph.Data.assign(20, 255);
    Set->Rendered(Glyph);
    EXPECT_TRUE(Set->Entry(U'\U0001F600').Rendered());
    EXPECT_FALSE(Set->Entry(U'\U0001F6FF').Rendered()); // same page, other entry
    EXPECT_FALSE(Set->Entry(0xF600).Rendered());        // same low bits, other page
    EXPECT_EQ(Set->Bytes(), 3 * sizeof(TSmoothSymbolSet::TPage) + 20);
}

TEST_F(SymbolSetStore, FullStoreEvictsRoundRobin) {
    std::vector<std::weak_ptr<TSmoothSymbolSet>> Made;
    for (std::int32_t I = 1; I <= 1000; ++I)
        Made.push_back(Store.SetFor(FontOfHeight(-I)));
    EXPECT_EQ(Store.SetCount(), 1000u);
    for (const auto& Set : Made)
        EXPECT_FALSE(Set.expired());

    auto Held = Store.SetFor(FontOfHeight(-2)); // a drawing still holds the second set
    Store.SetFor(FontOfHeight(-1001));
    EXPECT_EQ(Store.SetCount(), 1000u);
    EXPECT_TRUE(Made[0].expired());
    Store.SetFor(FontOfHeight(-1002));
    EXPECT_FALSE(Made[1].expired()); // evicted from the store, alive for its holder
    EXPECT_EQ(Held->Font().Height, -2);
    EXPECT_NE(Store.SetFor(FontOfHeight(-2)), Held); // made again
    EXPECT_TRUE(Made[2].expired());                  // ... in the next slot round-robin
    EXPECT_FALSE(Made[3].expired());
}

TEST_F(SymbolSetStore, ByteBudgetEvictsBeforeSlotsRunOut) {
    auto Big = Store.SetFor(FontOfHeight(-40));
    std::weak_ptr<TSmoothSymbolSet> Watch = Big;
    TSmoothGlyph& Glyph = Big->Entry(U'W');
    Glyph.Width = 1000;
    Glyph.Height = 1001;
    Glyph.Data.assign(1000 * 1001, 0);
    Big->Rendered(Glyph);
    Big.reset();
    EXPECT_GT(Store.Bytes(), TSymbolSetStore::ByteBudget);

    Store.SetFor(FontOfHeight(-10));
    EXPECT_TRUE(Watch.expired());
    EXPECT_EQ(Store.SetCount(), 1u);
    EXPECT_LT(Store.Bytes(), TSymbolSetStore::ByteBudget);
}

TEST(XPControlsLibrary, FinishFreesTheSymbolSetsAndStartAgainWorks) {
    StartXPControls();
    SymbolSets().SetFor(FontOfHeight(-9));
    EXPECT_EQ(SymbolSets().SetCount(), 1u);
    StartXPControls(); // already started: keeps its state
    EXPECT_EQ(SymbolSets().SetCount(), 1u);
    FinishXPControls();
    EXPECT_EQ(SymbolSets().SetCount(), 0u);
    FinishXPControls();
    StartXPControls();
    EXPECT_EQ(SymbolSets().SetCount(), 0u);
    SymbolSets().SetFor(FontOfHeight(-9));
    FinishXPControls();
    EXPECT_EQ(SymbolSets().SetCount(), 0u);
}

} // namespace
} // namespace xpcontrols::detail
