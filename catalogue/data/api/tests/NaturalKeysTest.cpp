// The natural-key rule: what it refuses, what it trims and how it composes.
#include <gtest/gtest.h>

#include <cstdio>

#include <utf8proc.h>

#include <ombrel/runtime/NilValues.h>
#include <ombrel/api/NaturalKeys.h>

namespace ombrel {
namespace {

// One row of the rule's table: Key goes in as written, and Fault and Normal are what must come
// out. Key and Normal are std::string and not const char*, because a key may hold a NUL byte in
// its middle.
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
        // The rule rewrites its argument in place, so each case works on a copy of the shared row.
        std::string Key = C.Key;
        EXPECT_EQ(NormalizeNaturalKey(Key), C.Fault);
        // For a refused key Normal equals Key, so this also checks that a refusal leaves the
        // caller's text untouched, with no half-done trimming.
        EXPECT_EQ(Key, C.Normal);
        // The rule's form is its own form.
        if (C.Fault == TKeyFault::None) {
            std::string Again = Key;
            EXPECT_EQ(NormalizeNaturalKey(Again), TKeyFault::None);
            EXPECT_EQ(Again, Key);
        }
    }
}

// Encodes one code point as UTF-8; U+00AD gives the two bytes C2 AD. Four bytes hold the longest
// encoding. The library writes no terminator, so the returned length sets the size of the string,
// and a code beyond U+10FFFF would give length 0 and an empty string.
std::string Utf8(char32_t Code) {
    utf8proc_uint8_t Bytes[4];
    const utf8proc_ssize_t Length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(Code), Bytes);
    return std::string(reinterpret_cast<const char*>(Bytes), static_cast<std::size_t>(Length));
}

