/*
 * Feeds literal XML to the tokenizer and compares the kind and text of the pieces that come back.
 * Tests that need the whole stream go through the Scan helpers, while those checking states or
 * positions step the parser by hand. The order is SetStrings, Reset, then NextToken until tokEOF,
 * with the lines held in a local meanwhile. Constructs that arrive in several pieces are put
 * together by GetTokenAt, from a saved start position to the current one.
 */
#include <ombrel/runtime/XmlParser.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <ombrel/runtime/Exception.h>

namespace ombrel {
namespace {

using Tokens = std::vector<std::pair<std::int32_t, std::string>>;

// Every token piece of Text with its kind, up to the end of the input.
Tokens Scan(const TXmlLines& Lines) {
    TXmlParser P;
    P.SetStrings(&Lines);
    P.Reset();
    Tokens Result;
    // The tokEOF token itself is not stored, so an expected list ends with the last real token.
    while (P.NextToken() != tokEOF)
        Result.emplace_back(P.Token(), std::string(P.TokenString()));
    return Result;
}

// Lines must be a named local: the other overload hands its address to the parser, which reads it
// until the scan ends.
Tokens Scan(std::string_view Text) {
    TXmlLines Lines = SplitXmlLines(Text);
    return Scan(Lines);
}

TEST(XmlParser, ElementWithAttributeAndText) {
    // Quotes stay part of a tokString, and text between tags has its own kind, tokXmlSymbol, apart
    // from the tokSymbol used inside a tag.
    Tokens Expected = {{tokXmlTag, "<"},     {tokXmlTagName, "a"}, {tokXmlParamName, "x"},  {tokSymbol, "="},
                       {tokString, "\"1\""}, {tokXmlTag, ">"},     {tokXmlSymbol, "hello"}, {tokXmlTag, "</"},
                       {tokXmlTagName, "a"}, {tokXmlTag, ">"}};
    EXPECT_EQ(Scan("<a x=\"1\">hello</a>"), Expected);
}

TEST(XmlParser, UnquotedValueKinds) {
    struct Case {
        const char* Value;
        std::int32_t Kind;
    };
    // A decimal point or an exponent turns a number into tokFloat. The minus in 2e-3 and the
    // punctuation in a-b.c:d must not split the value.
    for (Case C : {Case{"12", tokInteger}, Case{"1.5", tokFloat}, Case{"2E3", tokFloat}, Case{"2e-3", tokFloat},
                   Case{"abc", tokSymbol}, Case{"a-b.c:d", tokSymbol}}) {
        Tokens T = Scan(std::string("<a x=") + C.Value + ">");
        // The six tokens are <, a, x, =, the value and >, so the value is at index 4; the
        // assertion keeps T[4] in range.
        ASSERT_EQ(T.size(), 6u) << C.Value;
        EXPECT_EQ(T[4], (std::pair<std::int32_t, std::string>{C.Kind, C.Value}));
    }
}

TEST(XmlParser, DeclarationCommentCDataAndEmptyTag) {
    // A comment opening is split into "<!-" and "-", whereas a CDATA section on one line is a
    // single token whose inner <x> is not read as a tag.
    Tokens Expected = {{tokXmlVersion, "<?"},
                       {tokXmlTagName, "xml"},
                       {tokXmlParamName, "version"},
                       {tokSymbol, "="},
                       {tokString, "'1.0'"},
                       {tokXmlVersion, "?>"},
                       {tokXmlComment, "<!-"},
                       {tokXmlComment, "-"},
                       {tokXmlComment, " c -->"},
                       {tokCData, "<![CDATA[<x>]]>"},
                       {tokXmlTag, "<"},
                       {tokXmlTagName, "b"},
                       {tokXmlTag, "/>"}};
    EXPECT_EQ(Scan("<?xml version='1.0'?><!-- c --><![CDATA[<x>]]><b/>"), Expected);
}

TEST(XmlParser, StrayCharactersInsideTags) {
    // A slash belongs to "/>" only when the angle follows directly; here a blank comes between, so
    // it is a tokWhiteChar of its own.
    Tokens Expected = {
        {tokXmlTag, "<"}, {tokXmlTagName, "a"}, {tokWhiteChar, "/"}, {tokWhiteChar, "%"}, {tokXmlTag, ">"}};
    EXPECT_EQ(Scan("<a / %>"), Expected);
}

TEST(XmlParser, BlanksBetweenAttributesAndBeforeTextAreSkipped) {
    Tokens T = Scan("<a  x='1'   y=\"2\" >   text  </a>");
    // Only leading blanks of a text are dropped: "   text  " comes back as "text  ".
    Tokens Expected = {{tokXmlTag, "<"},   {tokXmlTagName, "a"},     {tokXmlParamName, "x"}, {tokSymbol, "="},
                       {tokString, "'1'"}, {tokXmlParamName, "y"},   {tokSymbol, "="},       {tokString, "\"2\""},
                       {tokXmlTag, ">"},   {tokXmlSymbol, "text  "}, {tokXmlTag, "</"},      {tokXmlTagName, "a"},
                       {tokXmlTag, ">"}};
    EXPECT_EQ(T, Expected);
}

TEST(XmlParser, QuotedValueContinuesOnTheNextLine) {
    TXmlLines Lines = SplitXmlLines("<a x='one\r\n\r\ntwo' y=1>");
    TXmlParser P;
    P.SetStrings(&Lines);
    P.Reset();
    EXPECT_EQ(P.NextToken(), tokXmlTag);
    EXPECT_EQ(P.NextToken(), tokXmlTagName);
    EXPECT_EQ(P.NextToken(), tokXmlParamName);
    EXPECT_EQ(P.NextToken(), tokSymbol);
    EXPECT_EQ(P.NextToken(), tokString);
    TXmlPoint Start = P.GetTokenPos();
    EXPECT_EQ(P.ParserState(), psXmlString2);
    EXPECT_EQ(P.NextToken(), tokString);
    EXPECT_EQ(P.ParserState(), psHtmlTag);
    EXPECT_EQ(P.LineIndex(), 2);
    EXPECT_EQ(P.GetTokenAt(Start, P.GetCurrentPos(), tokString), "'one\r\n\r\ntwo'");
    EXPECT_EQ(P.NextToken(), tokXmlParamName);
}

TEST(XmlParser, TextRunOverLinesEndsAtTheNextTag) {
    TXmlLines Lines = SplitXmlLines("<a>one\ntwo\n  <b/>");
    TXmlParser P;
    P.SetStrings(&Lines);
    P.Reset();
    P.NextToken();
    P.NextToken();
    P.NextToken();
    EXPECT_EQ(P.NextToken(), tokXmlSymbol);
    TXmlPoint Start = P.GetTokenPos();
    // A point is column then line, both from 0; "<a>" fills columns 0 to 2.
    EXPECT_EQ(Start, (TXmlPoint{3, 0}));
    while (P.ParserState() == psXmlSymbol)
        P.NextToken();
    // Lines are joined with CR LF although the input was split at bare LF, and the blanks before
    // <b/> still belong to the run.
    EXPECT_EQ(P.GetTokenAt(Start, P.GetCurrentPos(), tokXmlSymbol), "one\r\ntwo\r\n  ");
}

TEST(XmlParser, CDataContinuationLinesLoseTheWritersIndentation) {
    // The section opens at column 4, so up to four leading blanks come off each later line: six
    // before line2 leave two. The two before "short" are fewer than four and stay.
    TXmlLines Lines = {"    <![CDATA[", "    line1", "      line2", "  short", "    ]]>"};
    TXmlParser P;
    P.SetStrings(&Lines);
    P.Reset();
    EXPECT_EQ(P.NextToken(), tokCData);
    TXmlPoint Start = P.GetTokenPos();
    EXPECT_EQ(Start, (TXmlPoint{4, 0}));
    // The tokEOF test ends the loop even if the section were never closed.
    while (P.ParserState() == psXmlCDATA && P.NextToken() != tokEOF) {
    }
    EXPECT_EQ(P.GetTokenAt(Start, P.GetCurrentPos(), tokCData), "<![CDATA[\r\nline1\r\n  line2\r\n  short\r\n]]>");
}

TEST(XmlParser, CommentComesInPieces) {
    Tokens T = Scan("<!-- a - b -->");
    // The exact split is left open beyond a minimum of two pieces; what counts is that they join
    // to the full comment, blanks included.
    ASSERT_GE(T.size(), 2u);
    for (auto& [Kind, Text] : T)
        EXPECT_EQ(Kind, tokXmlComment) << Text;
    std::string Joined;
    for (auto& Piece : T)
        Joined += Piece.second;
    EXPECT_EQ(Joined, "<!-- a - b -->");
}

TEST(XmlParser, EmptyLinesAreSkippedBetweenTokens) {
    Tokens Expected = {{tokXmlTag, "<"}, {tokXmlTagName, "a"}, {tokXmlTag, "/>"}};
    EXPECT_EQ(Scan("\r\n\r\n<a\r\n\r\n/>\r\n\r\n"), Expected);
}

TEST(XmlParser, ControlCharactersEndASkipAndAreDroppedFromTheText) {
    TXmlLines Lines = {"<a>x\x01y</a>"};
    TXmlParser P;
    P.SetStrings(&Lines);
    P.Reset();
    P.NextToken();
    P.NextToken();
    P.NextToken();
    EXPECT_EQ(P.NextToken(), tokXmlSymbol);
    TXmlPoint Start = P.GetTokenPos();
    // The state still says text after the first piece, so the run is unfinished; one more call
    // completes it and returns to psNormal.
    EXPECT_EQ(P.ParserState(), psXmlSymbol);
    P.NextToken();
    EXPECT_EQ(P.ParserState(), psNormal);
    EXPECT_EQ(P.GetTokenAt(Start, P.GetCurrentPos(), tokXmlSymbol), "xy");
}

TEST(XmlParser, RawLineBreakInsideALineCountsALine) {
    TXmlLines Lines = {"<a>\r\n<b>"};
    TXmlParser P;
    P.SetStrings(&Lines);
    P.Reset();
    P.NextToken();
    P.NextToken();
    P.NextToken();
    EXPECT_EQ(P.NextToken(), tokXmlTag);
    EXPECT_EQ(P.LineIndex(), 1);
    EXPECT_EQ(P.GetTokenPos(), (TXmlPoint{0, 1}));
}

TEST(XmlParser, EndOfInputAndMissingLines) {
    TXmlParser P;
    // Having no line list is an error for both calls, while an empty list, set below, is valid
    // input that ends at once.
    EXPECT_THROW(P.Reset(), Exception);
    EXPECT_THROW(P.NextToken(), Exception);
    TXmlLines None;
    P.SetStrings(&None);
    P.Reset();
    EXPECT_EQ(P.Token(), tokNone);
    EXPECT_EQ(P.NextToken(), tokEOF);
    EXPECT_TRUE(P.EndOfSource());
    // Asking again after the end repeats tokEOF.
    EXPECT_EQ(P.NextToken(), tokEOF);
}

TEST(XmlParser, SplitLines) {
    // A break ends a line rather than separating two, so "a\r\n" is one line and an empty text
    // none. CR LF counts once: "\r\n\r" holds two breaks and gives two empty lines.
    EXPECT_EQ(SplitXmlLines(""), TXmlLines{});
    EXPECT_EQ(SplitXmlLines("a\r\nb\rc\nd"), (TXmlLines{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitXmlLines("a\r\n"), (TXmlLines{"a"}));
    EXPECT_EQ(SplitXmlLines("a\n\n"), (TXmlLines{"a", ""}));
    EXPECT_EQ(SplitXmlLines("\r\n\r"), (TXmlLines{"", ""}));
}

} // namespace
} // namespace ombrel
