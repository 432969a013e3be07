// The natural-key rule: what it refuses, what it trims and how it composes.
#include <gtest/gtest.h>

#include <ombrel/runtime/NilValues.h>
#include <ombrel/api/NaturalKeys.h>

namespace ombrel {
namespace {

struct KeyCase {
    const char* Name;
    std::string Key;
    TKeyFault Fault;
    std::string Normal; // the key after the rule (the key itself when refused)
};

const std::vector<KeyCase>& KeyCases() {
    static const std::vector<KeyCase> Cases = {
        {"plain", "K", TKeyFault::None, "K"},
        {"empty", "", TKeyFault::None, ""},
        {"trailing blank", "K ", TKeyFault::None, "K"},
        {"leading blank", " K", TKeyFault::None, "K"},
        {"blanks only", "   ", TKeyFault::None, ""},
        {"inner blanks stay", " K  L ", TKeyFault::None, "K  L"},
        {"no-break space", "K\u00A0", TKeyFault::None, "K"},
        {"ideographic and thin spaces", "\u3000\u2009K\u202F", TKeyFault::None, "K"},
        {"line and paragraph separators", "\u2028K\u2029", TKeyFault::None, "K"},
        {"inner no-break space stays", "K\u00A0L", TKeyFault::None, "K\u00A0L"},
        {"NFD composed", "Cate\u0301", TKeyFault::None, "Cat\u00E9"},
        {"NFC kept", "Cat\u00E9", TKeyFault::None, "Cat\u00E9"},
        {"NFD with trailing blank", "Cate\u0301 ", TKeyFault::None, "Cat\u00E9"},
        {"Hangul jamo composed", "\u1100\u1161", TKeyFault::None, "\uAC00"},
        {"singleton decomposition", "\u212B", TKeyFault::None, "\u00C5"},
        {"letter case stays", "kÉ", TKeyFault::None, "kÉ"},
        {"compatibility forms stay", "\uFB01", TKeyFault::None, "\uFB01"},
        {"blank then combining mark", "K \u0301", TKeyFault::None, "K \u0301"},
        {"SOH", "K\x01", TKeyFault::ControlCharacter, "K\x01"},
        {"NUL", std::string("K\0L", 3), TKeyFault::ControlCharacter, std::string("K\0L", 3)},
        {"escape sequence", "\x1b[31mK", TKeyFault::ControlCharacter, "\x1b[31mK"},
        {"bell", "K\x07", TKeyFault::ControlCharacter, "K\x07"},
        {"tab at the end", "K\t", TKeyFault::ControlCharacter, "K\t"},
        {"line feed", "K\n", TKeyFault::ControlCharacter, "K\n"},
        {"DEL", "K\x7F", TKeyFault::ControlCharacter, "K\x7F"},
        {"C1 CSI", "K\u009B", TKeyFault::ControlCharacter, "K\u009B"},
        {"next line", "K\u0085", TKeyFault::ControlCharacter, "K\u0085"},
        {"lone continuation byte", "K\x80", TKeyFault::NotText, "K\x80"},
        {"Latin-1 byte", "Cat\xE9", TKeyFault::NotText, "Cat\xE9"},
        {"overlong slash", "\xC0\xAF", TKeyFault::NotText, "\xC0\xAF"},
        {"surrogate", "\xED\xA0\x80", TKeyFault::NotText, "\xED\xA0\x80"},
        {"cut sequence", "K\xE2\x82", TKeyFault::NotText, "K\xE2\x82"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", TKeyFault::NotText, "\xF4\x90\x80\x80"},
    };
    return Cases;
}

TEST(NaturalKeys, TheRuleRefusesTrimsAndComposes) {
    for (const KeyCase& C : KeyCases()) {
        SCOPED_TRACE(C.Name);
        std::string Key = C.Key;
        EXPECT_EQ(NormalizeNaturalKey(Key), C.Fault);
        EXPECT_EQ(Key, C.Normal);
        // The rule's form is its own form.
        if (C.Fault == TKeyFault::None) {
            std::string Again = Key;
            EXPECT_EQ(NormalizeNaturalKey(Again), TKeyFault::None);
            EXPECT_EQ(Again, Key);
        }
    }
}

TEST(NaturalKeys, KeysThatLookAlikeBecomeOne) {
    const std::vector<std::vector<std::string>> Groups = {
        {"K", "K ", " K", "K\u00A0", "\u2003K\u3000"},
        {"Cat\u00E9", "Cate\u0301", " Cate\u0301\u00A0"},
    };
    for (const auto& Group : Groups)
        for (std::string Key : Group) {
            std::string First = Group.front();
            ASSERT_EQ(NormalizeNaturalKey(First), TKeyFault::None);
            ASSERT_EQ(NormalizeNaturalKey(Key), TKeyFault::None);
            EXPECT_EQ(Key, First);
        }
}

TEST(NaturalKeys, NilPassesAndFaultsHaveTheirMessages) {
    std::string Nil(NilString);
    EXPECT_EQ(NormalizeNaturalKey(Nil), TKeyFault::None);
    EXPECT_EQ(Nil, NilString);
    EXPECT_EQ(KeyFaultMessage("SItem.SKU", TKeyFault::ControlCharacter), "SItem.SKU can not hold control characters");
    EXPECT_EQ(KeyFaultMessage("SItem.SKU", TKeyFault::NotText), "SItem.SKU is not UTF-8 text");
    EXPECT_EQ(KeyFaultMessage("SItem.SKU", TKeyFault::None), "");
}

} // namespace
} // namespace ombrel
