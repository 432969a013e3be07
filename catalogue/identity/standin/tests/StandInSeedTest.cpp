// The identity stand-in's seed: the shipped seed with its demo user, and seeds that are wrong
// in every way the parser knows, each named by file, line and reason.

#include <gtest/gtest.h>

#include "StandInDigest.h"
#include <ombrel/identity/_yrq_ISMD5.h>
#include "StandInSeed.h"

#include <string>

namespace ombrel::standin {
namespace {

// Checks how seed text becomes a TStandInData and how bad text is refused. LoadIdentitySeed reads
// a file, ParseIdentitySeed takes text plus the name to show in messages, and both report trouble
// by throwing ESeedError with "name:line: reason". Good seeds are compared field by field,
// including the ids that tie users, groups, spaces and tools together. The tests share no state.
TEST(StandInSeed, ShippedSeedHoldsTheDemoUser) {
    TStandInData Seed = LoadIdentitySeed(IDENTITY_STANDIN_SEED);
    // The sizes are asserted before indexing, since reading element 0 of an empty vector is
    // undefined.
    ASSERT_EQ(Seed.Users.size(), 1u);
    const TStandInUser& Demo = Seed.Users[0];
    EXPECT_EQ(Demo.UserName, "demo");
    EXPECT_EQ(Demo.PasswordMD5, String_MD5Digest("demo"));
    EXPECT_TRUE(Demo.PrimaryAdministrator);
    ASSERT_EQ(Seed.Accounts.size(), 1u);
    EXPECT_EQ(Seed.Accounts[0].AccountName, "Demo Organisation");
    EXPECT_EQ(Demo.AccountId, Seed.Accounts[0].AccountId);
    ASSERT_EQ(Seed.Groups.size(), 1u);
    // Members holds user ids, not user names.
    EXPECT_EQ(Seed.Groups[0].Members, std::vector<std::string>{Demo.UserId});
    ASSERT_EQ(Seed.Spaces.size(), 1u);
    ASSERT_EQ(Seed.Tools.size(), 1u);
    EXPECT_EQ(Seed.Tools[0].SpaceID, Seed.Spaces[0].SpaceID);
}

TEST(StandInSeed, ValuesAndParametersAreRead) {
    // Legal oddities in one text: a byte order mark, both kinds of line end, both comment signs,
    // blanks around "=" and keys in another case.
    TStandInData Seed = ParseIdentitySeed("\xEF\xBB\xBF; comment\r\n"
                                          "[Account A1]\r\nAccountName = Örtel & Co\r\nParameter.Tier=gold\r\n"
                                          "# another comment\r\n"
                                          "[User Ann Lee]\nUserId=U1\nAccountId=A1\nparameter.Colour=blue=green\n"
                                          "PrimaryAdministrator=FALSE\n"
                                          "[Group G1]\nMembers= U1 ,U1\nGroupName=Buyers\n"
                                          "[Space S1]\nAccountID=A1\nIsPublic=true\n"
                                          "[Tool T1]\nSpaceID=S1\nOrder=-3\nVisibility=2\n",
                                          "x.ini");
    EXPECT_EQ(Seed.Accounts[0].AccountName, "Örtel & Co");
    // The "Parameter." prefix is cut off and the rest becomes the name.
    EXPECT_EQ(Seed.Accounts[0].Parameters, (TParameterPairs{{"Tier", "gold"}}));
    EXPECT_EQ(Seed.Users[0].UserName, "Ann Lee");
    // Only the first "=" splits the line, so "parameter.Colour=blue=green" gives the name "Colour"
    // and the value "blue=green". The prefix is found in lower case too.
    EXPECT_EQ(Seed.Users[0].Parameters, (TParameterPairs{{"Colour", "blue=green"}}));
    EXPECT_FALSE(Seed.Users[0].PrimaryAdministrator);
    // A user without a digest is accepted and keeps an empty one.
    EXPECT_EQ(Seed.Users[0].PasswordMD5, "");
    // Blanks around an id are trimmed, but a repeated id is kept.
    EXPECT_EQ(Seed.Groups[0].Members, (std::vector<std::string>{"U1", "U1"}));
    // GroupName has no field of its own; it lands among the parameters.
    EXPECT_EQ(Seed.Groups[0].Parameters, (TParameterPairs{{"GroupName", "Buyers"}}));
    EXPECT_EQ(Seed.Tools[0].Order, -3);
}

// A value that is wrong in itself is reported at its own line, a missing or dangling account,
// space or user id at the section's header.
TEST(StandInSeed, BadSeedsNameFileLineAndReason) {
    const std::string User = "[Account A]\n[User ann]\nUserId=U1\nAccountId=A\n";
    struct TCase {
        // Names and keys are compared without case: "[User ANN]" repeats "ann", and "site" repeats
        // "Site". A digest, in contrast, must be in lower case.
        std::string Text, Error;
    } Cases[] = {
        {"UserId=U1\n", "seed.ini:1: an entry before the first section"},
        {"[Account A\n", "seed.ini:1: a section header ends with \"]\""},
        {"\n[Account]\n", "seed.ini:2: the section \"Account\" needs a kind and a name, such as [User demo]"},
        {"[Person ann]\n", "seed.ini:1: unknown section kind \"Person\" (Account, User, Group, Space or Tool)"},
        {"[Account A]\nnonsense\n", "seed.ini:2: expected name=value"},
        {"[Account A]\n=x\n", "seed.ini:2: an entry without a name"},
        {"[Account A]\nColour=red\n", "seed.ini:2: unknown key \"Colour\" for Account"},
        {"[Account A]\nSite=a\nsite=b\n", "seed.ini:3: the key \"site\" is given twice in this section"},
        {"[Account A]\n[Account A]\n", "seed.ini:2: the account \"A\" is given twice"},
        {User + "[User ANN]\n", "seed.ini:5: the user name \"ann\" is given twice"},
        {User + "PagowqruCC7=DL46FS5S2TRTE8EDCBBK5P605U72P922\n",
         "seed.ini:5: PasswordMD5 is not 32 lower-case hexadecimal digits"},
        {User + "PasswordMD5=demo\n", "seed.ini:5: PasswordMD5 is not 32 lower-case hexadecimal digits"},
        {User + "PrimaryAdministrator=yes\n", "seed.ini:5: \"yes\" is not true or false"},
        {User + "[User bob]\nUserId=U1\n", "seed.ini:6: the user id \"U1\" is given twice"},
        {"[Account A]\n[User ann]\nAccountId=A\n", "seed.ini:2: the user \"ann\" has no UserId"},
        {"[Account A]\n[User ann]\nUserId=U1\nAccountId=B\n",
         "seed.ini:2: the user \"ann\" names no account of the seed (AccountId)"},
        {User + "[Group G]\nGroupName=x\nMembers=U1,U2\n", "seed.ini:7: the member \"U2\" is no UserId of the seed"},
        {User + "[Group G]\nMembers=U1,,U1\n", "seed.ini:6: an empty user id in Members"},
        {"[Account A]\n\n[Space S]\nAccountID=B\n",
         "seed.ini:3: the space \"S\" names no account of the seed (AccountID)"},
        {"[Tool T]\nOrder=first\n", "seed.ini:2: \"first\" is not a whole number"},
        {"[Tool T]\nSpaceID=S\n", "seed.ini:1: the tool \"T\" names no space of the seed (SpaceID)"},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Text);
        try {
            ParseIdentitySeed(c.Text, "seed.ini");
            // Reached only when nothing was thrown.
            ADD_FAILURE() << "accepted";
        } catch (const ESeedError& E) {
            // The whole message is compared, so a change of wording in the parser has to be made
            // here as well.
            EXPECT_EQ(E.Message(), c.Error);
        }
    }
}

TEST(StandInSeed, MissingFileIsAnError) {
    try {
        LoadIdentitySeed("/nonexistent/users.ini");
        ADD_FAILURE() << "accepted";
    } catch (const ESeedError& E) {
        EXPECT_EQ(E.Message(), "/nonexistent/users.ini:0: cannot be read");
    }
}

} // namespace
} // namespace ombrel::standin
