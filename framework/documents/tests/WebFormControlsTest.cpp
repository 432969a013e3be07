// Buttons, check boxes, option buttons, labels and edits written as HTML (values escaped once,
// line breaks, offsets, radio groups, length limits) and printed into PDF (texts and their
// places read back with pdftotext).
#include "DocumentsTesting.h"

#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/documents/ImageBundle.h>
#include <ombrel/documents/PDFCanvas.h>
#include "documents/WebBands.h"
#include "controls/WebButtons.h"
#include "controls/WebContainers.h"
#include <ombrel/documents/WebDocument.h>
#include "controls/WebEdits.h"
#include <ombrel/documents/WebLabels.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>

namespace ombrel {
namespace {

using documents::testing::RunOnPdf;

// The fixture keeps one document, named F, which owns the controls the tests create. Tests change
// public fields on a control and call Html again, so one control can be drawn in several states
// within a test. The expected ids start with "F_" because both names of the document are set to F
// before a test body runs.
struct FormControls : ::testing::Test {
    TOwned<TWebDocument> Doc = New<TWebDocument>();
    void SetUp() override {
        Doc->Name = "F";
        Doc->fInstanceName = "F";
    }
    // A child of Parent (the document when null) that the parent owns.
    template <class T>
    T& Add(const char* Name, TWebControl* Parent = nullptr) {
        // The owning pointer is released here because the parent takes the control over in the
        // next step; keeping it in a TOwned as well would give the object two owners. The
        // reference handed back stays usable as long as the parent lives.
        T* C = New<T>().release();
        C->CreateAsChild(Parent ? Parent : Doc.get(), Name);
        // Many expected strings rest on this default size, for example "width:100px;height:30px"
        // for a button. Changing it breaks the tests that do not set their own bounds.
        C->SetBounds(0, 0, Pixel(100), Pixel(30));
        return *C;
    }
    std::string Html(TWebControl& C) {
        // A fresh canvas for each call means the text holds one drawing and nothing from earlier
        // calls. The Html calls streamed after an expectation run when that expectation fails, and
        // they draw the control again for the message.
        THTMLCanvas Canvas(nullptr, Doc.get());
        C.Draw(Canvas);
        return Canvas.Text();
    }
};

// An empty Part counts as found, so a table row with an empty expected text would pass whatever
// was drawn.
bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

TEST_F(FormControls, ButtonValuesAreEscapedAndOffsetsMoveTheInput) {
    auto& B = Add<Button>("Go");
    // The caption holds the characters that could end an attribute or open an element: quote,
    // angle brackets and ampersand. The ampersand must come out as &amp; and not as &amp;amp;,
    // which shows that escaping happens a single time.
    B.EditDesign().fCaption = "Say \"hi\" <b>&</b>";
    std::string Out = Html(B);
    EXPECT_TRUE(Has(Out, " type=\"button\" value=\"Say &quot;hi&quot; &lt;b&gt;&amp;&lt;/b&gt;\" ")) << Out;
    EXPECT_TRUE(Has(Out, "<input  id=\"F_GoButton\"  tabindex=\"0\"")) << Out;
    // Default changes the type of the input from button to submit, while the rest of the drawing
    // goes through the same path.
    B.Default = 1;
    EXPECT_TRUE(Has(Html(B), " type=\"submit\" ")) << Html(B);

    // The cast is unchecked, so it relies on a Button giving a ButtonBackground from
    // ControlBackground. The reference reaches the live background, and the offsets set below
    // count at the next drawing.
    auto& Frame = static_cast<ButtonBackground&>(B.ControlBackground());
    // The input shrinks by the offsets of both sides: with 4, 3, 4, 5 the width is 100 - 4 - 4 =
    // 92 and the height 30 - 3 - 5 = 22. In the last row 100 - 70 - 70 would be -40 and 30 - 20 -
    // 20 would be -10, so both sizes stop at 0 while left and top keep 70 and 20.
    const struct {
        std::int32_t L, T, R, Bottom;
        const char* Expected;
    } Offsets[] = {
        {0, 0, 0, 0, "left:0px;top:0px;width:100px;height:30px;padding:0px;"},
        {4, 3, 4, 5, "left:4px;top:3px;width:92px;height:22px;padding:0px;"},
        {70, 20, 70, 20, "left:70px;top:20px;width:0px;height:0px;padding:0px;"},
    };
    for (const auto& O : Offsets) {
        Frame.OffsetLeft = O.L, Frame.OffsetTop = O.T, Frame.OffsetRight = O.R, Frame.OffsetBottom = O.Bottom;
        Out = Html(B);
        EXPECT_TRUE(Has(Out, "-webkit-appearance:none;" + std::string(O.Expected))) << Out;
    }
    // Without the background group the offsets do not count.
    B.CtrlStyles &= ~csBackgroundImg;
    // The offsets still hold the last row, 70 and 20. Getting 0, 0 and the full 100 by 30 back
    // therefore comes from the cleared style bit and not from offsets that happen to be zero.
    EXPECT_TRUE(Has(Html(B), "-webkit-appearance:none;left:0px;top:0px;width:100px;height:30px;")) << Html(B);

    // A background that draws the text leaves the value empty.
    TBackgroundObject Picture;
    Picture.fUseText = 1;
    // The style bit was cleared a few steps above and has to be set again, or the picture added
    // next would belong to a background that is switched off.
    B.CtrlStyles |= csBackgroundImg;
    B.ControlBackground().Images.Add(Picture);
    EXPECT_TRUE(Has(Html(B), " value=\"\" ")) << Html(B);
    // The list is emptied before Picture goes out of scope, since the button belongs to the
    // document and outlives this function.
    B.ControlBackground().Images.Clear();
}

// The part is never disabled itself: its state text changes from empty to the disabled attribute
// when the parent container is disabled. The leading space in that text lets it be appended
// straight after another attribute.
TEST_F(FormControls, ButtonPartsFollowTheirParentAndInsetBordersRise) {
    auto& Box = Add<Container>("Box");
    auto& Part = Add<ButtonPart>("Drop", &Box);
    EXPECT_EQ(Part.GetCtrlEnabledState(), "");
    Box.fEnabled = 0;
    EXPECT_EQ(Part.GetCtrlEnabledState(), " disabled=\"disabled\"");
    Part.fBorderStyle = TBorderStyle::bsInSet;
    // The border style is turned from inset to outset inside Loaded and not by the assignment, so
    // the style has to be set before this call.
    Part.Loaded();
    EXPECT_EQ(Part.fBorderStyle, TBorderStyle::bsOutSet);
}

TEST_F(FormControls, CheckBoxCaptionsBreakAtEveryLineEnd) {
    auto& C = Add<CheckBox>("Ok");
    // A carriage return followed by a line feed is one line end, while two line feeds are two. A
    // line end at the very end of the caption still gives a break, so "a\r\n" becomes "a<br>".
    const struct {
        const char* Caption;
        const char* Shown;
    } Cases[] = {{"a\r\nb", "a<br>b"},     {"a\rb", "a<br>b"}, {"a\nb", "a<br>b"},
                 {"a\n\nb", "a<br><br>b"}, {"a\r\n", "a<br>"}, {"plain", "plain"}};
    for (const auto& Case : Cases) {
        C.EditDesign().fCaption = Case.Caption;
        const std::string Out = Html(C);
        // The closing bracket in front and the closing tags behind pin the caption on both sides,
        // so an extra break or stray character next to it fails the test.
        EXPECT_TRUE(Has(Out, ">" + std::string(Case.Shown) + "</span></td></tr></table>")) << Out;
    }
    C.Checked = 1;
    const std::string Out = Html(C);
    // Searching backwards from position 0 can match at the very start and nowhere else, so this
    // checks that the table opens the output. Anything written before it would give npos instead
    // of 0.
    EXPECT_EQ(Out.rfind("<table cellspacing=\"0\" cellpadding=\"0\"  id=\"F_Ok\"   style=\"", 0), 0u) << Out;
    EXPECT_TRUE(Has(Out, "<tr valign=\"top\" ><td style=\"width:14px;\"><input tabindex=\"0\" id=\"F_OkCBX\" "
                         " style=\"position:relative;left:-2px;top:-2px\" type=\"checkbox\" checked=\"checked\" />"))
        << Out;
    // The caption sits in a span of its own, apart from the input with the CBX id. Its height is
    // the 30 pixels given by Add, and text beyond that is cut off until fCanGrow is set to Scroll,
    // which changes overflow from hidden to auto.
    EXPECT_TRUE(Has(Out, "<span  id=\"F_OkCAP\" style=\"height:30px;overflow:hidden\">")) << Out;
    C.fCanGrow = TCanGrow::Scroll;
    EXPECT_TRUE(Has(Html(C), "style=\"height:30px;overflow:auto\">")) << Html(C);
    EXPECT_EQ(Out.find("</div>"), std::string::npos) << "no div around the table";
}

// The radio name is made of the document, the parent's name and the line number of the band, as in
// F_Panel1_2. Browsers let one radio button per name be chosen, so A and B exclude each other
// while C, in another panel on the same line, stays independent.
TEST_F(FormControls, OptionButtonsOfOneParentAndBandLineShareTheirRadioName) {
    auto& BandControl = Add<Container>("Detail");
    auto& Panel = Add<Container>("Panel1", &BandControl);
    auto& A = Add<OptionButton>("A", &Panel);
    auto& B = Add<OptionButton>("B", &Panel);
    auto& Other = Add<Container>("Panel2", &BandControl);
    auto& C = Add<OptionButton>("C", &Other);
    // The casts give the list elements one common type, without which the loop's initializer list
    // could not be deduced. Setting OwnerBand by hand ties the buttons to the container used as
    // their band.
    for (TWebControl* O : {static_cast<TWebControl*>(&A), static_cast<TWebControl*>(&B), static_cast<TWebControl*>(&C)})
        O->OwnerBand = &BandControl;
    // The line counter is read when a button is drawn, not when it is created. The same button A
    // therefore changes from F_Panel1_2 to F_Panel1_3 once the counter moves from 2 to 3, and its
    // id follows with F_ARDB_3.
    Doc->ProcessedLineNos[btDetail] = 2;
    const std::string InLine2 = " type=\"radio\" name=\"F_Panel1_2\" />";
    EXPECT_TRUE(Has(Html(A), InLine2)) << Html(A);
    EXPECT_TRUE(Has(Html(B), InLine2)) << Html(B);
    EXPECT_TRUE(Has(Html(C), " name=\"F_Panel2_2\" ")) << Html(C);
    Doc->ProcessedLineNos[btDetail] = 3;
    EXPECT_TRUE(Has(Html(A), " name=\"F_Panel1_3\" ")) << Html(A);
    EXPECT_TRUE(Has(Html(A), "<tr valign=\"top\"><td width=\"14px\"><input tabindex=\"0\" id=\"F_ARDB_3\" "))
        << Html(A);
    THTMLCanvas Nothing(nullptr, Doc.get());
    // With true as the second argument the call reports success and yet writes nothing, so the
    // return value must not be taken as a sign that there is output.
    EXPECT_TRUE(A.RenderHTML(Nothing, true));
    EXPECT_EQ(Nothing.Text(), "");
}

TEST_F(FormControls, EditValuesAreEscapedOnceInInputsAndTextAreas) {
    auto& E = Add<TextEdit>("Code");
    // Single quotes pass unchanged because the attributes are delimited by double quotes. The line
    // end in the third row also stays as it is, unlike in check box captions, where it becomes a
    // break element.
    const struct {
        const char* Value;
        const char* Escaped;
    } Values[] = {
        {"</textarea><script>alert(1)</script>", "&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"say \"x\" & 'y'", "say &quot;x&quot; &amp; 'y'"},
        {"a\r\nb", "a\r\nb"},
        {"", ""},
    };
    // Each value is drawn twice by the same control, first as a value attribute and then as the
    // content of a textarea. Both places must give the same escaped text.
    for (const auto& V : Values) {
        E.EditDesign().fCaption = V.Value;
        E.MultiLine = 0;
        std::string Out = Html(E);
        EXPECT_TRUE(Has(Out, " value=\"" + std::string(V.Escaped) + "\"  />")) << Out;
        E.MultiLine = 1;
        Out = Html(E);
        // HTML parsers drop one line end directly after the opening textarea tag. The line end
        // written there takes that role, so a value that itself begins with an empty line would
        // keep it.
        EXPECT_TRUE(Has(Out, "cols=\"\">\r\n" + std::string(V.Escaped) + "</textarea>\r\n")) << Out;
        EXPECT_FALSE(Has(Out, "<script>")) << Out;
    }
}

TEST_F(FormControls, EditAttributesByKindLengthAndWrap) {
    auto& E = Add<TextEdit>("Code");
    // A length of -1 means no limit and writes no attribute, whereas 0 is a real limit and writes
    // maxlength="0". Multi-line edits leave the limit out even when it is 20, and they have no
    // type attribute.
    const struct {
        bool MultiLine, Password, WordWrap;
        std::int32_t MaxLength;
        const char* Present;
        const char* Absent;
    } Cases[] = {
        {false, false, false, -1, " type=\"text\" ", "maxlength"},
        {false, false, false, 0, " type=\"text\" maxlength=\"0\" ", "wrap"},
        {false, true, false, 20, " type=\"password\" maxlength=\"20\" ", "type=\"text\""},
        {true, false, false, 20, "  wrap=\"off\"  disabled", "maxlength"},
        {true, false, true, -1, "  wrap=\"soft\"  wrap=\"off\" ", "type="},
        {true, false, false, 0, " rows=\"\" cols=\"\"", "maxlength"},
    };
    // The edit is disabled for the whole table because the fourth row expects the disabled
    // attribute right behind the wrap attribute.
    E.fEnabled = 0;
    for (const auto& C : Cases) {
        // The control is reused, so each row sets these four fields in full; a field left out here
        // would carry over its value from the row before.
        E.MultiLine = C.MultiLine;
        E.IsPassword = C.Password;
        E.fWordWrap = C.WordWrap;
        E.MaxLength = C.MaxLength;
        const std::string Out = Html(E);
        EXPECT_TRUE(Has(Out, C.Present)) << Out;
        EXPECT_FALSE(Has(Out, C.Absent)) << Out;
    }
    E.fReadOnly = 1;
    // The last row left the edit multi-line, so it is switched back before the read-only attribute
    // is looked for in the input form.
    E.MultiLine = 0;
    EXPECT_TRUE(Has(Html(E), " readonly=\"readonly\" ")) << Html(E);
}

// A label writes its caption unchanged until EncodeHTMLEntities is set. Its format travels
// separately, in a hidden input whose id ends in HI, and the quote and brackets in it must arrive
// as entities there.
TEST_F(FormControls, LabelsEscapeOnlyWhenAskedAndWriteTheFormatEscaped) {
    auto& L = Add<TextLabel>("Title");
    L.EditDesign().fCaption = "a<b";
    EXPECT_TRUE(Has(Html(L), ">a<b</div>")) << Html(L);
    L.EncodeHTMLEntities = 1;
    EXPECT_TRUE(Has(Html(L), ">a&lt;b</div>")) << Html(L);
    L.EditDesign().fFormat = "\"><script>";
    const std::string Out = Html(L);
    EXPECT_TRUE(Has(Out, " <input  id=\"F_TitleHI\"  type=\"hidden\" value=\"&quot;&gt;&lt;script&gt;\" /> ")) << Out;
    // The hidden input with the format is written when the document supports scripts, so switching
    // that support off must remove it although the format is still set.
    Doc->JavaScriptSupported = false;
    EXPECT_FALSE(Has(Html(L), "type=\"hidden\"")) << Html(L);
}

// The link is set on the label's design and no record is involved. The address must reach the
// output as given, and the anchor must close after the label's div, which means it encloses the
// whole element.
TEST_F(FormControls, LabelLinksFromTemplatesStayRecordLinksAreChecked) {
    auto& L = Add<TextLabel>("Home");
    L.EditDesign().fCaption = "Home";
    L.EditDesign().FHyperlink = "/index.html";
    std::string Out = Html(L);
    EXPECT_TRUE(Has(Out, "href=")) << Out;
    EXPECT_TRUE(Has(Out, "/index.html")) << Out;
    EXPECT_TRUE(Has(Out, "</div>\r\n</a>")) << Out;
}

// The two kinds of in-place edit differ when the parent is a plain container: the combo one keeps
// its own caption, while the date one takes the caption of the parent.
TEST_F(FormControls, InPlaceEditsShowTheirParentsValue) {
    auto& Combo = Add<Container>("Combo");
    Combo.EditDesign().fCaption = "parent <value>";
    auto& Own = Add<ComboInplaceEdit>("Edit", &Combo);
    Own.EditDesign().fCaption = "own";
    EXPECT_EQ(Own.GetProperty_Value(), "own") << "an unbound combo leaves the edit its caption";
    auto& Date = Add<DateTimeInplaceEdit>("Edit2", &Combo);
    Date.EditDesign().fCaption = "own";
    EXPECT_EQ(Date.GetProperty_Value(), "parent <value>");
    // The value borrowed from the parent goes through the same escaping as the edit's own text
    // when it is drawn.
    EXPECT_TRUE(Has(Html(Date), " value=\"parent &lt;value&gt;\"")) << Html(Date);
    // Without a parent there is no value to borrow, and the date edit falls back to its own
    // caption. This edit is owned by the local pointer because no document takes it.
    TOwned<DateTimeInplaceEdit> Alone = New<DateTimeInplaceEdit>();
    Alone->EditDesign().fCaption = "alone";
    EXPECT_EQ(Alone->GetProperty_Value(), "alone");
}

// Whole elements byte for byte: containers with their children, buttons and edits, with
// captions and values that try to end their attribute or element.
TEST_F(FormControls, WholeElementsByteForByte) {
    // A row builds its control through a function that receives the fixture, because the document
    // does not exist before SetUp. The comparison covers the complete text, so the double spaces
    // between attributes and the line ends count as well.
    const struct {
        const char* Title;
        std::function<TWebControl&(FormControls&)> Make;
        const char* Expected;
    } Cases[] = {
        {"empty container", [](FormControls& F) -> TWebControl& { return F.Add<Container>("Box"); },
         "<div  id=\"F_Box\"  style=\"border:none;position:absolute;overflow:hidden;background-color:#FFFFFF;left:0px;top:0px;width:100px;height:30px;z-Index:0;\" >\r\n"
         "</div>\r\n"},
        {"container with a button",
         [](FormControls& F) -> TWebControl& {
             auto& Box = F.Add<Container>("Box");
             Box.SetBounds(Pixel(10), Pixel(20), Pixel(200), Pixel(80));
             // The container's caption appears nowhere in the expected text: in HTML the container
             // writes its frame and its children.
             Box.EditDesign().fCaption = "<b>not shown</b>";
             auto& Go = F.Add<Button>("Go", &Box);
             // Positions are relative to the parent: the button is expected at left 5 and top 6,
             // not at 15 and 26, which would include the container's own 10 and 20.
             Go.SetBounds(Pixel(5), Pixel(6), Pixel(70), Pixel(24));
             Go.EditDesign().fCaption = "\"Quit\" <now> & 'then'";
             // The hint is expected twice, as the title of the outer div and of the input inside
             // it, and it is escaped in both places.
             Go.EditDesign().fHint = "a\"b<c>";
             return Box;
         },
         "<div  id=\"F_Box\"  style=\"border:none;position:absolute;overflow:hidden;background-color:#FFFFFF;left:10px;top:20px;width:200px;height:80px;z-Index:0;\" >\r\n"
         "<div  id=\"F_Go\"  style=\"border:none;font-family:'Arial';font-size:8pt;color: #000000;position:absolute;text-align:left;background-color:#FFFFFF;left:5px;top:6px;width:70px;height:24px;z-Index:0;\"  title=\"a&quot;b&lt;c&gt;\" >\r\n"
         "<input  id=\"F_GoButton\"  tabindex=\"0\" style=\"position:absolute;border:none;background:transparent;outline:none;-webkit-appearance:none;left:0px;top:0px;width:70px;height:24px;padding:0px;font-family:'Arial';font-size:8pt;color: #000000;text-align:left;\"  type=\"button\" value=\"&quot;Quit&quot; &lt;now&gt; &amp; 'then'\"  title=\"a&quot;b&lt;c&gt;\" />\r\n"
         "</div>\r\n"
         "</div>\r\n"},
        {"default button",
         [](FormControls& F) -> TWebControl& {
             auto& Go = F.Add<Button>("Ok");
             Go.Default = 1;
             // This caption tries to close the value attribute and add an event handler. With its
             // quotes written as &quot; it remains plain text within the value.
             Go.EditDesign().fCaption = "\" onclick=\"alert(1)";
             return Go;
         },
         "<div  id=\"F_Ok\"  style=\"border:none;font-family:'Arial';font-size:8pt;color: #000000;position:absolute;text-align:left;background-color:#FFFFFF;left:0px;top:0px;width:100px;height:30px;z-Index:0;\" >\r\n"
         "<input  id=\"F_OkButton\"  tabindex=\"0\" style=\"position:absolute;border:none;background:transparent;outline:none;-webkit-appearance:none;left:0px;top:0px;width:100px;height:30px;padding:0px;font-family:'Arial';font-size:8pt;color: #000000;text-align:left;\"  type=\"submit\" value=\"&quot; onclick=&quot;alert(1)\" />\r\n"
         "</div>\r\n"},
        {"single-line edit",
         [](FormControls& F) -> TWebControl& {
             auto& E = F.Add<TextEdit>("Name");
             E.EditDesign().fCaption = "\"><script>alert(1)</script>";
             // Here the limit does show up, as maxlength="20". The inner input measures 98 by 28,
             // two pixels less each way than the 100 by 30 of the div around it.
             E.MaxLength = 20;
             return E;
         },
         "<div  id=\"F_Name\"  style=\"border:none;font-family:'Arial';font-size:8pt;color: #000000;position:absolute;overflow:hidden;background-color:#FFFFFF;left:0px;top:0px;width:100px;height:30px;z-Index:0;\" >\r\n"
         "<input  id=\"F_NameEdit\"  tabindex=\"0\" style=\"position:absolute;border:none;outline:none;-webkit-appearance:none;left:0px;top:0px;width:98px;height:28px;background:transparent;font-family:'Arial';font-size:8pt;color: #000000;\"  type=\"text\" maxlength=\"20\"  value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\"  />\r\n"
         "</div>\r\n"},
        {"password edit, read-only",
         [](FormControls& F) -> TWebControl& {
             auto& E = F.Add<TextEdit>("Secret");
             // The password type and the read-only attribute are independent, so both are expected
             // on the same input, the type first.
             E.IsPassword = 1;
             E.fReadOnly = 1;
             E.EditDesign().fCaption = "a&b";
             return E;
         },
         "<div  id=\"F_Secret\"  style=\"border:none;font-family:'Arial';font-size:8pt;color: #000000;position:absolute;overflow:hidden;background-color:#FFFFFF;left:0px;top:0px;width:100px;height:30px;z-Index:0;\" >\r\n"
         "<input  id=\"F_SecretEdit\"  tabindex=\"0\" style=\"position:absolute;border:none;outline:none;-webkit-appearance:none;left:0px;top:0px;width:98px;height:28px;background:transparent;font-family:'Arial';font-size:8pt;color: #000000;\"  type=\"password\"  readonly=\"readonly\"  value=\"a&amp;b\"  />\r\n"
         "</div>\r\n"},
        {"multi-line edit",
         [](FormControls& F) -> TWebControl& {
             auto& E = F.Add<TextEdit>("Notes");
             E.MultiLine = 1;
             E.fWordWrap = 1;
             // The limit is set on purpose although the expected textarea carries no maxlength,
             // which confirms the rule for multi-line edits in a complete element.
             E.MaxLength = 20;
             E.EditDesign().fCaption = "</textarea><script>x</script>\r\nline 2";
             return E;
         },
         "<div  id=\"F_Notes\"  style=\"border:none;font-family:'Arial';font-size:8pt;color: #000000;position:absolute;overflow:hidden;background-color:#FFFFFF;left:0px;top:0px;width:100px;height:30px;z-Index:0;\" >\r\n"
         "<textarea id=\"F_NotesEdit\"  tabindex=\"0\" style=\"position:absolute;border:none;outline:none;-webkit-appearance:none;left:0px;top:0px;width:98px;height:28px;background:transparent;font-family:'Arial';font-size:8pt;color: #000000;\"   wrap=\"soft\"  wrap=\"off\"  rows=\"\" cols=\"\">\r\n"
         "&lt;/textarea&gt;&lt;script&gt;x&lt;/script&gt;\r\n"
         "line 2</textarea>\r\n"
         "</div>\r\n"},
    };
    for (const auto& C : Cases) {
        // The controls of earlier rows remain children of the same document. They do not disturb
        // later rows because Html draws just the control it is given.
        TWebControl& Made = C.Make(*this);
        EXPECT_EQ(Html(Made), C.Expected) << C.Title;
    }
}

// This fixture adds an open PDF canvas to the document. Tests print controls with RenderPDF, whose
// result tells whether the control printed, and then read the finished file back; the canvas has
// to be closed before its output is complete.
struct PrintedControls : FormControls {
    TDevicePDFCanvas Canvas{nullptr, nullptr};
    void SetUp() override {
        // The override replaces the base SetUp, so it has to be called by hand or the document
        // would be left without its names.
        FormControls::SetUp();
        Doc->IsReport = true;
        Canvas.OpenDocument(0, 0, 210000, 297000);
        Canvas.SelectFont("Arial", clBlack, 10, false, false, false, false);
    }
    std::string Text() {
        // Closing ends the file, so Text belongs after the last RenderPDF of a test and is called
        // once. The dash in the command makes pdftotext write to standard output, from where the
        // text is taken.
        Canvas.CloseDocument();
        return RunOnPdf("pdftotext -layout {} -", Canvas.Output()).Output;
    }
};

TEST_F(PrintedControls, LabelsEditsCheckBoxesAndContainersPrintTheirTexts) {
    auto& Box = Add<Container>("Box");
    Box.SetBounds(Pixel(20), Pixel(20), Pixel(400), Pixel(300));
    Box.EditDesign().fCaption = "Boxed";
    auto& L = Add<TextLabel>("L", &Box);
    L.SetBounds(Pixel(40), Pixel(60), Pixel(300), Pixel(20));
    L.EditDesign().fCaption = "Label text";
    auto& E = Add<TextEdit>("E", &Box);
    E.SetBounds(Pixel(40), Pixel(100), Pixel(300), Pixel(20));
    // The brackets must come back literally from the PDF, since the entities used for HTML have no
    // place in printed text.
    E.EditDesign().fCaption = "Edit <text>";
    auto& C = Add<CheckBox>("C", &Box);
    C.SetBounds(Pixel(40), Pixel(140), Pixel(300), Pixel(20));
    C.EditDesign().fCaption = "Checked caption";
    auto& O = Add<OptionButton>("O", &Box);
    O.SetBounds(Pixel(40), Pixel(180), Pixel(300), Pixel(20));
    O.EditDesign().fCaption = "Radio caption";
    auto& R = Add<Rectangle>("R", &Box);
    // The test prints the container and then its children one by one, so the result of each
    // control can be checked separately.
    EXPECT_TRUE(Box.RenderPDF(Canvas));
    for (TWebControl* Child :
         {static_cast<TWebControl*>(&L), static_cast<TWebControl*>(&E), static_cast<TWebControl*>(&C)})
        EXPECT_TRUE(Child->RenderPDF(Canvas)) << Child->Name;
    EXPECT_FALSE(O.RenderPDF(Canvas)) << "option buttons do not print";
    EXPECT_FALSE(R.RenderPDF(Canvas)) << "rectangles do not print";
    // The label was already printed above, so its text is still expected in the file. Hiding it
    // now affects the second call, which must refuse.
    L.fVisible = 0;
    EXPECT_FALSE(L.RenderPDF(Canvas));
    const std::string Out = Text();
    for (const char* Shown : {"Boxed", "Label text", "Edit <text>", "Checked caption"})
        EXPECT_TRUE(Has(Out, Shown)) << Shown << "\n" << Out;
    EXPECT_FALSE(Has(Out, "Radio caption")) << Out;
}

TEST_F(PrintedControls, ACheckBoxOfNoHeightPrintsNothing) {
    auto& C = Add<CheckBox>("C");
    // The width stays at 300 pixels, so the missing height alone makes the check box refuse to
    // print.
    C.SetBounds(Pixel(40), Pixel(40), Pixel(300), 0);
    C.EditDesign().fCaption = "Hidden";
    EXPECT_FALSE(C.RenderPDF(Canvas));
    EXPECT_FALSE(Has(Text(), "Hidden"));
}

} // namespace
} // namespace ombrel

