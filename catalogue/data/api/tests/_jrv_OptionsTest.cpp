// The caller's options: name look-up without regard to case, Boolean values, the user-name
// switch, and lines that are not options.
#include <gtest/gtest.h>

#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/api/_jrv_Options.h>

namespace ombrel {
namespace {

TOwned<_StringList> Lines(std::initializer_list<const char*> Texts) {
    TOwned<_StringList> List(new _StringList());
    for (const char* T : Texts)
        List->Add(T);
    return List;
}

TEST(OptionList, ValuesByNameIgnoringCase) {
    TOwned<_StringList> Source = Lines({"Color=red", "noequals", "=empty name", "color=blue", "Size=", "a=b=c"});
    TOptionList Options(Source.get());
    struct Case {
        const char* Name;
        bool Found;
        const char* Value;
    };
    const Case Cases[] = {
        {"Color", true, "red"}, {"COLOR", true, "red"}, {"noequals", false, ""}, {"", true, "empty name"},
        {"Size", true, ""},     {"a", true, "b=c"},     {"Missing", false, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::string Value = "untouched";
        EXPECT_EQ(Options.GetOptionValue(C.Name, Value), C.Found);
        if (C.Found)
            EXPECT_EQ(Value, C.Value);
        else
            EXPECT_EQ(Value, "untouched");
    }
}

TEST(OptionList, BooleansAndTheUserNameSwitch) {
    struct Case {
        const char* Line;
        bool AsBoolean;
    };
    const Case Cases[] = {
        {"ExcludeUsers=T", true}, {"ExcludeUsers=t", true},      {"excludeusers=TRUE", true},
        {"EXCLUDEUSERS=1", true}, {"ExcludeUsers=yes", false},   {"ExcludeUsers=01", false},
        {"ExcludeUsers=", false}, {"ExcludeUsers= true", false}, {"ExcludeUsers=false", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Line);
        TOwned<_StringList> Source = Lines({C.Line});
        TOptionList Options(Source.get());
        EXPECT_EQ(Options.GetOptionAsBoolean("ExcludeUsers", !C.AsBoolean), C.AsBoolean);
        EXPECT_EQ(Options.ShouldIncludeUserNames(), !C.AsBoolean);
    }
    // Absent, or a line without "=": the default.
    for (const char* Line : {"Other=1", "ExcludeUsers"}) {
        SCOPED_TRACE(Line);
        TOwned<_StringList> Source = Lines({Line});
        TOptionList Options(Source.get());
        EXPECT_TRUE(Options.GetOptionAsBoolean("ExcludeUsers", true));
        EXPECT_FALSE(Options.GetOptionAsBoolean("ExcludeUsers", false));
        EXPECT_TRUE(Options.ShouldIncludeUserNames());
    }
}

TEST(OptionList, ImportReplacesTheLines) {
    TOptionList Options;
    EXPECT_EQ(Options.Options().Count(), 0);
    TOwned<_StringList> First = Lines({"A=1", "B=2"});
    Options.ImportFromStrings(First.get());
    TOwned<_StringList> Second = Lines({"C=3"});
    Options.ImportFromStrings(Second.get());
    std::string Value;
    EXPECT_FALSE(Options.GetOptionValue("A", Value));
    EXPECT_TRUE(Options.GetOptionValue("C", Value));
    EXPECT_EQ(Value, "3");
    Options.ImportFromStrings(nullptr);
    EXPECT_EQ(Options.Options().Count(), 0);
}

} // namespace
} // namespace ombrel
