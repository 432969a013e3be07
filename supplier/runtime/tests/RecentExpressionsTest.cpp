/*
 * Runs the recent and favourite expression lists against options held in memory and checks what is
 * stored, what comes back and how entries change place. The fixture puts its options object into
 * fakehost::OptionsManager, which has to happen before CreateExpressionLists builds the two lists.
 * Saved values are looked at after FreeExpressionLists has run. Other tests go the opposite way:
 * they fill the stored section or a text file by hand and build a list from it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <supplier/OleErrors.h>

#include "FakeHost.h"
#include "MemoryOptions.h"
#include "TempFolder.h"
#include "tessaly/RecentExpressions.h"
#include "tessaly/RuntimeFolders.h"

namespace tessaly {
namespace {

using fakehost::TMemoryOptions;
using HM = THighlightMethod;

// Each test gets its own options manager (given out by the test host) and configuration folder.
class ExpressionLists : public ::testing::Test {
protected:
    void SetUp() override {
        options_ = new TMemoryOptions;
        fakehost::OptionsManager = options_;
    }
    // Also runs after tests that never created the lists or have already freed them, so
    // FreeExpressionLists must accept both. The global is cleared before Release so that it does
    // not point at an object the fixture has given up.
    void TearDown() override {
        FreeExpressionLists();
        fakehost::OptionsManager = nullptr;
        options_->Release();
    }
    // Looking up a section that was not saved creates it empty, so a test that expects no sections
    // must look at Servers directly.
    TMemoryOptions::TSection& Stored(const std::u16string& section) { return options_->Servers[u""][section]; }
    // The special entry has an empty expression, so a list that holds it yields u"" first.
    std::vector<std::u16string> Expressions(const TRecentExpressionList& list) {
        std::vector<std::u16string> found;
        for (size_t i = 0; i < list.Count(); ++i)
            found.push_back(list.Items(i).FExpression);
        return found;
    }

    // Must stay declared before configHome_, whose initializer uses its path; on destruction the
    // variable is restored before the folder goes.
    testing::TempFolder config_;
    testing::ScopedEnv configHome_{"XDG_CONFIG_HOME", config_.Path().string()};
    TMemoryOptions* options_ = nullptr;
};

TEST_F(ExpressionLists, ListsSurviveASaveAndALoadThroughTheHostsOptions) {
    CreateExpressionLists();
    TRecentExpressionList& recent = *RecentExpressions();
    ASSERT_EQ(recent.Count(), 1u);
    EXPECT_TRUE(recent.Items(0).FIsSpecial);
    EXPECT_EQ(recent.Items(0).GetDisplayName(), u"(All)");

    // Texts built from the characters the stored form uses itself. A line break is stored as one
    // bar and a real bar as two, so u"|\r\nend" becomes "|||end" and only comes back right if bars
    // are paired from the left.
    const std::u16string awkward[] = {u"a|b\r\nc", u"x || y", u"|", u"\r\n", u"|\r\nend", u"ünï"};
    for (const auto& expression : awkward)
        recent.Add(expression, u"", kDefaultHighlightMethods, true);
    recent.AddSimpleFilter(u"Kind = 'Pin'", u"Pins", u"{\"kind\":\"Pin\"}", {HM::eHighlight_Zoom}, false);
    FavoriteExpressions()->AddNewFavorite(u"Net = 'GND'", {HM::eHighlight_Filter}, true);
    FreeExpressionLists();

    const TMemoryOptions::TSection& section = Stored(u"Recent  Filter Expressions");
    EXPECT_EQ(section.at(u"NewFileFormat"), u"True");
    // Six awkward texts, the Pins filter and the special entry make 8. Pins was added last, so it
    // takes number 2, and the first awkward text has sunk to number 8.
    EXPECT_EQ(section.at(u"RecentExpressionCount"), u"8") << "the special entry counts";
    EXPECT_EQ(section.count(u"RecentExpression1"), 0u) << "entries start after the special one";
    EXPECT_EQ(section.at(u"RecentExpression2"), u"Kind = 'Pin'");
    EXPECT_EQ(section.at(u"RecentDescription2"), u"Pins");
    EXPECT_EQ(section.at(u"RecentHighlightParams2"), u"Select=False|Zoom=True|Clear=False|Mask=False");
    EXPECT_EQ(section.at(u"RecentExpression8"), u"a||b|c");
    // Favourites have no special entry, so their numbers start at 1.
    EXPECT_EQ(Stored(u"Favorite  Filter Expressions").at(u"FavoriteExpression1"), u"Net = 'GND'");

    // The lists were freed above, so everything from here on comes from the stored values.
    CreateExpressionLists();
    TRecentExpressionList& again = *RecentExpressions();
    EXPECT_EQ(options_->LastReaderFile, ole::Utf8ToUtf16(FavoriteExpressions()->ListFileName()));
    EXPECT_EQ(Expressions(again), (std::vector<std::u16string>{u"", u"Kind = 'Pin'", u"ünï", u"|\r\nend", u"\r\n", u"|",
                                                               u"x || y", u"a|b\r\nc"}));
    const TRecentExpression& pins = again.Items(1);
    EXPECT_EQ(pins.FDescription, u"Pins");
    EXPECT_TRUE(pins.IsSimpleFilterExpression());
    EXPECT_EQ(pins.FHighlightMethods, THighlightMethodSet{HM::eHighlight_Zoom});
    EXPECT_FALSE(pins.FClearExisting);
    // This entry was added with true and Pins with false, so both settings are seen to survive.
    EXPECT_TRUE(again.Items(7).FClearExisting);
    ASSERT_EQ(FavoriteExpressions()->Count(), 1u);
    // No description was given when it was added; the generated one was stored with it.
    EXPECT_EQ(FavoriteExpressions()->Items(0).FDescription, u"Favorite_1");
}

TEST_F(ExpressionLists, AddingMovesToTheTopAndTheOldestFallsOut) {
    CreateExpressionLists();
    TRecentExpressionList& recent = *RecentExpressions();
    int notified = 0;
    recent.AddChangeNotifier(1, [&](TRecentExpressionList& list) {
        EXPECT_EQ(&list, &recent);
        ++notified;
    });
    recent.Add(u"", u"nothing", kDefaultHighlightMethods, false);
    EXPECT_EQ(notified, 0) << "an empty expression is not added";
    // 99 entries and the special one fill the list to its limit of 100, with e1 in last place.
    for (int i = 1; i <= 99; ++i)
        recent.Add(u"e" + ole::Utf8ToUtf16(std::to_string(i)), u"", kDefaultHighlightMethods, false);
    EXPECT_EQ(recent.Count(), 100u);
    EXPECT_EQ(recent.Items(99).FExpression, u"e1");

    // With the newest at index 1, e50 stands at index 50 before this call moves it up.
    recent.Add(u"e50", u"", kDefaultHighlightMethods, false);
    EXPECT_EQ(recent.Count(), 100u) << "present with the same description: moved, not doubled";
    EXPECT_EQ(recent.Items(1).FExpression, u"e50");
    // Another description makes this a separate entry. It goes in at index 1, the earlier e50
    // slides to index 2, and e1 drops off the end to keep the count at 100.
    recent.Add(u"e50", u"other", kDefaultHighlightMethods, false);
    EXPECT_EQ(recent.Items(1).FDescription, u"other");
    EXPECT_EQ(recent.Count(), 100u);
    EXPECT_EQ(recent.GetRecentExpressionByValue(u"e1"), nullptr) << "the oldest fell out";
    EXPECT_TRUE(recent.Items(0).FIsSpecial) << "the special entry stays first";
    EXPECT_EQ(recent.GetRecentExpressionByDisplayName(u"other"), &recent.Items(1));
    // The e50 entry without a description is still in the list, so only the capital letter can
    // make this fail.
    EXPECT_EQ(recent.IndexOfExpression(u"E50", u""), -1) << "expressions compare with case";

    int before = notified;
    // Moving an entry onto its own place changes nothing and must not notify.
    recent.Move(3, 3);
    EXPECT_EQ(notified, before);
    recent.RemoveChangeNotifier(1);
    // A real move this time, so silence shows that the notifier is gone.
    recent.Move(1, 2);
    EXPECT_EQ(notified, before);
    EXPECT_EQ(recent.Items(2).FDescription, u"other");
}

TEST_F(ExpressionLists, NewFavouritesTakeTheFirstFreeNumber) {
    CreateExpressionLists();
    TFavoriteExpressionList& favorites = *FavoriteExpressions();
    favorites.AddNewFavorite(u"a", kDefaultHighlightMethods, false);
    favorites.AddNewFavorite(u"b", u"{}", kDefaultHighlightMethods, false);
    favorites.AddNewFavorite(u"c", kDefaultHighlightMethods, false);
    EXPECT_EQ(favorites.Items(0).FDescription, u"Favorite_3");
    // The order is Favorite_3, Favorite_2, Favorite_1, so index 1 is the middle one. The next
    // favourite fills that gap instead of becoming Favorite_4, and still goes in at the top.
    favorites.Delete(1); // Favorite_2
    favorites.AddNewFavorite(u"d", kDefaultHighlightMethods, false);
    EXPECT_EQ(favorites.Items(0).FDescription, u"Favorite_2");
    EXPECT_EQ(favorites.Items(0).FExpression, u"d");
}

TEST_F(ExpressionLists, StoredValuesThatMakeNoSenseAreReadSafely) {
    // The count is only an upper limit. In the third case number 1 is missing and 2 is empty, yet
    // reading goes on to 3 and 4; in the last, one stored entry gives one list entry despite the
    // largest 32-bit count.
    struct {
        const char* what;
        TMemoryOptions::TSection stored;
        std::vector<std::u16string> expected; // after the special entry
    } cases[] = {
        {"count not a number", {{u"NewFileFormat", u"true"}, {u"RecentExpressionCount", u"many"}}, {}},
        {"negative count",
         {{u"NewFileFormat", u"True"}, {u"RecentExpressionCount", u"-3"}, {u"RecentExpression1", u"x"}},
         {}},
        {"missing and empty entries skipped",
         {{u"NewFileFormat", u"TRUE"},
          {u"RecentExpressionCount", u"4"},
          {u"RecentExpression2", u""},
          {u"RecentExpression3", u"a|b"},
          {u"RecentExpression4", u"c||d"}},
         {u"a\r\nb", u"c|d"}},
        {"count far beyond what is stored",
         {{u"NewFileFormat", u"True"}, {u"RecentExpressionCount", u"2147483647"}, {u"RecentExpression1", u"only"}},
         {u"only"}},
    };
    for (auto& c : cases) {
        // Replaces the whole section, so no value of the case before remains.
        options_->Servers[u""][u"Recent  Filter Expressions"] = c.stored;
        auto list = TRecentExpressionList::Create<TRecentExpressionList>();
        std::vector<std::u16string> expected{u""};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Expressions(*list), expected) << c.what;
    }
}

TEST_F(ExpressionLists, ImportHoldsTheListAtAHundred) {
    TMemoryOptions::TSection stored{{u"NewFileFormat", u"True"}, {u"RecentExpressionCount", u"150"}};
    for (int n = 1; n <= 150; ++n)
        stored[u"RecentExpression" + ole::Utf8ToUtf16(std::to_string(n))] = u"e" + ole::Utf8ToUtf16(std::to_string(n));
    // Only "true", in whatever case, switches a method on: "yes" leaves Select off, while
    // Mask=TRUE gives eHighlight_Filter.
    stored[u"RecentHighlightParams2"] = u"Select=yes|Mask=TRUE";
    options_->Servers[u""][u"Recent  Filter Expressions"] = stored;
    auto list = TRecentExpressionList::Create<TRecentExpressionList>();
    ASSERT_EQ(list->Count(), 100u);
    // Import keeps the stored order and stops when full, so the end is cut off: the special entry
    // and e1 to e99 stay. Add does the reverse and drops the oldest.
    EXPECT_EQ(list->Items(1).FExpression, u"e1");
    EXPECT_EQ(list->Items(99).FExpression, u"e99");
    EXPECT_EQ(list->Items(1).FHighlightMethods, kDefaultHighlightMethods) << "no highlight text: the defaults";
    EXPECT_TRUE(list->Items(1).FClearExisting);
    EXPECT_EQ(list->Items(2).FHighlightMethods, THighlightMethodSet{HM::eHighlight_Filter});
    EXPECT_FALSE(list->Items(2).FClearExisting) << "a missing value is false";
}

TEST_F(ExpressionLists, OldFormatFilesKeepTheirLastExpression) {
    struct {
        const char* what;
        std::string text;
        std::vector<std::u16string> expected;
    } cases[] = {
        {"closed by empty lines", "a\nb\n\nc\n\n", {u"a\r\nb", u"c"}},
        {"last one without an empty line after it", "a\n\nlast\nlines", {u"a", u"last\r\nlines"}},
        {"CR LF lines", "x\r\ny\r\n\r\nz\r\n", {u"x\r\ny", u"z"}},
        {"blank runs", "\n\n\nq\n\n\n", {u"q"}},
        {"empty file", "", {}},
    };
    for (auto& c : cases) {
        auto list = TRecentExpressionList::Create<TRecentExpressionList>();
        // Removes the special entry too, so the expected lists here do not start with u"".
        list->Clear();
        std::filesystem::path file = config_.Write("old.txt", c.text);
        // In this format an empty line ends an expression, and the lines within one are joined
        // with CR LF, whatever line ends the file has.
        list->Import_FromFile(file.string());
        EXPECT_EQ(Expressions(*list), c.expected) << c.what;
        for (size_t i = 0; i < list->Count(); ++i) {
            EXPECT_EQ(list->Items(i).FHighlightMethods, kDefaultHighlightMethods) << c.what;
            EXPECT_TRUE(list->Items(i).FClearExisting) << c.what;
        }
    }
}

TEST_F(ExpressionLists, TheExampleFileFillsANewRecentList) {
    const std::filesystem::path example = GetExeFolder() + "System/ExampleFilters.Txt";
    std::filesystem::create_directories(example.parent_path());
    // The unnamed stream closes at the end of this statement, so the text is complete on disk
    // before the lists are created.
    std::ofstream(example) << "IsPin\n\nIsNet";
    CreateExpressionLists();
    // The file lies beside the test program, not in the temporary folder. Left there, it would add
    // entries to the new lists of other tests.
    std::filesystem::remove(example);
    EXPECT_EQ(Expressions(*RecentExpressions()), (std::vector<std::u16string>{u"", u"IsPin", u"IsNet"}));
    EXPECT_EQ(FavoriteExpressions()->Count(), 0u) << "favourites have no defaults";
}

TEST_F(ExpressionLists, AFailingHostRaisesAndNoHostKeepsNothing) {
    // An error from the host must come out as an exception, not pass for a list with nothing
    // stored.
    options_->FailWith = E_FAIL;
    EXPECT_THROW(CreateExpressionLists(), supplier::EOleSysError);
    options_->FailWith = S_OK;

    fakehost::OptionsManager = nullptr;
    CreateExpressionLists();
    RecentExpressions()->Add(u"kept nowhere", u"", kDefaultHighlightMethods, false);
    FreeExpressionLists();
    // The fixture's own reference keeps options_ alive while the host gives out no manager.
    EXPECT_TRUE(options_->Servers.empty());
    EXPECT_EQ(RecentExpressions(), nullptr);
}

} // namespace
} // namespace tessaly
