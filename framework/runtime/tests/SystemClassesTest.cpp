/*
 * Checks the helpers that turn colours, fonts, borders and formatted text into HTML and CSS, along
 * with the name tables and text splitters they go with. Most tests walk a table of inputs and
 * compare whole strings, so the order and separators of the output count too. Colours keep red in
 * the lowest byte and are turned round when written as hex, which the font, border and rich text
 * results all rely on. THtmlStyler gathers declarations in Content, and Get wraps them in a style
 * attribute. MakeRichText works on UTF-16 text, so its tests convert from UTF-8 and back.
 */
#include "styles/SystemClasses.h"

#include <gtest/gtest.h>

#include <optional>

#include <ombrel/runtime/FacadeEncoding.h>
#include "serialisation/IntegerConsts.h"
#include <ombrel/runtime/WebControlsQuote.h>

namespace ombrel {
namespace {

TEST(Colors, HtmlHexAndSystemColours) {
    // Red is the lowest byte, so 0x00AB12CD is written with its bytes turned round, as "#CD12AB".
    // The high bit marks a system colour whose index is in the low byte, and clNone has no text at
    // all.
    const struct {
        TColor Color;
        const char* Hex;
    } Cases[] = {
        {255, "#FF0000"}, {16711680, "#0000FF"}, {0x00AB12CD, "#CD12AB"},
        {0, "#000000"},   {clNone, ""},          {static_cast<TColor>(0x8000000F), "#F0F0F0"}, // button face
    };
    // System colours must pass through ColorToRGB first, which replaces the index by the real
    // colour.
    for (const auto& C : Cases)
        EXPECT_EQ(ColorToHtmlHex(ColorToRGB(C.Color)), C.Hex) << C.Color;
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x80000005)), SystemColor(5));
    // An index past the table gives 0 and raises nothing.
    EXPECT_EQ(SystemColor(99), 0);
}

TEST(Colors, BrightnessThroughHsl) {
    EXPECT_EQ(ChangeColorBrightness(clWhite, 40), clWhite);
    EXPECT_EQ(ChangeColorBrightness(clBlack, -40), clBlack);
    // The amount is added to a lightness from 0 to 255. Black plus 40 is 40, or 0x28, in each
    // channel, and grey 0x80 less 40 is 88, or 0x58.
    EXPECT_EQ(ChangeColorBrightness(clBlack, 40), 0x282828);
    EXPECT_EQ(ChangeColorBrightness(0x808080, -40), 0x585858);
    // Pure red (lightness 127.5) gets lighter and keeps its hue.
    EXPECT_EQ(ChangeColorBrightness(clRed, 40), 0x5050FF);
    // 127.5 - 40 = 87.5, and at full saturation the strongest channel is twice that, 175 or 0xAF,
    // while the others stay 0. Upwards, 167.5 lifts the other two to 2 * 167.5 - 255 = 80, or
    // 0x50.
    EXPECT_EQ(ChangeColorBrightness(clRed, -40), 0x0000AF);
    // Lightness stops at its upper end, so a huge amount gives white instead of wrapping round.
    EXPECT_EQ(ChangeColorBrightness(clRed, 500), clWhite);
}

