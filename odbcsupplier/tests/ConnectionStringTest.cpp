/*
 * Checks the text handling around connection strings: converting the ADO form to the ODBC form,
 * reading a string as attributes or as raw segments, and masking, restoring and collecting
 * password values. Most tests loop over rows of input and expected output and print the input on
 * failure, so a failing row names itself. The masking and unmasking tests belong together, because
 * a masked text given back with its stored original must yield that original again.
 */
#include <gtest/gtest.h>

#include "OdbcSecrets.h"
#include "odbcsupplier/OdbcQuery.h"

namespace quillon {
namespace {

struct MappingCase {
    const char* given;
    const char* expected;
};

TEST(OdbcConnectionString, MapsTheAdoFormAndPassesOdbcUnchanged) {
    // Texts without a Provider pass through unchanged. In the ADO form, Extended Properties loses
    // its quotes and follows the mapped keys. In the last row the doubled quote reads as one,
    // giving a;b"c, and the braces in the result keep its semicolon from ending the value.
    const MappingCase cases[] = {
        {"DRIVER={SQLite3};Database=/tmp/a.db", "DRIVER={SQLite3};Database=/tmp/a.db"},
        {"DSN=parts;UID=joe;PWD=x", "DSN=parts;UID=joe;PWD=x"},
        {"Provider=MSDASQL;Data Source=parts;User ID=joe;Password=pw", "DSN=parts;UID=joe;PWD=pw"},
        {"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DRIVER={MariaDB};SERVER=h;DATABASE=d\"",
         "DRIVER={MariaDB};SERVER=h;DATABASE=d"},
        {"Provider=MSDASQL;Data Source=parts;Initial Catalog=stock;Extended Properties='PORT=3306'",
         "DSN=parts;DATABASE=stock;PORT=3306"},
        {"provider=msdasql;password=\"a;b\"\"c\"", "PWD={a;b\"c}"},
    };
    for (const MappingCase& c : cases) {
        EXPECT_EQ(OdbcConnectionString(c.given), c.expected) << c.given;
    }
}

TEST(OdbcConnectionString, RefusesOtherProvidersWithoutShowingThePassword) {
    try {
        OdbcConnectionString("Provider=SQLOLEDB;Data Source=x;Password=hunter2");
        // FAIL also returns from the test, so a provider that is accepted cannot pass unnoticed.
        FAIL() << "no error";
    } catch (const OdbcError& e) {
        EXPECT_NE(std::string(e.what()).find("SQLOLEDB"), std::string::npos);
        EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos);
    }
}

// Keys and values as "key=value;" texts, to compare readings in one line.
std::string Joined(const std::vector<OdbcAttribute>& attributes) {
    std::string out;
    for (const OdbcAttribute& a : attributes)
        out += a.key + "=" + a.value + ";";
    return out;
}

TEST(OdbcAttributes, ReadQuotesAndBracesWhileSegmentsSplitAtEverySemicolon) {
    // For PWD={a;LoadExt=x.so};DSN=d the attributes are PWD and DSN, while the segments are PWD,
    // LoadExt and DSN. Pieces without an equals sign are dropped in both readings; a piece with an
    // empty key, =v, stays only among the segments.
    const struct {
        const char* text;
        const char* attributes;
        const char* segments;
    } cases[] = {
        {" DRIVER = {SQLite3} ;Database=/tmp/a.db", "DRIVER=SQLite3;Database=/tmp/a.db;",
         "DRIVER={SQLite3};Database=/tmp/a.db;"},
        {"PWD={a;LoadExt=x.so};DSN=d", "PWD=a;LoadExt=x.so;DSN=d;", "PWD={a;LoadExt=x.so};DSN=d;"},
        {"UID=\"u;DRIVER=/x.so\";DSN=d", "UID=u;DRIVER=/x.so;DSN=d;", "UID=\"u;DRIVER=/x.so\";DSN=d;"},
        {"PWD='it''s';;no key;=v", "PWD=it's;", "PWD='it''s';=v;"},
        {"DRIVER={open;DSN=d", "DRIVER=open;DSN=d;", "DRIVER={open;DSN=d;"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Joined(OdbcAttributes(c.text)), c.attributes) << c.text;
        EXPECT_EQ(Joined(OdbcSegments(c.text)), c.segments) << c.text;
    }
}

TEST(MaskSecrets, HidesPasswordValuesInAnyText) {
    // Keys match in any case and with spaces around the equals sign, but only as whole keys, so
    // NewPWD stays readable. A line break ends a bare value, yet not a braced one, where }} does
    // not close the value either.
    const MappingCase cases[] = {
        {"DSN=a;PWD=secret;UID=b", "DSN=a;PWD=***;UID=b"},
        {"Password = secret", "Password = ***"},
        {"pwd={se;cret};x=1", "pwd=***;x=1"},
        {"Password=\"se;cret\"", "Password=***"},
        {"PWD=", "PWD=***"},
        {"NewPWD=1;MyPassword=2", "NewPWD=1;MyPassword=2"},
        {"no secrets here; password is long", "no secrets here; password is long"},
        {"[DatabaseLinks]\nConnectionString=DSN=a;PWD=secret\nLeftQuote=\"\n",
         "[DatabaseLinks]\nConnectionString=DSN=a;PWD=***\nLeftQuote=\"\n"},
        {"PWD={a}}b\nc};UID=x", "PWD=***;UID=x"},
    };
    for (const MappingCase& c : cases) {
        EXPECT_EQ(MaskSecrets(c.given), c.expected) << c.given;
    }
}

TEST(UnmaskSecrets, PutsTheStoredValueBackWhereTheMaskStayed) {
    // Masks are matched by key and by position among equal keys: the second PWD gets "second" even
    // when the first was edited to "new". A third PWD has no stored partner and keeps its mask, as
    // does a value such as "*** x" that is more than the mask.
    const std::string stored = "DSN=a;UID=u;PWD=old;x=1\nPassword={p;q}\nPWD=second";
    struct Case {
        std::string edited, expected;
    } cases[] = {
        {MaskSecrets(stored), stored},
        {"DSN=b;UID=v;PWD=***;x=2\nPassword=***\nPWD=***", "DSN=b;UID=v;PWD=old;x=2\nPassword={p;q}\nPWD=second"},
        {"DSN=a;PWD=new\nPassword=***\nPWD=***", "DSN=a;PWD=new\nPassword={p;q}\nPWD=second"},
        {"DSN=a;pwd = *** ;x=1", "DSN=a;pwd = old;x=1"},
        {"DSN=a;PWD=***;PWD=***;PWD=***", "DSN=a;PWD=old;PWD=second;PWD=***"},
        {"DSN=a;PWD=*** x", "DSN=a;PWD=*** x"},
        {"DSN=a;Password=***", "DSN=a;Password={p;q}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnmaskSecrets(c.edited, stored), c.expected) << c.edited;
    }
    EXPECT_EQ(UnmaskSecrets("PWD=***", ""), "PWD=***");
}

TEST(Scrub, RemovesPasswordValuesWhereverTheyAppear) {
    auto secrets = PasswordValues("Provider=MSDASQL;Password=s3cr3t;Extended Properties=\"PWD=inner\"");
    ASSERT_EQ(secrets, (std::vector<std::string>{"s3cr3t", "inner"}));
    // Scrub looks for the values themselves, so it works on driver messages that hold no key.
    EXPECT_EQ(Scrub("login failed for s3cr3t and inner", secrets), "login failed for *** and ***");
}

} // namespace
} // namespace quillon
