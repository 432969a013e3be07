// The navigation bar's style text as a table of texts (good, malformed and hostile entries),
// its button table and its colour texts.
#include "DataHandlersFixture.h"

#include <ombrel/documents/ControlHelpers.h>
#include "controls/NavigationBarStyle.h"
#include "documents/WebBands.h"
#include "controls/WebEdits.h"
#include "controls/WebImages.h"
#include <ombrel/documents/WebLabels.h>

#include <gtest/gtest.h>

#include <limits>

namespace ombrel {
namespace {

// Pins how a style text becomes a navigation bar, first as plain values and then as real controls.
// The style tests parse texts into a fresh TNavigationBarStyle and read its fields, sizes and
// colours, with no document involved. The fixture below them builds a document with a band and a
// panel, gives the band a style text and calls Loaded, after which the panel holds the images,
// edits and labels that are checked by name, index and position. Sizes are compared through
// Pixel(), because the fields hold converted units and not pixel counts.
TEST(NavigationBarStyle, StyleTextsAsATable) {
    struct Case {
        const char* Title;
        const char* Text;
        // The value must follow the colon directly: "visible: true" leaves the bar invisible
        // because of the space, while "VISIBLE:TRUE" shows it.
        bool Visible;
        // A size that cannot be read becomes 0 and does not keep its default: "Spacing:wide" gives
        // 0, not 5, and so does 99999999999px. The unit is matched in any case, so 7Px gives 7.
        std::int32_t SpacingPx, MarginPx, BorderWidthPx;
        // An absent border entry and an unknown one differ: without an entry the border is
        // bsSingle, with "thick" it is bsNone. Alignment does the same, from taCenter to
        // taLeftJustify.
        TBorderStyle Border;
        // The entry is split at its first colon, so "Buttons:Next:Record" keeps "Next:Record" as
        // its value.
        const char* Buttons;
        // Unlike the pixel sizes, a font size that is not a number leaves the old value:
        // "FontSize:big" keeps 9.
        std::int32_t FontSize;
        // A bit set. The style words are matched in lower case and need no comma between them:
        // "BOLD underline strikeout" sets the last two bits and leaves bold out.
        TFontStyles FontStyle;
        // On by default; "yes" does not count as true here and switches to the large images.
        bool SmallImages;
        TAlignment Alignment;
    } Cases[] = {
        {"defaults", "", false, 5, 2, 1, TBorderStyle::bsSingle, "", 9, 0, true, TAlignment::taCenter},
        {"the usual bar", "visible:true;Buttons:FirstRecord,NextRecord;ButtonStyle:Flat;Color:255", true, 5, 2, 1,
         TBorderStyle::bsSingle, "FirstRecord,NextRecord", 9, 0, true, TAlignment::taCenter},
        {"names in any case, PX in any case", "VISIBLE:TRUE;spacing:7Px;MARGIN:3pX;borderwidth:4PX", true, 7, 3, 4,
         TBorderStyle::bsSingle, "", 9, 0, true, TAlignment::taCenter},
        {"entries without colon and unknown names skipped", "visible true;Nonsense:1;;Spacing:8px;:;x", false, 8, 2, 1,
         TBorderStyle::bsSingle, "", 9, 0, true, TAlignment::taCenter},
        {"non-numeric sizes read as 0", "Spacing:wide;Margin:px;BorderWidth:-", false, 0, 0, 0, TBorderStyle::bsSingle,
         "", 9, 0, true, TAlignment::taCenter},
        {"a bad font size keeps the size", "FontSize:big;FontStyle:bold,italic", false, 5, 2, 1, TBorderStyle::bsSingle,
         "", 9, fsBold | fsItalic, true, TAlignment::taCenter},
        {"font styles as written", "FontSize:12;FontStyle:BOLD underline strikeout", false, 5, 2, 1,
         TBorderStyle::bsSingle, "", 12, fsUnderline | fsStrikeOut, true, TAlignment::taCenter},
        {"3D border, large images, right", "BorderStyle:bbs3D;SmallImages:yes;Alignment:taRightJustify", false, 5, 2, 1,
         TBorderStyle::bsInSet, "", 9, 0, false, TAlignment::taRightJustify},
        {"unknown border and alignment", "BorderStyle:thick;Alignment:middle", false, 5, 2, 1, TBorderStyle::bsNone, "",
         9, 0, true, TAlignment::taLeftJustify},
        {"the value keeps later colons", "Buttons:Next:Record", false, 5, 2, 1, TBorderStyle::bsSingle, "Next:Record",
         9, 0, true, TAlignment::taCenter},
        {"a value not trimmed", "visible: true", false, 5, 2, 1, TBorderStyle::bsSingle, "", 9, 0, true,
         TAlignment::taCenter},
        {"a number too large for pixels", "Spacing:99999999999px", false, 0, 2, 1, TBorderStyle::bsSingle, "", 9, 0,
         true, TAlignment::taCenter},
    };
    for (const Case& C : Cases) {
        // A new style for each row, so a property the text does not name shows its default and
        // nothing carries over from the row before.
        TNavigationBarStyle S;
        S.SetProperty_String(C.Text);
        EXPECT_EQ(S.fVisible, C.Visible) << C.Title;
        EXPECT_EQ(S.fSpacing, Pixel(C.SpacingPx)) << C.Title;
        EXPECT_EQ(S.fMargin, Pixel(C.MarginPx)) << C.Title;
        EXPECT_EQ(S.fBorderWidth, Pixel(C.BorderWidthPx)) << C.Title;
        EXPECT_EQ(S.fBorderStyle, C.Border) << C.Title;
        EXPECT_EQ(S.fButtons, C.Buttons) << C.Title;
        EXPECT_EQ(S.fFontSize, C.FontSize) << C.Title;
        EXPECT_EQ(S.fFontStyle, C.FontStyle) << C.Title;
        EXPECT_EQ(S.fSmallImages, C.SmallImages) << C.Title;
        EXPECT_EQ(S.fAlignment, C.Alignment) << C.Title;
    }
}

// The lookup by identifier is case-sensitive and does not fail: "nextrecord" and "<script>" get an
// empty hint, the plain 20 and 28 pixel widths and an image. A misspelt button therefore still
// takes up room in the bar.
TEST(NavigationBarStyle, ButtonsHintsAndSizes) {
    struct Case {
        const char* Identifier;
        const char* Hint;
        // Buttons with an edit or label are wider, 44 and 60 pixels, to leave room for the text
        // over the image. Space is 5 in both sizes and the one row without an image.
        std::int32_t Small, Large;
        TNavigationExtra Extra;
        bool Image;
    } Cases[] = {
        {"FirstRecord", "First Record", 20, 28, TNavigationExtra::neNone, true},
        {"LastPage", "Last Page", 20, 28, TNavigationExtra::neNone, true},
        {"CurrentRecord", "Current Record", 44, 60, TNavigationExtra::neEdit, true},
        {"RecordCount", "Record Count", 44, 60, TNavigationExtra::neLabel, true},
        {"CurrentPage", "Current Page", 44, 60, TNavigationExtra::neEdit, true},
        {"PageCount", "Page Count", 44, 60, TNavigationExtra::neLabel, true},
        {"Separator", "Separator", 20, 28, TNavigationExtra::neNone, true},
        {"Cancel", "Cancel Edit/Clear Filter", 20, 28, TNavigationExtra::neNone, true},
        {"Menu", "Define/Apply Filter", 20, 28, TNavigationExtra::neNone, true},
        {"Space", "Space", 5, 5, TNavigationExtra::neNone, false},
        {"nextrecord", "", 20, 28, TNavigationExtra::neNone, true},
        {"<script>", "", 20, 28, TNavigationExtra::neNone, true},
    };
    for (const Case& C : Cases) {
        const TNavigationButtonInfo I = NavigationButtonInfo(C.Identifier);
        EXPECT_EQ(I.Hint, C.Hint) << C.Identifier;
        EXPECT_EQ(I.SmallWidth, C.Small) << C.Identifier;
        EXPECT_EQ(I.LargeWidth, C.Large) << C.Identifier;
        EXPECT_EQ(I.Extra, C.Extra) << C.Identifier;
        EXPECT_EQ(I.HasImage, C.Image) << C.Identifier;
    }
    // The style picks between the two widths by fSmallImages: RecordCount is 44 wide by default
    // and 60 after SmallImages:false, and the height goes from 20 to 28 with it.
    TNavigationBarStyle S;
    EXPECT_EQ(S.ButtonWidth("RecordCount"), Pixel(44));
    EXPECT_EQ(S.ButtonHeight(), Pixel(20));
    S.SetProperty_String("SmallImages:false");
    EXPECT_EQ(S.ButtonWidth("RecordCount"), Pixel(60));
    EXPECT_EQ(S.ButtonHeight(), Pixel(28));
}

TEST(NavigationBarStyle, ColourTextsResolveWithTheirDefaults) {
    TNavigationBarStyle S;
    // With no Color entry the background is white. GetColorID writes the colour as six hex digits,
    // red first.
    EXPECT_EQ(GetColorID(S.GetColor("")), "FFFFFF");
    EXPECT_EQ(S.GetBorderColor(""), 0xC0C0C0);
    // Three kinds of value in one text: a number, a word that is no number, and an empty value.
    // The border falls to clNone here, not to the 0xC0C0C0 it has when the entry is absent.
    S.SetProperty_String("Color:255;BorderColor:grey;FontColor:");
    EXPECT_EQ(GetColorID(S.GetColor("")), "FF0000") << "255 is pure red";
    EXPECT_EQ(S.GetBorderColor(""), clNone) << "a non-numeric colour falls back to its default";
    EXPECT_EQ(S.GetFontColor(""), 0);
    S.SetProperty_String("Color:#THEME#NoSuchColour");
    EXPECT_EQ(S.GetColor("NoTheme"), 0xFFFFFF) << "a themed value no theme knows is not a number either";
    // Colour numbers hold red in the lowest byte, so 255 reads FF0000 while green, the middle
    // byte, looks the same both ways.
    S.SetColor(0x00FF00);
    EXPECT_EQ(GetColorID(S.GetColor("")), "00FF00");
    EXPECT_EQ(GetColorID(clNone), "");
}

// A document named Orders holding a band, which holds the panel. SetUp releases both controls from
// their owning pointers before attaching them, so the raw pointers here are for looking only and
// the fixture does not delete through them.
struct NavigationBars : testing::DataHandlers {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    Band* TheBand = nullptr;
    TWebControl* Panel = nullptr;

