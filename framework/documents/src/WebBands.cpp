// Bands and their navigation bars.
#include <ombrel/WebBands.h>

#include <ombrel/ControlHelpers.h>
#include <ombrel/FacadeNumbers.h>
#include <ombrel/FacadeText.h>
#include <ombrel/StringList.h>
#include <ombrel/WebEdits.h>
#include <ombrel/WebImages.h>
#include <ombrel/WebLabels.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace ombrel {

OMBREL_DEFINE_CLASS(Band, Field<&Band::NavigationBar>("NavigationBar"))
OMBREL_DEFINE_CLASS(TRepeaterBand)

TBandFlow BandFlow(TContentLayout Layout, TPageViewMode ViewMode, bool MultiColumn, bool Detail, bool FirstColumn) {
    // Every mode but vmSingle counts as continuous, which matters only to clFlow. In the
    // horizontal layouts a detail band gets the first flag when there are several columns and the
    // second only in the first column, while other bands get just the second.
    const bool Continuous = ViewMode != TPageViewMode::vmSingle;
    switch (Layout) {
    case TContentLayout::clHorizontal:
    case TContentLayout::clHorizontalFixed:
        return {Detail && MultiColumn, !Detail || (MultiColumn && FirstColumn)};
    case TContentLayout::clVertical:
    case TContentLayout::clVerticalFixed:
        return {false, MultiColumn && !Detail};
    case TContentLayout::clFlow:
        return {Detail && Continuous, Continuous && !Detail};
    }
    return {};
}

Band::Band() {
    CtrlStyles = (CtrlStyles | csOverflow | csBackgroundImg) & ~csFont;
    // During construction the call reaches Band's own version, even for a derived class that
    // overrides it. Such a class has to create its background in its own constructor.
    FControlBackground = CreateControlBackground();
}

std::unique_ptr<TWebControlBackground> Band::CreateControlBackground() {
    return std::make_unique<BandBackground>(*this);
}

void Band::InitFromTemplate(TWebControl& Template) {
    TWebControl::InitFromTemplate(Template);
    if (auto* T = dynamic_cast<Band*>(&Template))
        NavigationBar = T->NavigationBar;
}

// The panels are looked up by name after the base class has loaded. A band holding both gets a bar
// in each, and fNavigationPanel then points to the second.
void Band::Loaded() {
    TWebControl::Loaded();
    for (const char* Name : {"__NavigationPanel", "__HNavigationPanel"})
        if (TWebControl* Panel = ControlByName(Name))
            BuildNavigatorBar(Panel);
}

void Band::BuildNavigatorBar(TWebControl* Panel) {
    TNavigationBarBuilder Builder(NavigationBar, GetThemeName());
    Builder.RebuildNavigationBar(*this, Panel);
    fNavigationPanel = Panel;
}

TNavigationBarBuilder::TNavigationBarBuilder(std::string_view StyleText, std::string_view ThemeName)
    : fThemeName(ThemeName) {
    SetProperty_String(StyleText);
}