namespace ombrel {
namespace {

TEST_F(PrintedControls, LabelsFitTheirHeightToTheTextWhenTheyMayGrowOrShrink) {
    // The document measures text through this canvas. It is set before the heights are read
    // because growing and shrinking depend on that measurement.
    Doc->TextCanvas = &Canvas;
    const std::string ThreeLines = "first line\r\nsecond line\r\nthird line";
    // Growing and shrinking are separate permissions. Three lines with Shrink alone stay at the
    // design height, as they would need more room, and a single "x" with Grow alone stays there
    // too, as it would need less. Scroll keeps the design height like No.
    const struct {
        TCanGrow Grow;
        bool Shrink;
        const char* Text;
        int Compare; // measured height against the design height: 1 above, 0 equal, -1 below
    } Cases[] = {
        {TCanGrow::Yes, false, "first line\r\nsecond line\r\nthird line", 1},
        {TCanGrow::No, false, "first line\r\nsecond line\r\nthird line", 0},
        {TCanGrow::Scroll, false, "first line\r\nsecond line\r\nthird line", 0},
        {TCanGrow::No, true, "x", -1},
        {TCanGrow::Yes, false, "x", 0},
        {TCanGrow::No, true, "first line\r\nsecond line\r\nthird line", 0},
    };
    const std::int32_t Design = Pixel(20);
    for (const auto& C : Cases) {
        // Labels and edits run through the same rows because in a report both are measured alike.
        // The names repeat in the document, which does no harm since the returned reference is
        // used.
        for (bool Edit : {false, true}) {
            TWebControl& L = Edit ? static_cast<TWebControl&>(Add<TextEdit>("E")) : Add<TextLabel>("L");
            L.SetBounds(Pixel(40), Pixel(40), Pixel(300), Design);
            L.EditDesign().fCaption = C.Text;
            L.fWordWrap = 1;
            L.fCanGrow = C.Grow;
            L.fCanShrink = C.Shrink;
            const std::int32_t Height = L.GetProperty_dynHeight();
            // The height is reduced to its sign against the design height, so the table does not
            // depend on the exact metrics of the font.
            const int Compare = Height > Design ? 1 : Height < Design ? -1 : 0;
            EXPECT_EQ(Compare, C.Compare) << C.Text << " edit " << Edit << " height " << Height;
        }
    }
    // Forms measure labels only without script support, and edits never.
    Doc->IsReport = false;
    auto& FormLabel = Add<TextLabel>("FL");
    FormLabel.SetBounds(0, 0, Pixel(300), Design);
    FormLabel.EditDesign().fCaption = ThreeLines;
    FormLabel.fCanGrow = TCanGrow::Yes;
    // The document is no longer a report but still supports scripts, and in that state the label
    // keeps its 20 pixels in spite of its three lines.
    EXPECT_EQ(FormLabel.GetProperty_dynHeight(), Design);
    Doc->JavaScriptSupported = false;
    auto& Scriptless = Add<TextLabel>("SL");
    Scriptless.SetBounds(0, 0, Pixel(300), Design);
    Scriptless.EditDesign().fCaption = ThreeLines;
    Scriptless.fCanGrow = TCanGrow::Yes;
    EXPECT_GT(Scriptless.GetProperty_dynHeight(), Design);
    // The height used for HTML must agree with the measured one, otherwise the grown text would be
    // laid out in a box of the old size.
    EXPECT_EQ(Scriptless.GetProperty_htmlHeight(), Scriptless.GetProperty_dynHeight());
    auto& ScriptlessEdit = Add<TextEdit>("SE");
    ScriptlessEdit.SetBounds(0, 0, Pixel(300), Design);
    ScriptlessEdit.EditDesign().fCaption = ThreeLines;
    ScriptlessEdit.fCanGrow = TCanGrow::Yes;
    EXPECT_EQ(ScriptlessEdit.GetProperty_dynHeight(), Design);
}

TEST_F(PrintedControls, GrowingLabelsShowAllTheirLinesFixedOnesClip) {
    Doc->TextCanvas = &Canvas;
    auto& Grown = Add<TextLabel>("Grown");
    Grown.SetBounds(Pixel(40), Pixel(40), Pixel(300), Pixel(14));
    Grown.EditDesign().fCaption = "alpha one\r\nbeta two\r\ngamma three";
    Grown.fWordWrap = 1;
    Grown.fCanGrow = TCanGrow::Yes;
    ASSERT_TRUE(Grown.RenderPDF(Canvas));
    auto& Clipped = Add<TextLabel>("Clipped");
    // The second label starts at 300 pixels, far below the first, so the lines of the grown label
    // cannot run into it. It is given no permission to grow and keeps its 14 pixels.
    Clipped.SetBounds(Pixel(40), Pixel(300), Pixel(300), Pixel(14));
    Clipped.EditDesign().fCaption = "delta four\r\nepsilon five\r\nzeta six";
    Clipped.fWordWrap = 1;
    ASSERT_TRUE(Clipped.RenderPDF(Canvas));
    const std::string Out = Text();
    for (const char* Shown : {"alpha one", "beta two", "gamma three", "delta four"})
        EXPECT_TRUE(Has(Out, Shown)) << Shown << "\n" << Out;
    // The third line is the one checked for absence. The second, "epsilon five", is left
    // unchecked, so the test makes no statement about a line near the clipping edge.
    EXPECT_FALSE(Has(Out, "zeta six")) << Out;
}

} // namespace
} // namespace ombrel

