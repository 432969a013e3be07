// The reference of the web methods: the checked-in docs/WEB-METHODS.md is what the code makes, and
// what it says of methods whose fields and callers a reader looks up there.
#include "WebMethodReference.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using ombrel::webmethodreference::WebMethodReference;

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> Result;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);)
        Result.push_back(Line);
    return Result;
}

// The section of the reference from the heading "### Name" to the next heading.
std::string Section(const std::string& Reference, const std::string& Name) {
    const std::string Heading = "\n### " + Name + "\n";
    const std::size_t Start = Reference.find(Heading);
    if (Start == std::string::npos)
        return {};
    return Reference.substr(Start + 1, Reference.find("\n#", Start + Heading.size()) - Start - 1);
}

TEST(WebMethodReference, TheCheckedInReferenceIsWhatTheCodeMakes) {
    std::ifstream In(OMBREL_WEB_METHODS_DOC, std::ios::binary);
    ASSERT_TRUE(In) << "cannot read " << OMBREL_WEB_METHODS_DOC;
    const std::string CheckedIn{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    const std::string Made = WebMethodReference();
    if (CheckedIn == Made)
        return;
    const std::vector<std::string> Old = Lines(CheckedIn), New = Lines(Made);
    std::size_t At = 0;
    while (At < Old.size() && At < New.size() && Old[At] == New[At])
        ++At;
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
    const std::vector<TCase> Cases = {
        {"ISLogin",
         {"Who may call: anyone, without a session.", "| `Username` | string | body |",
          "| `PasswordEncoded` | Boolean | body |", "| `UserAccount` | [`TISUserAccount`](#tisuseraccount) |"}},
        {"ISAddUserAccount",
         {"Who may call: the catalogue's administrators", "any signed-in user while `[Security] SelfRegistration`",
          "| `SessionID` | string | header |", "| `UserAccount` | [`TISUserAccount`](#tisuseraccount) | body |",
          "| `AddResult` |"}},
        {"UpsertCAT_SupplierOption",
         {"Who may call: the catalogue's administrators", "| `SessionID` | string | header |",
          "| `Item` | [`CAT_SupplierOptions`](#cat_supplieroptions) | body |", "| `MethodResult` |"}},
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
        ASSERT_FALSE(Text.empty()) << "no section " << Case.Method;
        for (const std::string& Said : Case.Says)
            EXPECT_NE(Text.find(Said), std::string::npos) << Case.Method << " lacks: " << Said << "\n" << Text;
    }
    // A record's section comes once, however many methods name it.
    EXPECT_EQ(Reference.find("\n### CAT_Supplier\n"), Reference.rfind("\n### CAT_Supplier\n"));
}

} // namespace
