// The reference of the web methods: the checked-in docs/WEB-METHODS.md is what the code makes, and
// what it says of methods whose fields and callers a reader looks up there.
#include "WebMethodExamples.h"
#include "WebMethodReference.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using ombrel::webmethodreference::WebMethodReference;

// Checks the generated reference in two ways: byte for byte against the checked-in document, and
// by looking for given phrases within single sections. Lines serves the first, to show where two
// texts part; Section serves the second, so that a phrase found under another heading does not
// count. The last test feeds small files to ReadWebMethodExamples, faulty ones first and then a
// good one, all through the same temporary path.
std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> Result;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);)
        Result.push_back(Line);
    return Result;
}

// The section of the reference from the heading "### Name" to the next heading.
std::string Section(const std::string& Reference, const std::string& Name) {
    // The line breaks on both sides make the whole heading match: a search for CAT_Supplier does
    // not stop at CAT_SupplierOptions.
    const std::string Heading = "\n### " + Name + "\n";
    const std::size_t Start = Reference.find(Heading);
    if (Start == std::string::npos)
        return {};
    // The result starts at the heading's first # and ends before the line break of the next
    // heading of whatever level. With Start at 100 and the next heading found at 400, it is the
    // 299 characters from 101 to 399. For the last section find gives npos, the length stays huge,
    // and substr cuts it at the end of the text.
    return Reference.substr(Start + 1, Reference.find("\n#", Start + Heading.size()) - Start - 1);
}