    void SetUp() override {
        DataHandlers::SetUp();
        Doc->Name = "Orders";
        Doc->ThemeName = "Blue";
        Doc->EditDesign().fFont.SetName("Tahoma");
        TheBand = New<Band>().release();
        TheBand->CreateAsChild(Doc.get(), "PageHeader");
        Panel = New<TWebControl>().release();
        Panel->CreateAsChild(TheBand, "__NavigationPanel");
    }
    // Returns the names of the panel's children in order, each followed by a space, so the
    // expected texts end in a space and an empty bar gives an empty text. The style has to be
    // assigned before Loaded, which works from it.
    std::string Built(const std::string& Style) {
        TheBand->NavigationBar = Style;
        TheBand->Loaded();
        std::string Names;
        for (std::int32_t i = 0; i < Panel->ChildObjects->Count(); ++i)
            Names += Panel->ChildObjects->GetItems(i)->Name + " ";
        return Names;
    }
};

// Names are the document's name, two underscores, HImg, HEdt or HLbl, then S or L for the image
// size and the button's identifier. A repeated button gets a number, as in Separator1, Space adds
// no child, and an unknown name still gets an image.
TEST_F(NavigationBars, BuiltFromStyleTextsAsATable) {
    struct Case {
        const char* Title;
        const char* Style;
        const char* Names;
    } Cases[] = {
        {"invisible", "Buttons:FirstRecord", ""},
        {"records", "visible:true;Buttons:FirstRecord,CurrentRecord,RecordCount",
         "Orders__HImgSFirstRecord Orders__HImgSCurrentRecord Orders__HEdtSCurrentRecord Orders__HImgSRecordCount "
         "Orders__HLblSRecordCount "},
        {"repeated, space and unknown", "visible:TRUE;SmallImages:false;Buttons:Separator,Space,Separator,Bogus",
         "Orders__HImgLSeparator Orders__HImgLSeparator1 Orders__HImgLBogus "},
        {"no buttons", "visible:true", ""},
    };
    for (const Case& C : Cases) {
        Panel->ChildObjects->Clear();
        // Building the bar renames the panel to Orders__NavigationPanel, so the next row needs the
        // first name back as well as an empty child list.
        Panel->Name = "__NavigationPanel";
        EXPECT_EQ(Built(C.Style), C.Names) << C.Title;
    }
}

TEST_F(NavigationBars, ImagesLabelsAndEditsTakeTheirPlaces) {
    Built("visible:true;Buttons:FirstRecord,PreviousRecord,CurrentRecord,RecordCount,NextRecord,LastRecord;"
          "ButtonStyle:Flat;Color:255;Spacing:5px;Margin:2px;BorderStyle:bsNone;FontSize:11;FontName:Verdana");
    // Six buttons give eight children: CurrentRecord adds an edit after its image and RecordCount
    // a label. The indexes are therefore 0 and 1 for the first two images, 2 and 3 for image and
    // edit, 4 and 5 for image and label, then 6 and 7.
    ASSERT_EQ(Panel->ChildObjects->Count(), 8);
    EXPECT_EQ(Panel->Name, "Orders__NavigationPanel");
    EXPECT_EQ(Panel->Design().fFont.GetName(), "Tahoma") << "the panel takes the document's font";
    EXPECT_EQ(TheBand->fNavigationPanel, Panel);
    auto* First = dynamic_cast<NavImage*>(Panel->ChildObjects->GetItems(0));
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->ResourceID, "SFirstRecord_Flat_FF0000.png") << "255 is pure red";
    EXPECT_EQ(First->Picture, "Blue/SFirstRecord_Flat_FF0000.png");
    EXPECT_EQ(First->Design().fHint, "First Record");
    EXPECT_EQ(First->fCursor, -21);
    EXPECT_EQ(First->fLeft, Pixel(2));
    EXPECT_EQ(First->fTop, Pixel(2));
    EXPECT_EQ(First->fWidth, Pixel(20));
    EXPECT_EQ(First->fHeight, Pixel(20));
    auto* Current = dynamic_cast<NavImage*>(Panel->ChildObjects->GetItems(2));
    ASSERT_NE(Current, nullptr);
    EXPECT_EQ(Current->fCursor, 0);
    // Two buttons of 20 pixels and two gaps of 5 lie before it, after the margin of 2: 52 pixels
    // from the left.
    EXPECT_EQ(Current->fLeft, Pixel(2) + 2 * (Pixel(20) + Pixel(5)));
    auto* Edit = dynamic_cast<TextEdit*>(Panel->ChildObjects->GetItems(3));
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->Design().fCaption, "0");
    // The edit sits inside its image, 6 pixels in from the sides and 3 from top and bottom: 44 by
    // 20 leaves 32 by 14.
    EXPECT_EQ(Edit->fLeft, Current->fLeft + Pixel(6));
    EXPECT_EQ(Edit->fTop, Pixel(2) + Pixel(3));
    EXPECT_EQ(Edit->fWidth, Pixel(44) - Pixel(12));
    EXPECT_EQ(Edit->fHeight, Pixel(20) - 2 * Pixel(3));
    // The bar's own FontName and FontSize reach the edit, while the panel around it keeps the
    // document's Tahoma.
    EXPECT_EQ(Edit->Design().fFont.GetName(), "Verdana");
    EXPECT_EQ(Edit->Design().fFont.GetProperty_Size(), 11);
    EXPECT_EQ(Edit->fTransparent, 1);
    auto* Count = dynamic_cast<TextLabel*>(Panel->ChildObjects->GetItems(5));
    ASSERT_NE(Count, nullptr);
    EXPECT_EQ(Count->Design().fHint, "Record Count");
    EXPECT_EQ(Count->fAlignment, TAlignment::taCenter);
}

// Without a limit the fifth image would lie at 2000000 + 4 * 2000020 = 10000080 pixels, which no
// longer fits the 32-bit field once converted.
TEST_F(NavigationBars, HugeSizesStayWithinTheCoordinateRange) {
    Built("visible:true;Buttons:NextRecord,NextRecord,NextRecord,NextRecord,NextRecord;Spacing:2000000px;"
          "Margin:2000000px");
    ASSERT_EQ(Panel->ChildObjects->Count(), 5);
    std::int32_t Previous = 0;
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t Left = Panel->ChildObjects->GetItems(i)->fLeft;
        // Equal positions are allowed, since images past the range share its end. A sum that
        // wrapped round would turn negative and fail here.
        EXPECT_GE(Left, Previous) << i;
        Previous = Left;
    }
    EXPECT_EQ(Previous, std::numeric_limits<std::int32_t>::max()) << "the last image past the range is kept at its end";
}

} // namespace
} // namespace ombrel
