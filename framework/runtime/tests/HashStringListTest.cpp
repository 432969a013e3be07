// The hashed string list: buckets of keys, case rules, first value kept, removal without
// freeing, and freeing on request.

#include <gtest/gtest.h>

#include "lists/HashStringList.h"

namespace ombrel {
namespace {

// Counts the living TCounted objects for the tests below. As the tests share it, each one that
// uses it starts by setting it to 0.
int Alive = 0;

class TCounted : public TObject {
public:
    TCounted() { ++Alive; }
    ~TCounted() override { --Alive; }
};

// The insensitive table folds keys to upper case before hashing, so "abc" lands in bucket 43
// together with "ABC". The numbers are fixed because the bucket decides the order in which
// GetAllValues lists the keys.
TEST(HashStringList, BucketsOfKeys) {
    struct Case {
        std::string Key;
        int CaseSensitive;
        int CaseInsensitive;
    };
    THashStringList Sensitive(true);
    THashStringList Insensitive(false);
    for (const Case& C : {Case{"", 5, 5}, Case{"a", 6, 230}, Case{"ABC", 43, 43}, Case{"abc", 139, 43},
                          Case{"Resource_\xC3\xA9t\xC3\xA9.PNG", 11, 11},
                          Case{"a much longer key to wrap the 32-bit arithmetic around", 197, 133}}) {
        EXPECT_EQ(Sensitive.StringHash(C.Key), C.CaseSensitive) << C.Key;
        EXPECT_EQ(Insensitive.StringHash(C.Key), C.CaseInsensitive) << C.Key;
    }
    EXPECT_EQ(Insensitive.GetHashStringsCount(), 256);
    Insensitive.AddValue("", 1);
    EXPECT_EQ(Insensitive.GetHashStrings(5)->Count(), 1);
    // With 256 buckets the valid indexes are 0 to 255, and the first one past them raises.
    EXPECT_THROW(Insensitive.GetHashStrings(256), Exception);
}

TEST(HashStringList, CaseRules) {
    THashStringList Insensitive(false);
    Insensitive.AddValue("ABC", 1);
    Insensitive.AddValue("abc", 2);
    std::int32_t V = 0;
    ASSERT_TRUE(Insensitive.GetValue("aBc", V));
    EXPECT_EQ(V, 1); // the first value stays
    // The second add under the same folded key was dropped, not chained behind the first.
    EXPECT_EQ(Insensitive.GetHashStrings(43)->Count(), 1);

    THashStringList Sensitive(true);
    Sensitive.AddValue("ABC", 1);
    Sensitive.AddValue("abc", 2);
    ASSERT_TRUE(Sensitive.GetValue("abc", V));
    EXPECT_EQ(V, 2);
    EXPECT_FALSE(Sensitive.KeyExists("aBc"));
    TStringList All;
    // The list receives the keys, bucket by bucket, whatever the order in which they were added.
    Sensitive.GetAllValues(&All);
    ASSERT_EQ(All.Count(), 2);
    EXPECT_EQ(All.Strings(0), "ABC"); // bucket 43 before bucket 139
    EXPECT_EQ(All.Strings(1), "abc");
}

TEST(HashStringList, RetrieveAndDeleteLeavesTheObjectAlive) {
    Alive = 0;
    THashStringList Table(false);
    TCounted* Object = new TCounted;
    Table.AddValue("text/html", Object);
    TObject* Found = nullptr;
    // The lookup ignores case, and the last argument asks for the entry to be removed as well. The
    // object then belongs to the caller, which is why the test frees it at the end.
    ASSERT_TRUE(Table.RetrieveValue("TEXT/HTML", Found, true));
    EXPECT_EQ(Found, Object);
    EXPECT_FALSE(Table.KeyExists("text/html"));
    EXPECT_FALSE(Table.GetValue("text/html", Found));
    EXPECT_EQ(Alive, 1);
    Free(Object);
}

TEST(HashStringList, DestroyAllObjectsFreesAndEmpties) {
    Alive = 0;
    THashStringList Table(true);
    for (const char* Key : {"one", "two", "three"})
        Table.AddValue(Key, new TCounted);
    EXPECT_EQ(Alive, 3);
    // Frees the stored objects and also drops their entries, so no key is left pointing to a freed
    // object.
    Table.DestroyAllObjects();
    EXPECT_EQ(Alive, 0);
    EXPECT_FALSE(Table.KeyExists("two"));
}

} // namespace
} // namespace ombrel