TEST(WebMethodReference, TheCheckedInReferenceIsWhatTheCodeMakes) {
    std::ifstream In(OMBREL_WEB_METHODS_DOC, std::ios::binary);
    // Stops here on an unreadable file, which would otherwise be reported as a document that
    // differs from its first line on.
    ASSERT_TRUE(In) << "cannot read " << OMBREL_WEB_METHODS_DOC;
    const std::string CheckedIn{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    const std::string Made = WebMethodReference();
    if (CheckedIn == Made)
        return;
    // The verdict has already been reached on the whole bytes; splitting into lines only finds the
    // place to report.
    const std::vector<std::string> Old = Lines(CheckedIn), New = Lines(Made);
    std::size_t At = 0;
    // Stops at the first unequal line or at the end of the shorter text. When one text is the
    // beginning of the other, the report shows "(end of file)" for the shorter one.
    while (At < Old.size() && At < New.size() && Old[At] == New[At])
        ++At;
    // At counts from 0, while editors count lines from 1.
    ADD_FAILURE() << OMBREL_WEB_METHODS_DOC << " differs from the code from line " << At + 1 << ":\n"
                  << "  checked in: " << (At < Old.size() ? Old[At] : "(end of file)") << "\n"
                  << "  the code:   " << (At < New.size() ? New[At] : "(end of file)") << "\n"
                  << "Write it again with: build/bin/webmethod-reference docs/WEB-METHODS.md";
}

TEST(WebMethodReference, NamesEachMethodsFieldsAndCallers) {
    const std::string Reference = WebMethodReference();
    struct TCase {
        std::string Method;
        std::vector<std::string> Says;
    };
    // The phrases are pieces of table rows and sentences, compared exactly, spaces and bars
    // included. A change to a description breaks a case only when it touches one of these pieces.
    const std::vector<TCase> Cases = {
        {"ISLogin",
         {"Who may call: anyone, without a session.", "| `Username` | string | body | The user's sign-in name. |",
          "| `PasswordEncoded` | Boolean | body |",
          "Default: over JSON an absent key counts as true (a digest); over SOAP false.",
          "| `UserAccount` | [`TISUserAccount`](#tisuseraccount) |", "Example over JSON: signs in",
          "{\"Username\":\"demo\",\"Password\":\"demo\",\"PasswordEncoded\":0}"}},
        {"GetCAT_SupplierOptions",
         {"| `Options` | list of strings | body | Option lines `name=value`", "Default: none.",
          "| `Filter` | string | body | An SQL condition", "Default: all records.", "Example over JSON:"}},
        {"ISAddUserAccount",
         {"Who may call: the catalogue's administrators", "any signed-in user while `[Security] SelfRegistration`",
          "| `SessionID` | string | header |", "| `UserAccount` | [`TISUserAccount`](#tisuseraccount) | body |",
          "| `AddResult` |"}},
        {"UpsertCAT_SupplierOption",
         {"Who may call: the catalogue's administrators", "| `SessionID` | string | header |",
          "| `Item` | [`CAT_SupplierOptions`](#cat_supplieroptions) | body |", "an `Interval` (the seconds",
          "| `MethodResult` |"}},
        {"GetCAT_Suppliers",
         {"Who may call: anyone, without a session.", "| `Filter` | string | body |",
          "| `Records` | list of [`CAT_Supplier`](#cat_supplier) |"}},
        {"GetCAT_MItems",
         {"Who may call: any signed-in user", "| `InputCursor` | string | body |", "| `Options` | list of strings |"}},
        {"ValidateDBConnection", {"administrators", "| `ConnStr` | string | body |", "| `Success` | Boolean |"}},
        {"SearchByManufacturerPartNumber", {"anyone", "| `ManufacturerPartNumber` | string | body |"}},
        // Records: their own fields and their lists' item classes.
        {"CAT_SupplierOptions", {"| `Data` | string |"}},
        {"TISUserAccount", {"| `Username` | string |", "| `Groups` | [`TISAssets`](#tisassets) |"}},
    };
    for (const TCase& Case : Cases) {
        const std::string Text = Section(Reference, Case.Method);
        // Section returns an empty text for a missing heading. Ending the test here gives one
        // clear message in place of a failure for each phrase.
        ASSERT_FALSE(Text.empty()) << "no section " << Case.Method;
        for (const std::string& Said : Case.Says)
            EXPECT_NE(Text.find(Said), std::string::npos) << Case.Method << " lacks: " << Said << "\n" << Text;
    }
    // A record's section comes once, however many methods name it.
    EXPECT_EQ(Reference.find("\n### CAT_Supplier\n"), Reference.rfind("\n### CAT_Supplier\n"));
}

// A faulty examples file is refused with the line of its fault, so that no example goes missing
// from the reference unnoticed.
TEST(WebMethodExamples, AFaultyFileIsRefusedNamingItsLine) {
    using ombrel::webmethodreference::ReadWebMethodExamples;
    const std::filesystem::path File =
        std::filesystem::temp_directory_path() / ("webmethod-examples-" + std::to_string(::getpid()) + ".txt");
    struct TCase {
        std::string Text, Says;
    };
    const std::vector<TCase> Cases = {
        {"text: before any method\n", ":1: a line before the first"},
        {"@@ ISLogin\ntext: t\nrequest: {}\n", ":3: the example of ISLogin lacks"},
        {"@@ ISLogin\ntext: t\n@@ ISLogout\ntext: t\nrequest: {}\nreply: {}\n", ":3: the example of ISLogin lacks"},
        {"@@ ISLogin\ntext: t\nrequest: {}\nreply: {}\nkeep: =UserAccount\n", ":5: not an example's line"},
        {"@@ ISLogin\nanswer: {}\n", ":2: not an example's line: answer: {}"},
    };
    for (const TCase& Case : Cases) {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the reader opens the file. Opening it also empties the file of the previous case.
        std::ofstream(File, std::ios::binary) << Case.Text;
        try {
            ReadWebMethodExamples(File.string());
            ADD_FAILURE() << "accepted: " << Case.Text;
        } catch (const std::runtime_error& E) {
            // Another type of exception is not caught here and fails the test, so the type is part
            // of what is checked.
            EXPECT_NE(std::string(E.what()).find(Case.Says), std::string::npos) << E.what();
        }
    }
    // The accepted file also shows that comment lines and blank lines may come before the first
    // method.
    std::ofstream(File, std::ios::binary) << "# a comment\n\n@@ ISLogin\ntext: t\nrequest: {\"a\":1}\nreply: {}\n"
                                             "keep: S=UserAccount.SessionID\n";
    const auto Examples = ReadWebMethodExamples(File.string());
    // Has to end the test on a mismatch, since the lines below index into the list.
    ASSERT_EQ(Examples.size(), 1u);
    EXPECT_EQ(Examples[0].Request, "{\"a\":1}");
    ASSERT_EQ(Examples[0].Keep.size(), 1u);
    // The keep line is split at its equals sign: S comes before it, and the dotted path after it
    // is the second of the pair.
    EXPECT_EQ(Examples[0].Keep[0].second, "UserAccount.SessionID");
    std::filesystem::remove(File);
    // With the file just removed, this covers a path that cannot be opened, which raises the same
    // type as a faulty file.
    EXPECT_THROW(ReadWebMethodExamples(File.string()), std::runtime_error);
}

} // namespace
