// The common request routines: GUIDs made and checked.
#include <gtest/gtest.h>

#include <set>

#include <ombrel/api/_jrv_RequestCommon.h>

namespace ombrel {
namespace {

TEST(RequestCommon, GeneratedGUIDsAreValidAndDistinct) {
    std::set<std::string> Seen;
    for (int i = 0; i < 200; ++i) {
        const std::string GUID = GenerateObjectGUID();
        ASSERT_EQ(GUID.size(), 36u) << GUID;
        EXPECT_TRUE(IsValidGUID(GUID)) << GUID;
        EXPECT_TRUE(Seen.insert(GUID).second) << GUID;
    }
}

TEST(RequestCommon, GUIDCheck) {
    struct Case {
        const char* Text;
        bool Valid;
    };
    const Case Cases[] = {
        {"6F9619FF-8B86-D011-B42D-00C04FC964FF", true},
        {"00000000-0000-0000-0000-000000000000", true},
        {"6f9619ff-8b86-d011-b42d-00c04fc964ff", false},
        {"6F9619FF-8B86-D011-B42D-00C04FC964Ff", false},
        {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", false},
        {"6F9619FF-8B86-D011-B42D-00C04FC964F", false},
        {"6F9619FF-8B86-D011-B42D-00C04FC964FFF", false},
        {"6F9619FF8B86-D011-B42D-00C04FC964FF0", false},
        {"6F9619FF-8B86-D011-B42D-00C04FC964'F", false},
        {"'; --9FF-8B86-D011-B42D-00C04FC964FF", false},
        {"6F9619FG-8B86-D011-B42D-00C04FC964FF", false},
        {"6F9619FF-8B86-D011-B42D-00C04FC964F ", false},
        {"", false},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(IsValidGUID(C.Text), C.Valid) << C.Text;
    EXPECT_FALSE(IsValidGUID(std::string_view("6F9619FF-8B86-D011-B42D-00C04FC964F\0", 36)));
}

} // namespace
} // namespace ombrel