TEST(IdentMaps, BothDirections) {
    std::int32_t V = -1;
    std::string Name;
    // Colour names are found in any case, as this line and "clbtnface" below show.
    EXPECT_TRUE(ColorIdentToInt("CLRED", V));
    EXPECT_EQ(V, 255);
    EXPECT_TRUE(ColorIdentToInt("clbtnface", V));
    EXPECT_EQ(V, SystemColor(15));
    EXPECT_TRUE(IntToIdent(8421504, Colors(), Name));
    EXPECT_EQ(Name, "clgray") << "the first matching row wins";
    EXPECT_FALSE(ColorIdentToInt("clPink", V));
    EXPECT_EQ(Colors().size(), 54u);

    EXPECT_TRUE(CursorToInt("crSize", V));
    EXPECT_EQ(V, -22);
    // The number -22 has two names. Both lead to it, but the way back gives "crSizeAll", so a name
    // may not survive the round trip.
    EXPECT_TRUE(IntToIdent(-22, Cursors(), Name));
    EXPECT_EQ(Name, "crSizeAll");
    // This gives CSS cursor keywords, not the names of the table above.
    EXPECT_EQ(CursorToString(-21), "pointer");
    EXPECT_EQ(CursorToString(-1), "auto");
    EXPECT_EQ(CursorToString(-5), "default");

    EXPECT_EQ(StringToBandType("gfooter9"), 23);
    EXPECT_EQ(StringToBandType("ReportFooter"), 25);
    // An unknown band name falls back to 12, so the caller gets no sign of the failure.
    EXPECT_EQ(StringToBandType("Nothing"), 12);

    EXPECT_EQ(StringToBorderStyle("bsDashed"), TBorderStyle::bsDashed);
    EXPECT_EQ(StringToBorderStyle("bbs3D"), TBorderStyle::bsOutSet);
    EXPECT_EQ(StringToBorderStyle("bogus"), TBorderStyle::bsNone);
    // The second argument is what an unknown name gives; without it the answer is bsNone.
    EXPECT_EQ(StringToBorderStyle("bogus", TBorderStyle::bsSingle), TBorderStyle::bsSingle);
    // Unlike ColorIdentToInt, this returns true for an unknown name too and sets 0, so its result
    // doesn't tell whether the name was known.
    EXPECT_TRUE(BorderStyleToInt("bogus", V));
    EXPECT_EQ(V, 0);

    EXPECT_TRUE(BooleanToInt("TRUE", V));
    EXPECT_EQ(V, 1);
    EXPECT_TRUE(BooleanToInt("false", V));
    EXPECT_EQ(V, 0);
    EXPECT_FALSE(BooleanToInt("yes", V));

    // Four sides fill the low four bits. 0x1F has one bit more, which is dropped, leaving 0x0F.
    EXPECT_EQ(IntegerToBorderSides(0x1F), 0x0F);
    EXPECT_EQ(BorderSidesToInteger(BorderSideBit(THTMLBorderSide::bsBottom)), 8);
}

TEST(IdentMaps, RegisteredForPropertyNames) {
    RegisterIdentConverters();
    // Registering a second time must leave the lookups below as they were.
    RegisterIdentConverters();
    std::int32_t V = 0;
    EXPECT_TRUE(IdentToInt("Integer", "clYellow", V));
    EXPECT_EQ(V, 65535);
    EXPECT_TRUE(IdentToInt("TBorderStyle", "bsInSet", V));
    EXPECT_EQ(V, 2);
    EXPECT_TRUE(IdentToInt("Boolean", "True", V));
    EXPECT_EQ(V, 1);
    EXPECT_TRUE(IdentToInt("TCursor", "crHelp", V));
    EXPECT_EQ(V, -20);
    // The type name chooses the table: "clRed" is a colour name, and colours are registered for
    // "Integer", not for "TCursor".
    EXPECT_FALSE(IdentToInt("TCursor", "clRed", V));
}

TEST(Font, PointsAndPixels) {
    TFont F;
    EXPECT_EQ(F.GetName(), "Arial");
    EXPECT_EQ(F.GetProperty_Size(), 8);
    F.SetProperty_Size(10);
    // Heights are negative pixels at 96 to the inch: 10 * 96 / 72 = 13.3, rounded to 13. The way
    // back gives 13 * 72 / 96 = 9.75, rounded to 10, so the size survives.
    EXPECT_EQ(F.GetHeight(), -13);
    EXPECT_EQ(F.GetProperty_Size(), 10);
    F.SetHeight(-16);
    EXPECT_EQ(F.GetProperty_Size(), 12);
    F.SetProperty_Properties({"a=1"});
    TFont G;
    G.Assign(F);
    EXPECT_EQ(G.GetHeight(), -16);
    EXPECT_EQ(G.GetProperties().size(), 1u);
    // Letters count in upper case alone, and others are skipped without an error: "x" adds nothing
    // here and "bius" gives no style.
    EXPECT_EQ(GetStyleFromStr("BIx"), fsBold | fsItalic);
    EXPECT_EQ(GetStyleFromStr("bius"), 0);
    EXPECT_EQ(GetStyleFromStr("US"), fsUnderline | fsStrikeOut);
}