// Code points that show nothing or reorder what is shown, each key holding one refused whole (the
// ends of each range of the Default_Ignorable_Code_Point set and the bidirectional controls), and
// their visible neighbours, kept.
TEST(NaturalKeys, InvisibleCodePointsAreRefusedAndTheirNeighboursKept) {
    // A range is checked at its edges: 0x180B and 0x180F are refused, while 0x180A and 0x1810 just
    // outside are kept. A range that is one off at either end therefore fails here. When the
    // rule's set changes, move the edge rows and their neighbours together.
    const struct {
        char32_t Code;
        bool Refused;
    } Cases[] = {
        {0x00AC, false},  {0x00AD, true},   {0x00AE, false}, {0x034E, false},  {0x034F, true},   {0x0350, false},
        {0x061B, false},  {0x061C, true},   {0x061D, false}, {0x115E, false},  {0x115F, true},   {0x1160, true},
        {0x1161, false},  {0x17B3, false},  {0x17B4, true},  {0x17B5, true},   {0x17B6, false},  {0x180A, false},
        {0x180B, true},   {0x180E, true},   {0x180F, true},  {0x1810, false},  {0x200A, false},  {0x200B, true},
        {0x200C, true},   {0x200D, true},   {0x200E, true},  {0x200F, true},   {0x2010, false},  {0x2029, false},
        {0x202A, true},   {0x202B, true},   {0x202C, true},  {0x202D, true},   {0x202E, true},   {0x202F, false},
        {0x205F, false},  {0x2060, true},   {0x2064, true},  {0x2065, true},   {0x2066, true},   {0x2067, true},
        {0x2068, true},   {0x2069, true},   {0x206A, true},  {0x206F, true},   {0x2070, false},  {0x3163, false},
        {0x3164, true},   {0x3165, false},  {0xFDFF, false}, {0xFE00, true},   {0xFE0F, true},   {0xFE10, false},
        {0xFEFC, false},  {0xFEFF, true},   {0xFF9F, false}, {0xFFA0, true},   {0xFFA1, false},  {0xFFEF, false},
        {0xFFF0, true},   {0xFFF8, true},   {0xFFF9, false}, {0x1BC9F, false}, {0x1BCA0, true},  {0x1BCA3, true},
        {0x1BCA4, false}, {0x1D172, false}, {0x1D173, true}, {0x1D17A, true},  {0x1D17B, false}, {0xE0000, true},
        {0xE0001, true},  {0xE007F, true},  {0xE0100, true}, {0xE0FFF, true},
    };
    for (const auto& C : Cases) {
        // "U+" with at most eight hex digits and the terminator needs 11 characters, so 16 are
        // enough. The format pads to four digits and grows beyond them: U+00AD, U+1BCA0.
        char Name[16];
        std::snprintf(Name, sizeof Name, "U+%04X", static_cast<unsigned>(C.Code));
        SCOPED_TRACE(Name);
        // Inside, at the end and alone: a refused key stays as written, a kept one inside others too.
        const std::string Inside = "K" + Utf8(C.Code) + "L";
        // The three spellings matter because trimming works on the ends only: a code point could
        // be wrongly trimmed away at the end or alone and so escape a refusal that it meets
        // between letters.
        for (const std::string& Written : {Inside, "K" + Utf8(C.Code), Utf8(C.Code)}) {
            std::string Key = Written;
            EXPECT_EQ(NormalizeNaturalKey(Key), C.Refused ? TKeyFault::InvisibleCharacter : TKeyFault::None);
            if (C.Refused || Written == Inside) {
                EXPECT_EQ(Key, Written);
            }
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
            // The group's first key is normalized as well, so the members are compared in the
            // rule's form and not with the raw spelling of the first one.
            std::string First = Group.front();
            // ASSERT ends the test here, because comparing the texts says nothing about the rule
            // once one of the two keys has been refused.
            ASSERT_EQ(NormalizeNaturalKey(First), TKeyFault::None);
            ASSERT_EQ(NormalizeNaturalKey(Key), TKeyFault::None);
            EXPECT_EQ(Key, First);
        }
}

TEST(NaturalKeys, NilPassesAndFaultsHaveTheirMessages) {
    // The nil value has to come through unchanged: if the rule altered it, the result would no
    // longer compare equal to NilString.
    std::string Nil(NilString);
    EXPECT_EQ(NormalizeNaturalKey(Nil), TKeyFault::None);
    EXPECT_EQ(Nil, NilString);
    EXPECT_EQ(KeyFaultMessage("SItem.SKU", TKeyFault::ControlCharacter), "SItem.SKU can not hold control characters");
    EXPECT_EQ(KeyFaultMessage("SItem.SKU", TKeyFault::NotText), "SItem.SKU is not UTF-8 text");
    EXPECT_EQ(KeyFaultMessage("SItem.SKU", TKeyFault::InvisibleCharacter),
              "SItem.SKU can not hold invisible characters");
    // Without a fault the message is wholly empty, not the member's name with nothing after it.
    EXPECT_EQ(KeyFaultMessage("SItem.SKU", TKeyFault::None), "");
}

// A report shows what the rule refuses, so a key that reads like another can be told from it.
TEST(NaturalKeys, ShownKeysMakeRefusedCodePointsVisible) {
    EXPECT_EQ(ShownKey("K\u200B"), "K<U+200B>");
    // Each refused code point is replaced where it stands and padded to four digits, so U+00AD
    // shows as <U+00AD> while the letters around it keep their places.
    EXPECT_EQ(ShownKey("\u202EK\u00ADL\uFEFF"), "<U+202E>K<U+00AD>L<U+FEFF>");
    // The literal is split after \x80 because a hex escape takes in every hex digit that follows,
    // and the "Ca" of "Cat" would be read as part of it. These bytes and the trailing blank are
    // expected back unchanged.
    EXPECT_EQ(ShownKey("K\x01\x80"
                       "Cat\u00E9 "),
              "K\x01\x80"
              "Cat\u00E9 ");
    // Beyond four digits the number is written at its full length.
    EXPECT_EQ(ShownKey("\U000E0001"), "<U+E0001>");
}

} // namespace
} // namespace ombrel