namespace {

// Items are trimmed but empty ones in the middle are kept: "A, B" gives A and B, and "A,,B" gives
// three items. A comma at the end adds nothing, because the loop stops once the remaining text is
// empty.
std::vector<std::string> SplitCommas(std::string_view Text) {
    std::vector<std::string> Items;
    while (!Text.empty()) {
        const std::size_t Comma = Text.find(',');
        Items.emplace_back(Trim(Text.substr(0, Comma)));
        if (Comma == std::string_view::npos)
            break;
        Text.remove_prefix(Comma + 1);
    }
    return Items;
}

// Positions grow with sizes read from the style text: kept within the coordinate range.
std::int32_t Coordinate(std::int64_t Value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(Value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// Lays the buttons out from left to right in the order of fButtons. An invisible bar or a null
// panel leaves everything as it was.
void TNavigationBarBuilder::RebuildNavigationBar(const TWebControl& ABand, TWebControl* Panel) {
    if (!fVisible || !Panel)
        return;
    const std::vector<std::string> Identifiers = SplitCommas(fButtons);
    // The border width counts only when a border style is set, so a width left in the style text
    // does not shift the buttons of a borderless bar.
    const std::int64_t BWidth = fBorderStyle != TBorderStyle::bsNone ? fBorderWidth : 0;
    if (ABand.WebDocument)
        Panel->fFont.Assign(ABand.WebDocument->fFont);
    const std::string Prefix =
        Panel->Parent && Panel->Parent->WebDocument ? Panel->Parent->WebDocument->Name : std::string();
    // The prefix is put before the name on every call, so a panel is meant to be built once.
    Panel->Name = Prefix + Panel->Name;
    const std::string Size = fSmallImages ? "S" : "L";
    const std::string Place = StringsEqual(ABand.Name, "DocumentFooter") ? "__F" : "__H";
    const std::int64_t Top = fMargin + BWidth;
    const std::int32_t Height = ButtonHeight();
    const TColor Color = GetColor(fThemeName);
    // X is kept in 64 bits and narrowed by Coordinate only when bounds are set, so large sizes
    // cannot overflow while they add up. With margin 2, border 1, width 24 and spacing 4, the
    // buttons start at 3, 31 and 59.
    std::int64_t X = fMargin + BWidth;
    for (std::size_t i = 0; i < Identifiers.size(); ++i) {
        const std::string& Id = Identifiers[i];
        const TNavigationButtonInfo Info = NavigationButtonInfo(Id);
        const std::int32_t Width = ButtonWidth(Id);
        if (Info.HasImage) {
            const std::string ImageName = Size + Id + "_" + fButtonStyle + "_" + GetColorID(Color) + ".png";
            // Counts the equal identifiers before this one to keep control names apart: the first
            // Separator keeps its name, the next become Separator1 and Separator2. The image name
            // uses the plain Id, so repeats share one picture.
            const auto Earlier = std::count(Identifiers.begin(), Identifiers.begin() + std::ptrdiff_t(i), Id);
            const std::string Unique = Earlier > 0 ? Id + IntToStr(Earlier) : Id;
            const auto NameOf = [&](const char* Kind) { return Prefix + Place + Kind + Size + Unique; };

            NavImage* Img = New<NavImage>().release();
            Img->CreateAsChild(Panel, NameOf("Img"));
            static const char* const Passive[] = {"Space",       "Separator",   "CurrentRecord",
                                                  "RecordCount", "CurrentPage", "PageCount"};
            // Items that only show something or fill space get cursor 0, unlike the buttons that
            // can be clicked.
            Img->fCursor = std::find(std::begin(Passive), std::end(Passive), Id) != std::end(Passive) ? 0 : -21;
            Img->ResourceID = ImageName;
            Img->Picture = fThemeName + "/" + ImageName;
            Img->fHint = Info.Hint;
            Img->SetBounds(Coordinate(X), Coordinate(Top), Width, Height);
            // The load steps come last, when the name, resource, picture and bounds are already
            // set.
            Img->LoadedFromResources();
            Img->Loaded();

            if (Info.Extra != TNavigationExtra::neNone) {
                const bool Edit = Info.Extra == TNavigationExtra::neEdit;
                // The inset from the button's top and bottom edge: 3 for small images, and for
                // large ones 4 for an edit or 5 for a label, each passed through Pixel.
                const std::int32_t A = Pixel(fSmallImages ? 3 : (Edit ? 4 : 5));
                // The casts give both branches the common type that the conditional expression
                // needs.
                TWebControl* Extra = Edit ? static_cast<TWebControl*>(New<TextEdit>().release())
                                          : static_cast<TWebControl*>(New<TextLabel>().release());
                Extra->CreateAsChild(Panel, NameOf(Edit ? "Edt" : "Lbl"));
                Extra->fCaption = "0";
                Extra->fHint = Info.Hint;
                Extra->fFont.SetName(fFontName);
                Extra->fFont.SetProperty_Size(fFontSize);
                Extra->fFont.SetColor(GetFontColor(fThemeName));
                Extra->fFont.SetStyle(fFontStyle);
                if (Edit) {
                    Extra->fTransparent = fParentColor;
                    if (!fParentColor)
                        Extra->fColor = Color;
                    Extra->SetBorder(TBorderStyle::bsNone, 0, GetBorderColor(fThemeName), AllBorderSides);
                } else {
                    Extra->fAlignment = TAlignment::taCenter;
                    Extra->fTransparent = 1;
                    Extra->SetBorder(TBorderStyle::bsNone, 0, 0, AllBorderSides);
                }
                // Lies over the image, centred in it: the height loses A at the top and at the
                // bottom, and the width loses Pixel(12) against a left shift of Pixel(6). If Pixel
                // leaves values unchanged, a large button 24 high holds an edit 16 high.
                Extra->SetBounds(Coordinate(X + Pixel(6)), Coordinate(Top + A), Width - Pixel(12), Height - 2 * A);
            }
        }
        // Runs for identifiers without an image too, so they leave a gap of their width.
        X += std::int64_t(Width) + fSpacing;
    }
}

} // namespace ombrel