TEST(HtmlStyler, Declarations) {
    THtmlStyler S;
    S.AddString("width", "10px");
    // clNone means no colour, so nothing is added, not even an empty declaration.
    S.AddColor("background-color", clNone);
    S.AddColor("color", clRed);
    // Without an image the repeat and position are dropped as well. With an image, an empty repeat
    // becomes "no-repeat" and an empty position is left out.
    S.SetBackground("", "repeat", "top");
    S.SetBackground("a.png", "", "");
    EXPECT_EQ(S.Get(), "style=\"width:10px;color:#FF0000;background-image:url('a.png');background-repeat:no-repeat\"");

    THtmlStyler F;
    TFont Font;
    Font.SetProperty_Size(10);
    // Underline and strike-out have to share one text-decoration, since a second declaration of it
    // would replace the first.
    Font.SetStyle(fsBold | fsUnderline | fsStrikeOut);
    Font.SetColor(clBlue);
    F.SetFont(Font);
    EXPECT_EQ(F.Content, "font-family:'Arial';color:#0000FF;font-size:10pt;font-style:normal;font-weight:bold;"
                         "text-decoration:underline line-through");
    THtmlStyler N;
    // A size of -1 and clNone leave out their declarations. Style, weight and decoration are
    // written even when plain.
    N.SetFontExt("Times", -1, fsItalic, clNone);
    EXPECT_EQ(N.Content, "font-family:'Times';font-style:italic;font-weight:normal;text-decoration:none");
    EXPECT_EQ(GetHTMLAlignment(TAlignment::taCenter), "center");
    // Justified text has no keyword of its own here and falls back to "left".
    EXPECT_EQ(GetHTMLAlignment(TAlignment::taJustify), "left");
}

TEST(HtmlStyler, Borders) {
    const auto Left = BorderSideBit(THTMLBorderSide::bsLeft), Top = BorderSideBit(THTMLBorderSide::bsTop);
    const struct {
        // All four sides shrink to one "border" declaration; fewer sides get one each. An inset
        // border draws left and top darker and the other two lighter, using the colours that a
        // brightness of -40 and 40 gives for red, and an outset one turns this round. No sides at
        // all give no text.
        TBorderStyle Style;
        THTMLBorderSides Sides;
        bool Transparent;
        const char* Expected;
    } Cases[] = {
        {TBorderStyle::bsSingle, AllBorderSides, false, "border:#FF0000 1px solid"},
        {TBorderStyle::bsDashed, AllBorderSides, true, "border:transparent 1px dashed"},
        {TBorderStyle::bsDotted, static_cast<THTMLBorderSides>(Left | Top), false,
         "border-left:#FF0000 1px dotted;border-top:#FF0000 1px dotted"},
        {TBorderStyle::bsInSet, AllBorderSides, false,
         "border-left:#AF0000 1px solid;border-bottom:#FF5050 1px solid;border-right:#FF5050 1px solid;"
         "border-top:#AF0000 1px solid"},
        {TBorderStyle::bsOutSet, Left, false, "border-left:#FF5050 1px solid"},
        {TBorderStyle::bsNone, Left, false, "border-style:none"},
        {TBorderStyle::bsCtrlInset, Top, false, "border-style:inset;border-width:2"},
        {TBorderStyle::bsSingle, 0, false, ""},
    };
    for (const auto& C : Cases) {
        THtmlStyler S;
        S.SetBorder(clRed, 1, C.Style, C.Sides, C.Transparent);
        EXPECT_EQ(S.Content, C.Expected) << static_cast<int>(C.Style);
    }
    THtmlStyler S;
    // The unit follows the number as it is, and widths may be fractions: 0.5 becomes "0.5mm".
    S.CoordUnit = "mm";
    S.SetBorder(clRed, 0.5, TBorderStyle::bsSingle, AllBorderSides, false);
    EXPECT_EQ(S.Content, "border:#FF0000 0.5mm solid");
}

