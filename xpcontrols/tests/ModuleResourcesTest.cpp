// The resource table made at build time: the fixture folder's files by name and type, letter case
// ignored, bytes exact; files outside a type folder are no resources. The library's own table
// comes from the same step.

#include <span>
#include <string>

#include <gtest/gtest.h>

#include <xpcontrols/ModuleResources.h>

namespace xpcontrols::testing {
std::span<const TModuleResource> FixtureResources();
}

namespace xpcontrols {
namespace {

std::string Bytes(const TModuleResource& R) { return {R.Data.begin(), R.Data.end()}; }

TEST(ModuleResources, FixtureFilesByNameAndType) {
    const auto Table = testing::FixtureResources();
    ASSERT_EQ(Table.size(), 3u); // README.md at the top is not a resource

    struct Case {
        const char* Name;
        std::string_view Type;
        std::size_t Size;
    };
    const Case Cases[] = {{"GREETING", RT_RCDATA, 5},
                          {"greeting", "rcdata", 5},
                          {"ALL_BYTES", RT_BITMAP, 768},
                          {"All_Bytes", "Bitmap", 768},
                          {"EMPTY", RT_BITMAP, 0}};
    for (const Case& C : Cases) {
        const TModuleResource* R = FindResource(Table, C.Name, C.Type);
        ASSERT_NE(R, nullptr) << C.Name;
        EXPECT_EQ(R->Data.size(), C.Size) << C.Name;
    }
    EXPECT_EQ(Bytes(*FindResource(Table, "Greeting", RT_RCDATA)), "hello");
    const TModuleResource* All = FindResource(Table, "ALL_BYTES", RT_BITMAP);
    for (std::size_t I = 0; I < All->Data.size(); ++I)
        ASSERT_EQ(All->Data[I], I % 256) << I;
    EXPECT_EQ(All->Name, "ALL_BYTES");
    EXPECT_EQ(All->Type, "BITMAP");
}

TEST(ModuleResources, MissingNamesAndTypes) {
    const auto Table = testing::FixtureResources();
    for (auto [Name, Type] : {std::pair<const char*, std::string_view>{"GREETING", RT_BITMAP},
                              {"GREETING.TXT", RT_RCDATA},
                              {"", RT_RCDATA},
                              {"GREETIN", RT_RCDATA},
                              {"README", "."},
                              {"GREETING", ""}})
        EXPECT_EQ(FindResource(Table, Name, Type), nullptr) << Name << " " << Type;
}

TEST(ModuleResources, LibraryTableAnswersLookups) {
    for (const TModuleResource& R : ModuleResources())
        EXPECT_EQ(FindModuleResource(R.Name, R.Type), &R);
    EXPECT_EQ(FindModuleResource("NO_SUCH_RESOURCE", RT_BITMAP), nullptr);
}

} // namespace
} // namespace xpcontrols