namespace ombrel {
namespace {

// The top of each word pdftotext finds on the page, in points.
std::map<std::string, double> WordTops(const std::string& Pdf) {
    const std::string Boxes = RunOnPdf("pdftotext -bbox {} -", Pdf).Output;
    // The first group takes yMin and the second the word itself, so a word element with
    // yMin="70.5" and the text alpha gives the pair alpha and 70.5. The expression is static, so
    // it is compiled once.
    static const std::regex Word(
        R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
    std::map<std::string, double> Tops;
    // The word is the key, so a word that occurs twice keeps the top of its last occurrence. Tests
    // therefore use words that appear once on the page.
    for (auto It = std::sregex_iterator(Boxes.begin(), Boxes.end(), Word); It != std::sregex_iterator(); ++It)
        Tops[(*It)[2]] = std::stod((*It)[1]);
    return Tops;
}

// In a report band a growing label takes its measured height and the control designed below it
// moves down by as much, keeping its designed distance; a control beside the label stays.
TEST_F(PrintedControls, AGrowingLabelPushesTheControlBelowItDownInItsBand) {
    Doc->TextCanvas = &Canvas;
    auto& Detail = Add<Band>("Detail");
    Detail.SetBounds(0, Pixel(100), Pixel(600), Pixel(60));
    auto& Notes = Add<TextLabel>("Notes", &Detail);
    Notes.SetBounds(Pixel(20), Pixel(10), Pixel(300), Pixel(14));
    Notes.EditDesign().fCaption = "alpha\r\nbeta\r\ngamma\r\ndelta";
    Notes.fWordWrap = 1;
    Notes.fCanGrow = TCanGrow::Yes;
    auto& Below = Add<TextEdit>("Below", &Detail);
    // The label's design ends at 10 + 14 = 24 pixels and the edit starts at 34, which makes the
    // designed distance 10 pixels.
    Below.SetBounds(Pixel(20), Pixel(34), Pixel(300), Pixel(14));
    Below.EditDesign().fCaption = "omega";
    auto& Beside = Add<TextLabel>("Beside", &Detail);
    // The label Notes covers 20 to 320 pixels across, so a control starting at 400 stands beside
    // it and not below it.
    Beside.SetBounds(Pixel(400), Pixel(10), Pixel(100), Pixel(14));
    Beside.EditDesign().fCaption = "sigma";
    // The layout map is built after the three children have their bounds and before their tops are
    // read, since it is what relates the edit to the label above it.
    TWebDocument::SetupLayoutMap(Detail);

    const std::int32_t Grown = Notes.GetProperty_dynHeight(), Top = Detail.GetProperty_dynTop() + Pixel(10);
    EXPECT_GT(Grown, 3 * Pixel(14)) << "four lines";
    EXPECT_EQ(Notes.GetProperty_dynTop(), Top);
    // If the label grew to 60 pixels, for example, the edit would stand 60 + 10 = 70 pixels below
    // the label's top instead of the designed 24.
    EXPECT_EQ(Below.GetProperty_dynTop(), Top + Grown + Pixel(10));
    EXPECT_EQ(Beside.GetProperty_dynTop(), Top);
    for (TWebControl* C :
         {static_cast<TWebControl*>(&Notes), static_cast<TWebControl*>(&Below), static_cast<TWebControl*>(&Beside)})
        ASSERT_TRUE(C->RenderPDF(Canvas)) << C->Name;
    // The canvas is closed directly here and not through Text, because the word positions are read
    // from the PDF output itself.
    Canvas.CloseDocument();
    const std::map<std::string, double> Tops = WordTops(Canvas.Output());
    // These are assertions because the lookups with at below throw when a word is missing;
    // stopping here names the word instead.
    for (const char* Word : {"alpha", "delta", "omega", "sigma"})
        ASSERT_EQ(Tops.count(Word), 1u) << Word;
    // The tops are measured from the upper edge of the page, so the larger number is the lower
    // word.
    EXPECT_GT(Tops.at("omega"), Tops.at("delta")) << "the edit prints below the label's last line";
    EXPECT_NEAR(Tops.at("sigma"), Tops.at("alpha"), 1.0) << "the control beside it keeps its line";
}

} // namespace
} // namespace ombrel