TEST(TextHelpers, QuotesAttributesAndLines) {
    // One quote mark is taken off each end, single or double, and the two need not match or both
    // be there.
    EXPECT_EQ(RemoveQuoteMark("'abc\""), "abc");
    EXPECT_EQ(RemoveQuoteMark("\""), "");
    EXPECT_EQ(RemoveQuoteMark("abc'"), "abc");
    EXPECT_EQ(RemoveQuoteMark("a"), "a");

    // Each call takes one part up to the next colon off the front: 12, then x=1, then y, which has
    // no "=" and so an empty value, and last "z=" unsplit from GetNextAttr.
    std::string S = "12:x=1:y:z=";
    EXPECT_EQ(GetNextAttrAsInteger(S), 12);
    std::string N, V;
    GetNextParam(S, N, V);
    EXPECT_EQ(N + "|" + V, "x|1");
    GetNextParam(S, N, V);
    EXPECT_EQ(N + "|" + V, "y|");
    EXPECT_EQ(GetNextAttr(S), "z=");
    EXPECT_EQ(S, "");
    EXPECT_EQ(GetNextAttr(S), "");
    S = "abc:";
    EXPECT_EQ(GetNextAttrAsInteger(S), 0);

    // Rich text formats use the colon as their separator, so a link address carries "~" in its
    // place until this turns it back.
    EXPECT_EQ(ReplaceChar("http~//a~b", '~', ':'), "http://a~b");
    // Positions count from 1: the search starts at the third character, "c", and finds the "b" at
    // 4.
    EXPECT_EQ(JPos("b", "abcb", 3), 4u);
    EXPECT_EQ(MaximumDouble(1, 3, 2), 3);
    EXPECT_EQ(MinimumDouble(1, -3, 2), -3);

    std::vector<std::string> Lines{"a=1", "B=2"};
    // The name is found in any case and its whole line is replaced where it stands, so the new
    // spelling "b" takes over from "B". An unknown name is added at the end.
    SetNameValue(Lines, "b", "3");
    SetNameValue(Lines, "c", "4");
    EXPECT_EQ(Lines, (std::vector<std::string>{"a=1", "b=3", "c=4"}));
}

