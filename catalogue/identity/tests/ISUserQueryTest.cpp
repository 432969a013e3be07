// The user-search query text (splitting, names without case, quoting, acceptance) and the MD5
// digest sent at sign-in.
#include <gtest/gtest.h>

#include <ombrel/identity/ISUserQuery.h>
#include <ombrel/identity/_yrq_ISMD5.h>

namespace ombrel {
namespace {

// A quote protects blanks and delimiters only when it opens the item; inside such an item a
// doubled quote stands for one. Empty items and an item whose quote is not closed are dropped.
TEST(ISUserQuery, ItemsEndAtTheDelimiterAndAtBlanksUnlessQuoted) {
    struct Case {
        const char* Text;
        char Delimiter;
        std::vector<std::string> Items;
    };
    const Case Cases[] = {
        {"FullName=Ann Lee", '|', {"FullName=Ann", "Lee"}},
        {"\"FullName=Ann Lee\"", '|', {"FullName=Ann Lee"}},
        {"FullName=\"Ann Lee\"", '|', {"FullName=\"Ann", "Lee\""}},
        {"a||b|", '|', {"a", "b"}},
        {"  \"say \"\"hi\"\"\" | x", '|', {"say \"hi\"", "x"}},
        {"\"unclosed", '|', {}},
        {"U-1,U-2 U-3,\"U 4\"", ',', {"U-1", "U-2", "U-3", "U 4"}},
        {"", '|', {}},
        {"\"\"|\t\n", '|', {}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(SplitDelimitedText(C.Text, C.Delimiter), C.Items) << C.Text;
}

TEST(ISUserQuery, FieldsAreReadByNameWithoutCase) {
    TISUserQuery Q = ParseUserQuery("username=ann|EMAIL=a@b.test|Organisation=Demo|\"FullName=Ann Lee\"");
    EXPECT_EQ(Q.UserName, "ann");
    EXPECT_EQ(Q.EMail, "a@b.test");
    EXPECT_EQ(Q.Organisation, "Demo");
    EXPECT_EQ(Q.FullName, "Ann Lee");
    EXPECT_TRUE(Q.Accepted);

    // The blank ends the item at "FullName=Ann"; the remaining "Lee" has no field name and adds
    // nothing.
    EXPECT_EQ(ParseUserQuery("FullName=Ann Lee").FullName, "Ann");
    EXPECT_EQ(ParseUserQuery("\"UserIds=U-1,U-2\"").UserIds, (std::vector<std::string>{"U-1", "U-2"}));

    struct Case {
        const char* Text;
        bool Accepted;
    };
    // Accepted is a lone "*", or a known field with a value. "UserIds=" has no value and "Name" is
    // no known field.
    for (const Case& C : {Case{"*", true}, Case{"**", false}, Case{"Name=ann", false}, Case{"UserIds=", false},
                          Case{"", false}, Case{"UserIds=U-1", true}, Case{"<script>=x", false}})
        EXPECT_EQ(ParseUserQuery(C.Text).Accepted, C.Accepted) << C.Text;
}

TEST(ISMD5, DigestsAre32LowerCaseHexDigits) {
    EXPECT_EQ(String_MD5Digest(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(String_MD5Digest("demo"), "fe01ce2a7fbac8fafaed7c982a04e229");
    // The digest is taken over the UTF-8 bytes of the text.
    EXPECT_EQ(String_MD5Digest("Zoë"), String_MD5Digest(std::string("Zo\xC3\xAB")));
}

} // namespace
} // namespace ombrel
