/*
 * Checks the XML text helpers on literal inputs: escaping and its reverse, stripping of quotes and
 * section markers, byte order marks, and conversion to UTF-8. EnQuote serves as the reference for
 * NeedsEnQuote, and DeQuote must undo EnQuote. XmlTextToUtf8 answers whether it converted
 * anything, so its output is compared after a true result and must be unchanged after a false one.
 * Non-ASCII text is spelled as bytes to make the expected encoding explicit.
 */
#include <ombrel/runtime/XmlText.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrel {
namespace {

TEST(XmlEscapes, EnQuoteEscapesOnlyAmpersandAndAngles) {
    EXPECT_EQ(EnQuote("a<b>&c\"d'e"), "a&lt;b&gt;&amp;c\"d'e");
    EXPECT_EQ(EnQuote(""), "");
}

// A text needs escaping exactly when EnQuote changes it, wherever the character stands.
TEST(XmlEscapes, NeedsEnQuoteFindsEveryEscapedCharacter) {
    // The explicit length 3 keeps the zero byte inside the string; a plain literal would stop at
    // it.
    std::vector<std::string> Texts = {
        "", "plain", "\"quoted\" 'text'", "caf\xC3\xA9 \xE2\x82\xAC", "/\\;#", std::string("a\0b", 3)};
    for (char C : std::string("&<>")) {
        Texts.push_back(std::string(1, C));
        Texts.push_back(std::string(300, 'x') + C);
        Texts.push_back(C + std::string("\xC3\xA9 tail"));
    }
    // Each escaped character at every place of texts of every length around the sixteen-byte
    // steps (the last step overlaps the one before).
    for (std::size_t Size = 1; Size <= 49; ++Size)
        for (std::size_t At = 0; At < Size; ++At)
            for (char C : std::string("&<>")) {
                // In ASCII the filler = lies exactly between < and >, so a test by range instead
                // of by exact character would fail here.
                std::string Text(Size, '=');
                Text[At] = C;
                Texts.push_back(Text);
            }
    // The semicolon is the character just below <, and none of these texts may be reported. Size
    // 49 is three steps of sixteen plus one byte.
    for (std::size_t Size = 0; Size <= 49; ++Size)
        Texts.push_back(std::string(Size, ';'));
    for (const std::string& Text : Texts)
        EXPECT_EQ(NeedsEnQuote(Text), EnQuote(Text) != Text) << Text;
}

TEST(XmlEscapes, DeQuote) {
    struct Case {
        const char* In;
        const char* Out;
    };
    // Numeric references are accepted up to 10FFFF, the last Unicode code point, and surrogates
    // are refused. The twenty-digit number exceeds 64 bits and must be left alone, not wrapped
    // into some valid character. Hex digits may have either case, but the x must be small.
    const Case Cases[] = {
        {"&amp;&lt;&gt;&apos;&quot;", "&<>'\""},
        {"&amp;lt;", "&lt;"},   // single level
        {"&amp;#65;", "&#65;"}, // single level for references too
        {"a & b &unknown; &", "a & b &unknown; &"},
        {"&#65;&#x42;&#xe9;&#xE9;", "AB\xC3\xA9\xC3\xA9"},
        {"&#13;&#10;", "\r\n"},
        {"&#x20AC;", "\xE2\x82\xAC"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        // malformed or invalid references stay as they are
        {"&#65", "&#65"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#0;", "&#0;"},
        {"&#xD800;", "&#xD800;"},
        {"&#xDFFF;", "&#xDFFF;"},
        {"&#x110000;", "&#x110000;"},
        {"&#99999999999999999999;", "&#99999999999999999999;"},
        {"&#X41;", "&#X41;"},
        {"&#6 5;", "&#6 5;"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(DeQuote(C.In), C.Out) << C.In;
}

TEST(XmlEscapes, EscapedTextReadsBackUnchanged) {
    // Text that already looks escaped gains one more level: "&amp;" becomes "&amp;amp;", and
    // decoding takes off just that level.
    for (const char* S : {"a<b & c>d", "&amp;", "&#65;", "x &lt; y"})
        EXPECT_EQ(DeQuote(EnQuote(S)), S);
}

TEST(XmlTextFunctions, QuotesAndIdentifiers) {
    // The first and last quote need not match, but a lone quote has no partner and stays.
    EXPECT_EQ(RemoveQuotes("\"a\""), "a");
    EXPECT_EQ(RemoveQuotes("'a\""), "a");
    EXPECT_EQ(RemoveQuotes("\""), "\"");
    EXPECT_EQ(RemoveQuotes("a"), "a");
    EXPECT_TRUE(IsIdent("_x"));
    EXPECT_TRUE(IsIdent("Zed"));
    EXPECT_FALSE(IsIdent("1a"));
    EXPECT_FALSE(IsIdent(""));
    EXPECT_FALSE(IsIdent("!DOCTYPE"));
}

TEST(XmlTextFunctions, Sections) {
    EXPECT_TRUE(IsCDATASection("<![CDATA[x]]>"));
    EXPECT_FALSE(IsCDATASection("<![CDAT"));
    EXPECT_TRUE(IsCommentSection("<!-- x -->"));
    // All line breaks after the opening marker go, but only one before the closing marker: of the
    // three at the end, two remain.
    EXPECT_EQ(RemoveCData("<![CDATA[\r\n\r\nline1\r\nline2\r\n\r\n\r\n]]>"), "line1\r\nline2\r\n\r\n");
    EXPECT_EQ(RemoveCData("<![CDATA[]]>"), "");
    EXPECT_EQ(RemoveCData("<![CDATA[\r\n]]>"), "");
    EXPECT_EQ(RemoveComment("<!-- c -->"), " c ");
    // Five characters cannot hold both the four-character opening and the three-character closing,
    // so the overlap must give an empty text.
    EXPECT_EQ(RemoveComment("<!-->"), "");
    EXPECT_EQ(RemoveComment("<!--\r\nline\r\n-->"), "line");
}

TEST(XmlTextFunctions, UnicodeHeaderLength) {
    EXPECT_EQ(GetUnicodeHeaderLength("\xEF\xBB\xBF<a/>"), 3u);
    EXPECT_EQ(GetUnicodeHeaderLength("\xFF\xFE<"), 2u);
    EXPECT_EQ(GetUnicodeHeaderLength("\xFE\xFF"), 2u);
    // An incomplete mark counts as none.
    EXPECT_EQ(GetUnicodeHeaderLength("\xEF\xBB"), 0u);
    EXPECT_EQ(GetUnicodeHeaderLength(""), 0u);
}

TEST(XmlEncodings, DeclaredCharsetIsConvertedToUtf8) {
    std::string Out;
    ASSERT_TRUE(XmlTextToUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", Out));
    EXPECT_EQ(Out, "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xC3\xA9</a>");
    // Byte 80 is the euro sign in windows-1252. Only the charset name is replaced; the quote style
    // and the blanks around = are kept.
    ASSERT_TRUE(XmlTextToUtf8("<?xml version='1.0' encoding = 'windows-1252'?><a>\x80</a>", Out));
    EXPECT_EQ(Out, "<?xml version='1.0' encoding = 'utf-8'?><a>\xE2\x82\xAC</a>");
}

TEST(XmlEncodings, Utf16WithByteOrderMark) {
    std::string Out;
    // The length is needed because of the zero bytes: a two-byte mark plus eight characters of two
    // bytes make 18. The mark is not carried into the result.
    std::string Le("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18);
    ASSERT_TRUE(XmlTextToUtf8(Le, Out));
    EXPECT_EQ(Out, "<a>\xC3\xA9</a>");
    // The digits 1 and 6 are written in hex because "\01" would be read as one octal escape. The
    // size is 2 + 25 * 2 = 52.
    std::string Be("\xFE\xFF\0<\0?\0x\0m\0l\0 \0e\0n\0c\0o\0d\0i\0n\0g\0=\0'\0U\0T\0F\0-\0\x31\0\x36\0'\0?\0>", 52);
    ASSERT_TRUE(XmlTextToUtf8(Be, Out));
    EXPECT_EQ(Out, "<?xml encoding='utf-8'?>");
}

TEST(XmlEncodings, Utf8AndUndeclaredTextStayAsTheyAre) {
    // The preset value shows at the end that none of the refused calls wrote to Out.
    std::string Out = "untouched";
    EXPECT_FALSE(XmlTextToUtf8("<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>", Out));
    EXPECT_FALSE(XmlTextToUtf8("<?xml version=\"1.0\" encoding=\"UTF8\"?><a/>", Out));
    EXPECT_FALSE(XmlTextToUtf8("<?xml version=\"1.0\"?><a>\xE9</a>", Out));
    // An encoding attribute counts only in the XML declaration, not on an element, and the next
    // case shows that the declaration must also be closed.
    EXPECT_FALSE(XmlTextToUtf8("<a encoding=\"iso-8859-1\"/>", Out));
    EXPECT_FALSE(XmlTextToUtf8("<?xml encoding=\"iso-8859-1\"", Out));
    EXPECT_FALSE(XmlTextToUtf8("\xEF\xBB\xBF<a/>", Out));
    EXPECT_EQ(Out, "untouched");
}

} // namespace
} // namespace ombrel