TEST(TextHelpers, NameValueLookUp) {
    const std::vector<std::string> Lines{"noequals", "Name=first", "NAME=second", "Empty=", "a=b=c", "=nameless"};
    const struct {
        const char* Name;
        std::optional<std::string> Value;
    } Cases[] = {
        {"name", "first"}, // any case, the first line wins
        {"Empty", ""},     // present with an empty value
        {"a", "b=c"},      // split at the first "="
        {"", "nameless"},  // an empty name
        {"noequals", {}},  // a line without "=" names nothing
        {"missing", {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::optional<std::string_view> Found = FindNameValue(Lines, C.Name);
        EXPECT_EQ(Found ? std::optional<std::string>(*Found) : std::nullopt, C.Value);
        // GetNameValue can't tell a missing name from an empty value, as both give "";
        // FindNameValue is for callers that need the difference.
        EXPECT_EQ(GetNameValue(Lines, C.Name), C.Value.value_or(""));
    }
}

TEST(TextHelpers, DelimitedText) {
    // Leading blanks of an item are skipped and trailing ones kept, and a doubled quote inside
    // quotes stands for one. A separator at the end adds an empty item, so ";" gives two, while an
    // empty text gives none. A quote that never closes gives an empty item.
    const struct {
        const char* Value;
        std::vector<std::string> Items;
    } Cases[] = {
        {"a;\"b;c\";;d", {"a", "b;c", "", "d"}},
        {"a;", {"a", ""}},
        {"  a;  b c ;\"x\"\"y\"", {"a", "b c ", "x\"y"}},
        {"a;\"open", {"a", ""}},
        {"", {}},
        {";", {"", ""}},
    };
    for (const auto& C : Cases) {
        // The old entry shows that the list is replaced and not added to.
        std::vector<std::string> L{"old"};
        SetDelimitedText(L, C.Value, ';');
        EXPECT_EQ(L, C.Items) << C.Value;
    }
    // The view is moved past the closing quote, so the caller goes on from the rest; the doubled
    // quote in the middle does not end the string.
    std::string_view P = "\"a\"\"b\" rest";
    EXPECT_EQ(ExtractQuotedStr(P), "a\"b");
    EXPECT_EQ(P, " rest");
}

TEST(TextHelpers, StrictDelimitedTextKeepsBlanksAndSplitsAfterQuotes) {
    const struct {
        // A std::string and not a plain pointer, because one row holds a zero byte that would
        // otherwise end the text early.
        std::string Value;
        std::vector<std::string> Items;
    } Cases[] = {
        {"a| b |c", {"a", " b ", "c"}},
        {" a|", {" a", ""}},
        {"|", {"", ""}},
        {"", {}},
        {"\"x|y\"|z", {"x|y", "z"}},
        {"\"x\"\"y\"|z", {"x\"y", "z"}},
        {"\"x\"tail|z", {"x", "tail", "z"}},
        {"a|\"open|b", {"a", ""}},
        {"\"\"", {""}},
        {std::string("a\0b|c", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const auto& C : Cases) {
        std::vector<std::string> L{"old"};
        // Blanks stay on both sides of an item here. Text right after a closing quote becomes an
        // item of its own, so "x"tail gives x and tail.
        SetStrictDelimitedText(L, C.Value, '|');
        EXPECT_EQ(L, C.Items) << C.Value;
    }
    std::string_view Open = "\"never closed";
    // Without a closing quote the result is empty and the input is used up, so a loop over it
    // still comes to an end.
    EXPECT_EQ(ExtractQuotedStr(Open), "");
    EXPECT_TRUE(Open.empty());
}

// The default attributes given here matter to the results: a run that merely repeats Arial, 10
// points and black gets no span.
std::string Rich(std::string_view Text, std::string_view Format, std::string_view Type = "HTML") {
    TRichTextDefaultAttrs D{"Arial", clBlack, 10, 0, TAlignment::taLeftJustify};
    return WideStringToUtf8(MakeRichText(Utf8ToWideString(Text), Format, D, Type));
}

TEST(RichText, RunsToSpans) {
    const struct {
        const char* Text;
        // Each run is a letter with a start, an end and its values, divided by colons. Positions
        // count from 0 and the end is not included, so 0:5 covers "Hello"; the letter may be lower
        // case.
        const char* Format;
        const char* Expected;
    } Cases[] = {
        {"Hello World", "S(0:5:T=B)",
         "<span style=\"font-style:normal;font-weight:bold;text-decoration:none\">Hello</span> World"},
        {"Hello World", "S(0:5:N=arial:S=10:C=0)", "Hello World"},
        {"Hello World", "s(6:11:N=Times:S=12:C=255:T=IU)",
         "Hello <span style=\"font-family:'Times';font-size:12pt;color:#FF0000;font-style:italic;"
         "font-weight:normal;text-decoration:underline;\">World</span>"},
        // An empty value takes the run before's value.
        {"abcd", "S(0:2:S=14),S(2:4:S=)",
         "<span style=\"font-size:14pt;\">ab</span><span style=\"font-size:14pt;\">cd</span>"},
        {"abcd", "H(0:2:http~//x.org/a:Self~_),S(0:2:)", "<a target=\"_blank\" href=\"http://x.org/a\">ab</a>cd"},
        {"abcd", "H(1:3:u:Top~_),S(1:3:)", "a<a target=\"_top\" href=\"u\">bc</a>d"},
        {"abcd", "h(1:3:u:x),S(1:3:)", "a<a target=\"_Self\" href=\"u\">bc</a>d"},
        {"ab\r\ncd\ne", "", "ab\r\ncd\ne"},
        {"ab\r\ncd\ne", "X(0:1)", "ab<br>cd<br>e"},
        {"a<b>", "S(0:1)", "a<b>"},
    };
    // Line breaks become "<br>" when there is a format, even one whose letter means nothing; an
    // empty format returns the text untouched. Markup in the text is passed through, as escaping
    // is not asked for here.
    for (const auto& C : Cases)
        EXPECT_EQ(Rich(C.Text, C.Format), C.Expected) << C.Format;
}

TEST(RichText, Paragraphs) {
    // Spans lie inside the paragraph's div. A value the second paragraph doesn't name goes back to
    // its default, so the centring and the margin of 10 do not carry over.
    EXPECT_EQ(Rich("one two", "S(0:3:T=B),P(0:3:A=2:F=10),P(3:7:N=1)"),
              "<div style=\"text-align:center;margin-left:10\"><span style=\"font-style:normal;font-weight:bold;"
              "text-decoration:none\">one</span></div>"
              "<div style=\"text-align:left;margin-left:0\"><ul><li> two</li></ul></div>");
    // An empty "A=" does take the value of the paragraph before, here right alignment. Text after
    // the last paragraph, "wo", stays outside any div.
    EXPECT_EQ(Rich("one two", "P(0:3:A=1),P(3:5:A=)"), "<div style=\"text-align:right;margin-left:0\">one</div>"
                                                       "<div style=\"text-align:right;margin-left:0\"> t</div>wo");
}

TEST(RichText, OnlyHtmlConverts) {
    // The output kind is compared with its case: "html" is not "HTML", so the text comes back
    // unchanged.
    EXPECT_EQ(Rich("Hello", "S(0:5:T=B)", "html"), "Hello");
    EXPECT_EQ(Rich("", "S(0:5:T=B)"), "");
}

TEST(RichText, PositionsCountUtf16CodeUnits) {
    // "é" is two UTF-8 bytes but one UTF-16 code unit; the emoji is two code units.
    EXPECT_EQ(Rich("\xC3\xA9t\xC3\xA9 x", "S(0:3:T=B)"),
              "<span style=\"font-style:normal;font-weight:bold;text-decoration:none\">\xC3\xA9t\xC3\xA9</span> x");
    // The emoji fills positions 0 and 1, so "y" stands at 2. Counting characters or bytes would
    // put the span in the wrong place.
    EXPECT_EQ(Rich("\xF0\x9F\x98\x80y", "S(2:3:C=255)"), "\xF0\x9F\x98\x80<span style=\"color:#FF0000;\">y</span>");
}

TEST(RichText, BadPositionsStayInsideTheText) {
    // Negative, reversed, non-numeric, unclosed and out-of-order runs. The markup they give is
    // left open; what must hold is that the call returns and the end of the text is not lost.
    const char* Formats[] = {"S(-5:99:T=B)", "S(4:2)", "P(9:-1)", "S(x:y)", "S(", "S)(", "\"", "S(1:2),S(0:1)"};
    for (const char* F : Formats) {
        std::string Out = Rich("abc", F);
        EXPECT_NE(Out.find('c'), std::string::npos) << F;
    }
    // Positions are pulled into the text: -5 to 99 becomes 0 to 3 and covers all of "abc".
    EXPECT_EQ(Rich("abc", "S(-5:99:T=B)"),
              "<span style=\"font-style:normal;font-weight:bold;text-decoration:none\">abc</span>");
}

TEST(RichText, EscapedTextKeepsThePositionsOfTheTextAsGiven) {
    TRichTextDefaultAttrs D{"Arial", clBlack, 10, 0, TAlignment::taLeftJustify};
    // The last argument asks for escaping, which Rich above leaves at its default.
    auto Escaped = [&](std::string_view Text, std::string_view Format) {
        return WideStringToUtf8(MakeRichText(Utf8ToWideString(Text), Format, D, "HTML", true));
    };
    const struct {
        const char* Text;
        // Positions refer to the text before escaping: 0:3 covers "<b>", though it grows to nine
        // characters in the output. Escaping first and cutting afterwards would split an entity.
        const char* Format;
        const char* Expected;
    } Cases[] = {
        {"a<b>&\"c\"", "", "a&lt;b&gt;&amp;&quot;c&quot;"},
        {"<b>x", "S(0:3:C=255)", "<span style=\"color:#FF0000;\">&lt;b&gt;</span>x"},
        {"x&y<z", "S(2:3:T=B)",
         "x&amp;<span style=\"font-style:normal;font-weight:bold;text-decoration:none\">y</span>&lt;z"},
        {"<p>\"q\"", "P(0:3:A=2)", "<div style=\"text-align:center;margin-left:0\">&lt;p&gt;</div>&quot;q&quot;"},
        {"&amp;", "X(0:1)", "&amp;amp;"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Escaped(C.Text, C.Format), C.Expected) << C.Text << " " << C.Format;
    // Other output kinds keep the text as it is.
    EXPECT_EQ(WideStringToUtf8(MakeRichText(u"a<b", "S(0:1)", D, "PDF", true)), "a<b");
}

TEST(WebControlsQuote, EntitiesOnceInOnePass) {
    // A single pass keeps the "&" of a new entity from being escaped again. An entity already in
    // the input is plain text, so "&lt;" becomes "&amp;lt;". The apostrophe is left as it is.
    const struct {
        const char* Text;
        const char* Expected;
    } Cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
        {"&lt;", "&amp;lt;"},
        {"it's", "it's"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(webcontrols::EnQuote(C.Text), C.Expected) << C.Text;
}

} // namespace
} // namespace ombrel
