// The web control base: geometry, CSS groups, identifiers, binding, themes, languages, cloning
// and output.

#include <ombrel/documents/WebControl.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/runtime/HtmlStyler.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/runtime/IdentMaps.h>
#include <ombrel/server/Languages.h>
#include "LinkCheck.h"
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/documents/WebCanvas.h>
#include <ombrel/runtime/WebControlsQuote.h>
#include <ombrel/documents/WebDocument.h>
#include "documents/WebSubDocuments.h"
#include <ombrel/server/XApp.h>
#include <ombrel/server/_SystemDatabase.h>

namespace ombrel {

namespace {
// Published "ControlBackground": reading or writing it gives the control its background.
TWebControlBackground& ControlBackgroundPart(TSerializable& Control) {
    // The unchecked cast relies on this accessor being registered for TWebControl alone, so the
    // object passed in is a web control or derived from one.
    return static_cast<TWebControl&>(Control).ControlBackground();
}
} // namespace

// Entries taken from TWebControl are stored in the control itself, entries taken from
// TControlDesign in the design block that clones may share with their template. ControlBackground
// goes through an accessor function because the background object is created on demand.
OMBREL_DEFINE_CLASS(
    TWebControl, Field<&TWebControl::fLeft>("Left"), Field<&TWebControl::fTop>("Top"),
    Field<&TWebControl::fWidth>("Width"), Field<&TWebControl::fHeight>("Height"),
    PartField<&TControlDesign::fFont>("Font"),
    PropertyField<&TWebControl::GetProperty_Properties, &TWebControl::SetProperty_Properties>("Properties"),
    Field<&TControlDesign::FControlStyles>("ControlStyles"), Field<&TWebControl::fTransparent>("Transparent"),
    Field<&TWebControl::fColor>("Color"), Field<&TWebControl::fBorderColor>("BorderColor"),
    EnumField<&TWebControl::fBorderStyle>("BorderStyle",
                                          "bsNone|bsSingle|bsInSet|bsOutSet|bsDotted|bsDashed|bsCtrlInset"),
    SetField<&TWebControl::fBorderSides>("BorderSides", "bsLeft|bsTop|bsRight|bsBottom"),
    Field<&TWebControl::fBorderWidth>("BorderWidth"), Field<&TControlDesign::fCaption>("Caption"),
    Field<&TWebControl::fVisible>("Visible"), Field<&TWebControl::fEnabled>("Enabled"),
    Field<&TWebControl::fReadOnly>("ReadOnly"), EnumField<&TWebControl::fCanGrow>("CanGrow", "Yes|No|Scroll"),
    Field<&TWebControl::fCanShrink>("CanShrink"),
    EnumField<&TWebControl::fAlignment>("Alignment", "taLeftJustify|taRightJustify|taCenter|taJustify"),
    IdentField<&TWebControl::fCursor>("Cursor", "TCursor"), Field<&TWebControl::fWordWrap>("WordWrap"),
    Field<&TControlDesign::fFormat>("Format"), Field<&TWebControl::fTabOrder>("TabOrder"),
    Field<&TControlDesign::fHint>("Hint"), Field<&TControlDesign::fDataField>("DataField"),
    PartField<&TControlDesign::fPadding>("Padding"), PartField<&TControlDesign::fMargins>("Margins"),
    Field<&TWebControl::FDesignTimeOnly>("DesignTimeOnly"), Field<&TControlDesign::FControlID>("ControlID"),
    Field<&TWebControl::FIsPopupPart>("IsPopupPart"), Field<&TControlDesign::FTag>("Tag"),
    Field<&TControlDesign::FHyperlink>("Hyperlink"), Field<&TControlDesign::FHyperlinkTarget>("HyperlinkTarget"),
    Field<&TControlDesign::FHyperlinkTitle>("HyperlinkTitle"), Field<&TWebControl::FAutoSize>("AutoSize"),
    EnumField<&TWebControl::FFloat>("Float", "cfLeft|cfRight"),
    EnumField<&TWebControl::fHorizontalPlacement>("HorizontalPlacement",
                                                  "hpNone|hpCentre|hpLeftJustify|hpRightJustify|hpJustify|hpRelative"),
    EnumField<&TWebControl::fVerticalPlacement>("VerticalPlacement",
                                                "vpNone|vpCentre|vpTopJustify|vpBottomJustify|vpJustify|vpRelative"),
    PartOf<&ControlBackgroundPart>("ControlBackground"))

OMBREL_DEFINE_CLASS(TControlDocument)

using webcontrols::EnQuote;

namespace {

// For coordinates held in micrometres. Margins and padding are pixel counts: they go through ToPx,
// or through Pixel() when they are added to or taken from a coordinate.
std::string Px(std::int32_t Micrometres) { return GetCoordStrInPixel(Micrometres); }

bool Bordered(THTMLBorderSides Sides, THTMLBorderSide Side) { return (Sides & BorderSideBit(Side)) != 0; }

// The leading space lets results be appended directly after a tag name or another attribute. The
// value is written as it comes, so the hint and the identifier are passed through EnQuote by their
// callers.
std::string Attribute(std::string_view Name, std::string_view Value) {
    return " " + std::string(Name) + "=\"" + std::string(Value) + "\"";
}

// A value looked up by name in alternating names and values, themed values resolved through
// the theme; false when missing, unresolved or empty.
bool ThemedPropValue(const std::vector<std::string>& List, std::string_view Name, std::string_view Theme,
                     std::string& Value) {
    if (!GetPropValue(List, Name, Value))
        return false;
    // A themed value may resolve to another themed value, so the lookup repeats until a plain one
    // is found. Depths 0 to 16 allow 17 lookups; a value still themed after that counts as
    // unresolved, which ends a theme whose entries refer to each other in a circle.
    for (int Depth = 0; Theme_IsThemedValue(Value); ++Depth) {
        std::string Next;
        if (Depth > 16 || !Theme_GetThemedValue(Theme, Value, Next))
            return false;
        Value = Next;
    }
    return !Value.empty();
}

TColor ColorValue(std::string_view Text, TColor Current) {
    std::int32_t V;
    // Colour names are tried first, then numbers. Text that is neither yields the current colour,
    // which also passes through ColorToRGB.
    if (ColorIdentToInt(Text, V))
        return ColorToRGB(V);
    return ColorToRGB(StrToIntDef(Text, Current));
}

TBorderStyle BorderStyleValue(std::string_view Text, TBorderStyle Current) {
    // The two bbs names are further spellings accepted in properties: bbs3D gives the outset
    // border and bbsFlat the single one. A name not in the table leaves the current style in
    // place.
    static const struct {
        const char* Name;
        TBorderStyle Style;
    } Styles[] = {{"bsNone", TBorderStyle::bsNone},     {"bsDotted", TBorderStyle::bsDotted},
                  {"bsDashed", TBorderStyle::bsDashed}, {"bsSingle", TBorderStyle::bsSingle},
                  {"bsInSet", TBorderStyle::bsInSet},   {"bsOutSet", TBorderStyle::bsOutSet},
                  {"bbs3D", TBorderStyle::bsOutSet},    {"bbsFlat", TBorderStyle::bsSingle}};
    for (const auto& S : Styles)
        if (StringsEqual(Text, S.Name))
            return S.Style;
    return Current;
}

} // namespace

// The child list is built by placement new inside the control's own FChildSpace, which saves an
// allocation per control. FDesign starts on the shared default block, so a fresh control owns no
// design until one is edited or shared from a template.
TWebControl::TWebControl()
    : ChildObjects(new (FChildSpace) _TWebControlList(TWebControl::StaticClass())), FDesign(&DefaultControlDesign()) {
    // Checked when compiling: should the list class outgrow the reserved space or need stricter
    // alignment, the build stops here instead of the list overwriting neighbouring members.
    static_assert(sizeof(_TWebControlList) <= sizeof(FChildSpace) &&
                  alignof(_TWebControlList) <= alignof(std::max_align_t));
}

TWebControl::~TWebControl() {
    // The children go first, while the background and the other members of their parent still
    // exist.
    ChildObjects->Clear();
    FControlBackground.reset();
    // The list lives in storage that belongs to the control, so its destructor is called by hand;
    // delete would try to free memory that was not allocated separately.
    ChildObjects->~_TWebControlList();
}

// Gives the control a private copy of the block it currently uses, so that an edit does not show
// in the template or in other clones. The copy is complete before the old FOwnDesign is released,
// so it also works when FDesign already points there. References taken from Design() earlier still
// refer to the former block.
TControlDesign& TWebControl::OwnDesign() {
    FOwnDesign = std::make_unique<TControlDesign>(*FDesign);
    FDesign = FOwnDesign.get();
    return *FOwnDesign;
}

// Points this control at the template's design instead of copying it, which keeps clones small. A
// shared block is not owned here, so the template that owns it must outlive this control.
void TWebControl::ShareDesign(const TWebControl& Template) {
    std::unique_ptr<TControlDesign> Own; // a clone's block ends with that clone
    const TControlDesign* Design = Template.FDesign;
    // Only a template that is itself a clone and has edited its design needs the copy. A clone
    // without a block of its own passes on the pointer it received, so clones of clones still
    // share the first template's block.
    if (Template.FOwnDesign && Template.FLoadedFromTemplate) {
        Own = std::make_unique<TControlDesign>(*Template.FOwnDesign);
        Design = Own.get();
    }
    // The copy above is finished before anything changes, so a failed allocation leaves the
    // control as it was. FDesign may point to the freed block until the next statement, so nothing
    // may read the design between the two.
    FOwnDesign = std::move(Own); // frees the block this control owned
    FDesign = Design;
}

TControlBackgroundPtr TWebControl::CreateControlBackground() { return std::make_unique<TWebControlBackground>(*this); }

// Asking for the background creates it. Code that merely wants to know whether there is one uses
// Background(), which can be null.
TWebControlBackground& TWebControl::ControlBackground() {
    if (!FControlBackground)
        FControlBackground = CreateControlBackground();
    return *FControlBackground;
}

// True when the background draws the border as part of its effect. GetCtrlHTMLBorderStyle then
// writes no border, and GetProperty_htmlLeft and GetProperty_htmlTop move the control in by the
// border width.
bool TWebControl::BorderInBackground() const {
    const TWebControlBackground* B = Background();
    return B && B->UseEffectBorder() && B->fIE6Support;
}

// Hands the control to its parent's child list, so the caller must already have given up
// ownership. Without a parent just the name is set and the caller keeps the control.
void TWebControl::CreateAsChild(TWebControl* AParent, std::string_view AName) {
    Name.assign(AName);
    Parent = AParent;
    if (AParent) {
        fColor = AParent->fColor;
        // Has to be in place before InitFromTemplate and Loaded, which use the document to rebind
        // events and to find the theme and the data source.
        WebDocument = AParent->WebDocument;
        // The parent's list takes the control over.
        AParent->ChildObjects->Add(TOwned<TWebControl>(this));
    }
}

// --- values ---------------------------------------------------------------------------------

std::string TWebControl::GetProperty_Value() {
    // The field value counts only for a variant control that has a field attached; otherwise the
    // caption is the value.
    return IsVariant && DBField ? GetProperty_DBValue() : Design().fCaption;
}

std::string TWebControl::GetProperty_DBValue() {
    if (!DBField)
        return {};
    return FormatDBField(*DBField, nullptr, Design().fFormat, GetProperty_CurrentLocale(), GetDBCharset(),
                         RichTextOutputFormat());
}

std::string TWebControl::GetValueForAttribute() {
    return IsVariant && DBField ? GetProperty_DBValue() : EnQuote(GetProperty_Value());
}

std::string TWebControl::GetDisplayValue() {
    std::string Value = GetProperty_Value();
    TDBFieldInfo* Info = GetDBFieldInfo(true);
    // Relationship fields carry a key and a text separated by a colon, and the text is shown:
    // "7:Paris" gives "Paris", and "7:a:b" gives "a:b" because the first colon decides. For other
    // fields a colon is ordinary content, so "10:30" stays whole.
    const std::size_t Colon = Value.find(':');
    if (Info && Info->FieldRelationshipKind != frkNone && Colon != std::string::npos)
        return Value.substr(Colon + 1);
    return Value;
}

std::int32_t TWebControl::GetProperty_BorderWidth() const {
    // A borderless control reports 0 whatever width is stored, so the size calculations can use
    // the result without testing the style again.
    return fBorderStyle == TBorderStyle::bsNone ? 0 : fBorderWidth;
}

// --- geometry -------------------------------------------------------------------------------

std::int32_t TWebControl::AdjustWidthToW3CBoxSizing(std::int32_t Value) {
    // A CSS content-box width leaves out the borders, while fWidth includes them. With a width of
    // 5000 and a border of 200, both sides give 4600 and the left side alone gives 4800.
    const std::int32_t B = GetProperty_BorderWidth();
    if (Bordered(fBorderSides, THTMLBorderSide::bsLeft))
        Value -= B;
    if (Bordered(fBorderSides, THTMLBorderSide::bsRight))
        Value -= B;
    return Value;
}

std::int32_t TWebControl::AdjustHeightToW3CBoxSizing(std::int32_t Value) {
    // The same reduction as for the width, with the top and bottom sides.
    const std::int32_t B = GetProperty_BorderWidth();
    if (Bordered(fBorderSides, THTMLBorderSide::bsTop))
        Value -= B;
    if (Bordered(fBorderSides, THTMLBorderSide::bsBottom))
        Value -= B;
    return Value;
}

// A control without a document counts as having JavaScript available.
bool TWebControl::NoJavaScript() const { return WebDocument && WebDocument->GetProperty_NoJavaScript(); }

std::int32_t TWebControl::GetProperty_htmlLeft() {
    // Without scripts the page cannot move controls after loading, so the computed position is
    // written; otherwise the designed one is. Browsers measure an absolute offset from inside the
    // parent's border, so that border is taken off. With fLeft 3000, a parent border of 100 and an
    // own border of 50 drawn by the background, the result is 3000 - 100 + 50 = 2950.
    std::int32_t V = NoJavaScript() ? GetProperty_dynLeft() : fLeft;
    if (Parent && Parent->fBorderStyle != TBorderStyle::bsNone &&
        Bordered(Parent->fBorderSides, THTMLBorderSide::bsLeft))
        V -= Parent->GetProperty_BorderWidth();
    if (fBorderStyle != TBorderStyle::bsNone && Bordered(fBorderSides, THTMLBorderSide::bsLeft) && BorderInBackground())
        V += GetProperty_BorderWidth();
    return V;
}

std::int32_t TWebControl::GetProperty_htmlTop() {
    // Works like GetProperty_htmlLeft, using the top sides of both borders.
    std::int32_t V = NoJavaScript() ? GetProperty_dynTop() : fTop;
    if (Parent && Parent->fBorderStyle != TBorderStyle::bsNone &&
        Bordered(Parent->fBorderSides, THTMLBorderSide::bsTop))
        V -= Parent->GetProperty_BorderWidth();
    if (fBorderStyle != TBorderStyle::bsNone && Bordered(fBorderSides, THTMLBorderSide::bsTop) && BorderInBackground())
        V += GetProperty_BorderWidth();
    return V;
}

std::int32_t TWebControl::GetProperty_htmlWidth() { return AdjustWidthToW3CBoxSizing(fWidth); }
// Starts from GetProperty_Height, not from fHeight, so a class that determines its height
// differently is respected here.
std::int32_t TWebControl::GetProperty_htmlHeight() { return AdjustHeightToW3CBoxSizing(GetProperty_Height()); }

std::int32_t TWebControl::GetProperty_dynLeft() {
    // Computed once and kept until ResetHCoordinates. In a report the parents' positions are added
    // up: a parent at 1000 and a child at 250 give 1250. Elsewhere the value stays relative to the
    // parent.
    if (fdynLeft == cNotComputed) {
        fdynLeft = fLeft;
        if (WebDocument && WebDocument->IsReport && Parent)
            fdynLeft += Parent->GetProperty_dynLeft();
    }
    return fdynLeft;
}

std::int32_t TWebControl::GetProperty_dynTop() {
    // Computed once and kept until ResetVCoordinates. The designed top, plus the parent's in a
    // report, applies only to a control without distance vectors; otherwise the controls listed
    // there push it down.
    if (fdynTop == cNotComputed) {
        std::int32_t V = fTop;
        if (WebDocument && WebDocument->IsReport && Parent)
            V += Parent->GetProperty_dynTop();
        const TDistanceVector* Lowest = nullptr;
        std::int64_t LowestBottom = 0;
        // Finds the listed control whose bottom edge lies lowest, the first one winning a tie. The
        // calls recurse into the other controls, and the cache is filled only at the end, so the
        // vectors must not form a circle.
        for (const TDistanceVector& D : DistanceVectors) {
            // Added in 64 bits, since the sum of two 32-bit values could overflow before it is
            // compared.
            const std::int64_t Bottom = std::int64_t(D.Ctrl->GetProperty_dynTop()) + D.Ctrl->GetProperty_dynHeight();
            if (!Lowest || Bottom > LowestBottom) {
                Lowest = &D;
                LowestBottom = Bottom;
            }
        }
        // The distance belongs to the lowest control and is not the largest of all distances:
        // bottoms of 4000 and 5200 with distances of 900 and 300 give 5500, not 6100.
        if (Lowest)
            V = static_cast<std::int32_t>(LowestBottom + Lowest->Distance);
        fdynTop = V;
    }
    return fdynTop;
}

std::int32_t TWebControl::GetProperty_dynWidth() {
    if (fdynWidth == cNotComputed) {
        std::int32_t V = fWidth;
        if (fHorizontalPlacement == THorizontalPlacement::hpJustify && Parent) {
            // A justified control grows by as much as its parent has grown beyond its design
            // width. A parent designed at 10000 and now 12000 wide turns a control of 4000 into
            // 6000, before its own side borders are added.
            V = fWidth + Parent->GetProperty_dynWidth() - Parent->fWidth;
            if (Bordered(fBorderSides, THTMLBorderSide::bsLeft))
                V += GetProperty_BorderWidth();
            if (Bordered(fBorderSides, THTMLBorderSide::bsRight))
                V += GetProperty_BorderWidth();
        }
        fdynWidth = V;
    }
    return fdynWidth;
}

std::int32_t TWebControl::GetProperty_dynHeight() {
    // Kept until ResetVCoordinates, so a change of content after the first call does not show
    // before a reset.
    if (fdynHeight == cNotComputed)
        fdynHeight = GetProperty_Height();
    return fdynHeight;
}

std::int32_t TWebControl::GetProperty_TotalWidth() const {
    // Margins are pixel counts, so Pixel() brings them to the unit of fWidth before the addition.
    return fWidth + Pixel(Design().fMargins.Left + Design().fMargins.Right);
}
std::int32_t TWebControl::GetProperty_TotalHeight() const {
    return fHeight + Pixel(Design().fMargins.Top + Design().fMargins.Bottom);
}

// FAutoSize has an effect only in a flow layout; under an absolutely positioned layout the
// designed size holds.
bool TWebControl::IsSizeDefinedByContent() const { return InFlow() && FAutoSize; }

// Built from the computed coordinates, so it is relative to the parent unless the document is a
// report. Borders extend the right and bottom edges: left 500, width 3000 and a right border of
// 100 give a right edge of 3600.
TRect TWebControl::absBoundingRect() {
    TRect R{GetProperty_dynLeft(), GetProperty_dynTop(), 0, 0};
    R.Right = R.Left + GetProperty_dynWidth();
    R.Bottom = R.Top + GetProperty_dynHeight();
    const std::int32_t B = GetProperty_BorderWidth();
    if (B != 0) {
        if (Bordered(fBorderSides, THTMLBorderSide::bsRight))
            R.Right += B;
        if (Bordered(fBorderSides, THTMLBorderSide::bsBottom))
            R.Bottom += B;
    }
    return R;
}

// The whole subtree is cleared because in a report each child's top includes its parent's.
// Controls outside the subtree keep their cached values, even if a distance vector makes them
// depend on this one, so start the reset at an ancestor common to both.
void TWebControl::ResetVCoordinates() {
    fdynTop = fdynHeight = cNotComputed;
    for (std::int32_t i = 0; i < ChildObjects->Count(); ++i)
        ChildObjects->GetItems(i)->ResetVCoordinates();
}

// Lefts add up along the parents and justified widths follow the parent's width, so the children
// have to be recomputed as well.
void TWebControl::ResetHCoordinates() {
    fdynLeft = fdynWidth = cNotComputed;
    for (std::int32_t i = 0; i < ChildObjects->Count(); ++i)
        ChildObjects->GetItems(i)->ResetHCoordinates();
}

// Sets the designed geometry. The cached dyn values are left alone, so ResetHCoordinates and
// ResetVCoordinates must follow if they have been read before.
void TWebControl::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) {
    fLeft = ALeft;
    fTop = ATop;
    fWidth = AWidth;
    fHeight = AHeight;
}

void TWebControl::SetBorder(TBorderStyle Style, std::int32_t Width, TColor Color, THTMLBorderSides Sides) {
    fBorderStyle = Style;
    fBorderWidth = Width;
    fBorderColor = Color;
    fBorderSides = Sides;
}

// --- CSS groups -----------------------------------------------------------------------------

std::string TWebControl::GetCtrlHTMLBorderStyle() {
    const bool Effect = Background() && Background()->UseEffectBorder();
    // When the background draws the border, a CSS border as well would show it twice.
    if (fBorderStyle == TBorderStyle::bsNone || BorderInBackground())
        return "border:none;";
    THtmlStyler Styler;
    Styler.CoordUnit = "px";
    Styler.SetBorder(fBorderColor, GetCoordIntInPixel(GetProperty_BorderWidth()), fBorderStyle, fBorderSides, Effect);
    return Styler.Content + ";";
}

std::string TWebControl::GetCtrlHTMLFontStyle() const {
    // A font without a name means that no font is set, so size, colour and style are left out too.
    if (Design().fFont.GetName().empty())
        return {};
    const TFontStyles S = Design().fFont.GetStyle();
    std::string R = "font-family:'" + Design().fFont.GetName() +
                    "';font-size:" + IntToStr(Design().fFont.GetProperty_Size()) +
                    "pt;color: " + ColorToHtmlHex(Design().fFont.GetColor()) + ";";
    if (S & fsBold)
        R += "font-weight:bold;";
    if (S & fsItalic)
        R += "font-style:italic;";
    // Both lines must go into one declaration: a second text-decoration would replace the first
    // instead of adding to it.
    if ((S & fsUnderline) && (S & fsStrikeOut))
        R += "text-decoration: underline line-through;";
    else if (S & fsUnderline)
        R += "text-decoration: underline;";
    else if (S & fsStrikeOut)
        R += "text-decoration : line-through;";
    return R;
}

std::string TWebControl::GetCtrlHTMLPostionStyle() const {
    const TLayout L = ParentLayout();
    // In a flow layout the order of the controls determines their place, so they are relative and
    // spaced by margins. An absolute control gets its place from GetCtrlHTMLCoordinateStyle
    // instead.
    if (Parent && (L == TLayout::lFlow || L == TLayout::lHorzFlow)) {
        std::string R = "position:relative;";
        // Auto margins do not centre a floated element, so a centred control is written without
        // float.
        if (fHorizontalPlacement != THorizontalPlacement::hpCentre)
            R += std::string("float:") + (FFloat == TControlFloat::cfRight ? "right" : "left") + ";";
        return R + GetCtrlHTMLMarginStyle();
    }
    if (Parent && L == TLayout::lVertFlow)
        return "position:relative;" + GetCtrlHTMLMarginStyle();
    return "position:absolute;";
}

std::string TWebControl::GetCtrlHTMLMarginStyle() const {
    const TYQMargins& M = Design().fMargins;
    std::string R;
    // In a flow every side is written, zeros included. Centring replaces the designed margins of
    // that direction by auto.
    if (InFlow()) {
        if (fHorizontalPlacement == THorizontalPlacement::hpCentre)
            R += "margin-left:auto;margin-right:auto;";
        else
            R += "margin-left:" + ToPx(M.Left) + ";margin-right:" + ToPx(M.Right) + ";";
        if (fVerticalPlacement == TVerticalPlacement::vpCentre)
            R += "margin-top:auto;margin-bottom:auto;";
        else
            R += "margin-top:" + ToPx(M.Top) + ";margin-bottom:" + ToPx(M.Bottom) + ";";
        return R;
    }
    // Outside a flow the text is kept short: four equal margins become one declaration, or none
    // when they are zero, and otherwise just the sides that differ from zero are written.
    if (M.Left == M.Top && M.Top == M.Right && M.Right == M.Bottom)
        return M.Left == 0 ? std::string() : "margin:" + ToPx(M.Left) + ";";
    const std::pair<const char*, std::int32_t> Sides[] = {
        {"margin-left:", M.Left}, {"margin-top:", M.Top}, {"margin-right:", M.Right}, {"margin-bottom:", M.Bottom}};
    for (const auto& [Name, Value] : Sides)
        if (Value != 0)
            R += Name + ToPx(Value) + ";";
    return R;
}

std::string TWebControl::GetCtrlHTMLOverflowStyle() const {
    // An effect background may reach beyond the control's box and would be cut off, so this case
    // goes before the scroll setting.
    if ((CtrlStyles & csBackgroundImg) && Background() && Background()->HasEffectBackground())
        return "overflow:visible;";
    return fCanGrow == TCanGrow::Scroll ? "overflow:auto;" : "overflow:hidden;";
}

std::string TWebControl::GetCtrlHTMLColorStyle() const {
    if (fColor == clNone || fTransparent)
        return {};
    // A background image takes the place of the fill colour. The test needs csBackgroundImg as
    // well, since RenderBackgroundHTML draws no background without it.
    if ((CtrlStyles & csBackgroundImg) && Background() && Background()->HasBackground() &&
        !Background()->GetBackgroundImage().empty())
        return {};
    return "background-color:" + ColorToHtmlHex(fColor) + ";";
}

std::string TWebControl::GetCtrlHTMLCursorStyle() const {
    // -1 stands for no cursor chosen, which leaves the decision to the browser.
    if (fCursor == -1)
        return {};
    return "cursor:" + CSSCursorName() + ";";
}

std::string TWebControl::CSSCursorName() const {
    // A number beyond the 16 bits of a cursor names none.
    const bool IsCursor = fCursor >= INT16_MIN && fCursor <= INT16_MAX;
    // The range is tested before the cast, because narrowing could turn a large number into some
    // other cursor, such as 65537 into 1. Numbers out of range are looked up as 0.
    return CursorToString(IsCursor ? static_cast<TCursor>(fCursor) : 0);
}

std::string TWebControl::GetCtrlHTMLTextAlignStyle() const {
    // The alignment the element has anyway is not repeated in the style.
    if (fAlignment == GetDefaultHTMLAlignment())
        return {};
    switch (fAlignment) {
    case TAlignment::taLeftJustify:
        return "text-align:left;";
    case TAlignment::taRightJustify:
        return "text-align:right;";
    case TAlignment::taCenter:
        return "text-align:center;";
    default:
        return "text-align:justify;";
    }
}

std::string TWebControl::GetCtrlHTMLCoordinateStyle() {
    // Offsets make sense only under an absolute layout; in the flow layouts margins and order
    // place the control.
    if (ParentLayout() != TLayout::lAbsolute)
        return {};
    return "left:" + Px(GetProperty_htmlLeft()) + ";top:" + Px(GetProperty_htmlTop()) + ";";
}

std::string TWebControl::GetCtrlHTMLSizeStyle() {
    // A control sized by its content gets no width or height, so the browser fits it. A centred
    // one keeps its size even then, since auto margins need a width narrower than the parent to
    // centre anything.
    if (ParentLayout() != TLayout::lAbsolute && fHorizontalPlacement != THorizontalPlacement::hpCentre &&
        IsSizeDefinedByContent())
        return {};
    return GetCtrlHTMLDisplayStyle();
}

std::string TWebControl::GetCtrlHTMLDisplayStyle() {
    std::string R;
    // Each direction can be left to the browser on its own; the flags are independent of
    // FAutoSize.
    if (!FAutoWidth)
        R += "width:" + Px(GetProperty_htmlWidth()) + ";";
    if (!FAutoHeight)
        R += "height:" + Px(GetProperty_htmlHeight()) + ";";
    return R;
}

std::string TWebControl::GetCtrlHTMLVisibleStyle() const {
    if (fVisible)
        return {};
    // In a flow a hidden control gives up its space so that the following ones move up. With
    // absolute positions nothing moves, so it is enough to make it invisible.
    return InFlow() ? "display:none;" : "visibility:hidden;";
}

std::string TWebControl::GetCtrlHTMLzIndexStyle() const { return "z-Index:" + IntToStr(zIndex) + ";"; }

std::string TWebControl::GetCtrlHTMLWordWrapStyle() const {
    return fWordWrap ? "white-space:normal;" : "white-space:nowrap;";
}

std::string TWebControl::GetCtrlInnerHTMLPositionStyle() const {
    // The padding is applied as an offset of the inner element, and GetCtrlInnerHTMLSizeStyle
    // reduces its size to match.
    const TYQMargins& P = Design().fPadding;
    return "left:" + ToPx(P.Left) + ";top:" + ToPx(P.Top) + ";";
}

std::string TWebControl::GetCtrlInnerHTMLSizeStyle() {
    const TYQMargins& P = Design().fPadding;
    // Takes the padding of both sides off the size without borders: a html width of 4600 with
    // padding worth 300 on each side leaves 4000. The width is written even with FAutoWidth, while
    // the height is left out with FAutoHeight.
    std::string R = "width:" + Px(GetProperty_htmlWidth() - Pixel(P.Left + P.Right)) + ";";
    if (!FAutoHeight)
        R += "height:" + Px(GetProperty_htmlHeight() - Pixel(P.Top + P.Bottom)) + ";";
    return R;
}

// CtrlStyles selects which groups a control writes. Groups that do not apply return an empty
// string and the others end with a semicolon, so the pieces can simply be joined.
std::string TWebControl::GetCtrlInnerHTMLStyle() {
    std::string R;
    if (CtrlStyles & csBorder)
        R += GetCtrlHTMLBorderStyle();
    if (CtrlStyles & csFont)
        R += GetCtrlHTMLFontStyle();
    if (CtrlStyles & csPosition)
        R += GetCtrlHTMLPostionStyle();
    if (CtrlStyles & csOverflow)
        R += GetCtrlHTMLOverflowStyle();
    if (CtrlStyles & csCursor)
        R += GetCtrlHTMLCursorStyle();
    if (CtrlStyles & csTextAlign)
        R += GetCtrlHTMLTextAlignStyle();
    if (CtrlStyles & csColor)
        R += GetCtrlHTMLColorStyle();
    if (CtrlStyles & csCoordinate)
        R += GetCtrlHTMLCoordinateStyle();
    if (CtrlStyles & csSize)
        R += GetCtrlHTMLSizeStyle();
    if (CtrlStyles & csVisible)
        R += GetCtrlHTMLVisibleStyle();
    if (CtrlStyles & cszIndex)
        R += GetCtrlHTMLzIndexStyle();
    if (CtrlStyles & csWordWrap)
        R += GetCtrlHTMLWordWrapStyle();
    // Not tied to a CtrlStyles bit: a part of a popup starts hidden whatever groups are selected.
    if (FIsPopupPart)
        R += "display:none;";
    return R;
}

// RenderHTML writes this before the closing bracket of the opening tag, so an override used there
// must return attributes, not content.
std::string TWebControl::GetCtrlInnerHTML() { return GetCtrlHTMLHint(); }

std::string TWebControl::GetCtrlEnabledState() const {
    return fEnabled ? std::string() : Attribute("disabled", "disabled");
}

std::string TWebControl::GetCtrlHTMLStyle() {
    std::string Style = GetCtrlInnerHTMLStyle();
    // The handler receives the finished style by reference and may change or replace it before it
    // is wrapped in the attribute.
    if (OnPrintStyle)
        OnPrintStyle(*this, Style);
    return Attribute("style", Style) + " ";
}

std::string TWebControl::GetCtrlHTMLHint() const {
    return Design().fHint.empty() ? std::string() : Attribute("title", EnQuote(Design().fHint)) + " ";
}

// --- identifiers ----------------------------------------------------------------------------

std::string TWebControl::GetControlID(std::string_view Suffix) const {
    // Instance name, control name, suffix and row numbers make the identifier distinct for
    // repeated controls. Instance Orders, control edName, band row 3 and repeater row 2 give
    // "Orders_edName_3__2".
    std::string ID = (WebDocument ? WebDocument->fInstanceName : std::string()) + "_" + Name + std::string(Suffix);
    const std::int32_t Band = GetBandIndex(), Repeater = GetRepeaterIndex();
    // Row 1 adds nothing, so it has the same identifier as a control outside any repetition. The
    // single and double underscore keep a band row apart from a repeater row.
    if (Band > 1)
        ID += "_" + IntToStr(Band);
    if (Repeater > 1)
        ID += "__" + IntToStr(Repeater);
    return ID;
}

std::string TWebControl::GetCtrlIDExt(std::string_view Suffix) const {
    // Without JavaScript the attribute is left out entirely.
    return NoJavaScript() ? std::string() : Attribute("id", EnQuote(GetControlID(Suffix))) + " ";
}

std::int32_t TWebControl::GetBandIndex() const {
    const TWebControl* Band = OwnerBand;
    std::int32_t Kind = OwnerBandKind;
    // Inside a repeater the control's own band belongs to the repeater's document, whose rows
    // GetRepeaterIndex counts. The band that holds the repeater control is therefore used, so that
    // both numbers together identify the row.
    if (Band && Band->WebDocument && Band->WebDocument->FIsRepeater) {
        const TWebControl* Holder = Band->WebDocument->SubDocumentControl;
        Band = Holder ? Holder->OwnerBand : nullptr;
        Kind = Holder ? Holder->OwnerBandKind : Kind;
    }
    // Covers a control outside any band, and keeps the kind within ProcessedLineNos before it is
    // used as an index. GetControlID adds no number for -1.
    if (!Band || !Band->WebDocument || Kind < 0 || Kind >= cBandTypeCount)
        return -1;
    return Band->WebDocument->ProcessedLineNos[static_cast<std::size_t>(Kind)];
}

std::int32_t TWebControl::GetRepeaterIndex() const {
    const TControlDocument* Doc = WebDocument;
    // Climbs from subdocument to enclosing document until it meets a repeater; the innermost one
    // counts. The limit of 64 levels ends the search should the documents refer to each other in a
    // circle.
    for (int Depth = 0; Doc && Depth < 64; ++Depth) {
        if (Doc->FIsRepeater)
            return Doc->ProcessedLineNo();
        Doc = Doc->SubDocumentControl ? Doc->SubDocumentControl->WebDocument : nullptr;
    }
    return -1;
}

// --- binding --------------------------------------------------------------------------------

namespace {
// The data source of the nearest document or repeater at or above Control, empty without one.
// A repeater's content is drawn by a form over the repeater's data source; until the repeater
// moves it there (templates are prepared before), the repeater stands for that form.
const std::string& DataSourceOf(const TWebControl& Control) {
    // The function returns a reference, so the empty result needs an object that outlives the
    // call.
    static const std::string None;
    for (const TWebControl* C = &Control; C; C = C->Parent) {
        // IsDocument reports the flag set by the TControlDocument constructor, which is what
        // permits the cast without a dynamic check.
        if (C->IsDocument())
            return static_cast<const TControlDocument*>(C)->fDataSource;
        if (const auto* R = dynamic_cast<const Repeater*>(C))
            return R->DataSource;
    }
    return None;
}
} // namespace

std::string TWebControl::GetDBSource() const { return DataSourceOf(*this); }

TAnyDBRecordset* TWebControl::GetDBRecordSet() const {
    // The control's own field decides, since it may come from another recordset than the
    // document's detail rows. The result can be null.
    if (DBField)
        return DBField->Recordset;
    return WebDocument ? WebDocument->DetailRecordset : nullptr;
}

TDBFieldInfo* TWebControl::GetDBFieldInfo(bool UseBaseTables) const {
    if (Design().fDataField.empty())
        return nullptr; // unbound: no need to find the data source
    return GetDBFieldInfoEx(DataSourceOf(*this), Design().fDataField, UseBaseTables);
}

std::string TWebControl::DataFieldSysName() const {
    TDBFieldInfo* Info = GetDBFieldInfo(false);
    // The system name is used only when the field found has exactly the bound name; in every other
    // case, an unknown field included, the bound name is returned unchanged.
    return Info && Info->Name == Design().fDataField ? Info->SysName : Design().fDataField;
}

std::int32_t TWebControl::LogicalBandType() const {
    // Only aggregates are tied to a group; anything else is treated as detail.
    if (!IsAggregate)
        return btDetail;
    // An aggregate in a group header is handled as if it stood in the footer of the same level.
    // Header constants run down from 9 to 0 and footer constants up from 0 to 9, so btGroupHeader3
    // gives btGroupFooter0 + 3, which is btGroupFooter3. Both ranges must stay consecutive.
    if (OwnerBandKind >= btGroupHeader9 && OwnerBandKind <= btGroupHeader0)
        return btGroupFooter0 + (btGroupHeader0 - OwnerBandKind);
    if (OwnerBandKind >= btGroupFooter0 && OwnerBandKind <= btGroupFooter9)
        return OwnerBandKind;
    return btDetail;
}

std::string TWebControl::GetDBCharset() const {
    // The document's character set goes before the application's.
    if (WebDocument && !WebDocument->DBCharSet.empty())
        return WebDocument->DBCharSet;
    return Catalog().XAppBrowserCharSet;
}

std::string TWebControl::RichTextOutputFormat() const {
    if (!WebDocument)
        return {};
    return WebDocument->IsReport ? "PDF" : "HTML";
}

std::int32_t TWebControl::GetEffectiveTimeZoneOffset() const {
    // Plain dates are not shifted, as an offset could move them to the neighbouring day.
    if (WebDocument && DBField && (DBField->IsTimeStamp() || DBField->IsTime()))
        return WebDocument->TimeZoneOffset;
    return 0;
}

const TLocaleInfo* TWebControl::GetProperty_CurrentLocale() const {
    return WebDocument ? WebDocument->fLocale : nullptr;
}

// --- themes and languages -------------------------------------------------------------------

std::string TWebControl::GetThemeName() const {
    // The designer's scripting mode (never on in a served application) prefers the default theme.
    if (isScriptorApp && Catalog().GetProperty_Theme(Catalog().DefaultTheme)) {
        const std::string Default = Catalog().GetProperty_Theme(Catalog().DefaultTheme)->Name;
        if (!Default.empty())
            return Default;
    }
    return WebDocument ? WebDocument->ThemeName : std::string();
}

// Applies the control style first, then the field format, then the theme, because the style
// supplies the very properties the theme resolves. It needs WebDocument, so it runs after
// CreateAsChild.
void TWebControl::Loaded() {
    if (!WebDocument || FNothingToLoad)
        return;
    // Values are written only when they change, so a clone keeps sharing its template's block.
    if (Design().FControlStyles.Count() > 0) {
        // Only the first style in the list is applied, and it replaces the control's property list
        // as a whole.
        const TControlStyle& Style = *Design().FControlStyles.GetItems(0);
        if (Design().FProperties != Style.FProperties)
            EditDesign().FProperties = Style.FProperties;
        if (Design().fFont.GetProperties() != Style.FFont.GetProperties())
            EditDesign().fFont.SetProperty_Properties(Style.FFont.GetProperties());
    }
    if (!FFieldFormatResolved)
        ResolveFieldFormat();
    // Taken after the style has been applied, which may have replaced the block. If an edit below
    // moves the control to a private copy, this still refers to the shared block, whose font
    // properties are the ones to resolve.
    const std::vector<std::string>& FontProps = Design().fFont.GetProperties();
    if (Design().FProperties.empty() && FontProps.empty())
        return; // nothing themed to resolve
    const std::string Theme = GetThemeName();
    std::string V;
    if (ThemedPropValue(Design().FProperties, "Color", Theme, V))
        fColor = ColorValue(V, fColor);
    if (ThemedPropValue(Design().FProperties, "BorderColor", Theme, V))
        fBorderColor = ColorValue(V, fBorderColor);
    if (ThemedPropValue(Design().FProperties, "BorderWidth", Theme, V))
        fBorderWidth = StrToIntDef(V, fBorderWidth);
    if (ThemedPropValue(Design().FProperties, "BorderStyle", Theme, V))
        fBorderStyle = BorderStyleValue(V, fBorderStyle);
    // The sides arrive as a number, and the mask keeps the four side bits: 31 becomes 15, all
    // sides. Text that is not a number keeps the current sides.
    if (ThemedPropValue(Design().FProperties, "BorderSides", Theme, V))
        fBorderSides = static_cast<THTMLBorderSides>(StrToIntDef(V, fBorderSides) & 0x0F);
    if (ThemedPropValue(FontProps, "Name", Theme, V) && Design().fFont.GetName() != V)
        EditDesign().fFont.SetName(V);
    if (ThemedPropValue(FontProps, "Color", Theme, V)) {
        const TColor Color = ColorValue(V, Design().fFont.GetColor());
        if (Color != Design().fFont.GetColor())
            EditDesign().fFont.SetColor(Color);
    }
    if (ThemedPropValue(FontProps, "Style", Theme, V)) {
        const TFontStyles Style = StringToFontStyles(V);
        if (Style != Design().fFont.GetStyle())
            EditDesign().fFont.SetStyle(Style);
    }
}

void TWebControl::ResolveFieldFormat() {
    // Set before the lookup and regardless of its result, so a field without a format is not
    // searched for again. Clones take the flag over and skip the lookup too.
    FFieldFormatResolved = true;
    // A format set in the design has priority over the one defined with the field.
    if (Design().fFormat.empty())
        if (TDBFieldInfo* Info = GetDBFieldInfo(true))
            if (!Info->Format.empty())
                EditDesign().fFormat = Info->Format;
}

// The format must be resolved here, because FNothingToLoad makes Loaded return in the clones
// before it would reach that step.
void TWebControl::PrepareAsTemplate() {
    ResolveFieldFormat();
    // Fetched after ResolveFieldFormat, which may have moved the control to a block of its own.
    const TControlDesign& D = Design();
    FNothingToLoad = D.FControlStyles.Count() == 0 && D.FProperties.empty() && D.fFont.GetProperties().empty();
}

void TWebControl::LoadedFromResources() {
    // The background has to exist to look for its image, so it may be created just for that.
    // Remembering whether it was there before keeps a blank one that had been set up on purpose.
    const bool Had = FControlBackground != nullptr;
    ControlBackground().LoadedFromResources();
    if (!Had && FControlBackground->IsBlank())
        FControlBackground.reset(); // no image found: the control stays without a background
}

// Names the texts to translate. A name added here also needs a branch in
// UpdateWithCurrentLanguage, which otherwise looks it up without storing the result.
void TWebControl::GetLocalizableProperties(std::vector<std::string>& Strings, std::vector<std::string>&) const {
    Strings.insert(Strings.end(), {"Caption", "Hint", "Hyperlink"});
}

void TWebControl::UpdateWithCurrentLanguage(std::string_view Language) {
    TYarquenLanguages* Languages = XApp().GetLanguages();
    if (!Languages || !WebDocument)
        return;
    // Texts are stored under document, control and property, such as "Orders.edName.Caption".
    const std::string Prefix = WebDocument->Name + "." + Name + ".";
    std::vector<std::string> Strings, Lists;
    GetLocalizableProperties(Strings, Lists);
    for (const std::string& Property : Strings) {
        std::string Text;
        // Without a translation the designed text stays, and the design block is not edited, so it
        // can remain shared.
        if (!Languages->GetLocalizedString(Language, Prefix + Property, Text))
            continue;
        if (Property == "Caption")
            EditDesign().fCaption = Text;
        else if (Property == "Hint")
            EditDesign().fHint = Text;
        else if (Property == "Hyperlink")
            EditDesign().FHyperlink = Text;
    }
}

// --- cloning and lookups --------------------------------------------------------------------

namespace {
template <class Event>
void Rebind(Event& Target, const Event& Source, const TControlDocument* Document) {
    // With a document, binding the handler for the clone is left to it; without one the handler is
    // copied as it is.
    if (Document)
        Document->Rebind(Target, Source);
    else
        Target = Source;
}
} // namespace

// Turns this control into a clone of Template, children included. For a child, CreateAsChild must
// have run before, since the document it sets is needed for the events.
void TWebControl::InitFromTemplate(TWebControl& Template) {
    FLoadedFromTemplate = true;
    fLeft = Template.fLeft;
    fTop = Template.fTop;
    fWidth = Template.fWidth;
    fHeight = Template.fHeight;
    // Computed positions come along with the designed ones, or cNotComputed where the template has
    // not computed any.
    fdynLeft = Template.fdynLeft;
    fdynTop = Template.fdynTop;
    fdynWidth = Template.fdynWidth;
    fdynHeight = Template.fdynHeight;
    fTransparent = Template.fTransparent;
    fColor = Template.fColor;
    fBorderColor = Template.fBorderColor;
    fBorderStyle = Template.fBorderStyle;
    fBorderSides = Template.fBorderSides;
    fBorderWidth = Template.fBorderWidth;
    fVisible = Template.fVisible;
    fEnabled = Template.fEnabled;
    fReadOnly = Template.fReadOnly;
    fCanGrow = Template.fCanGrow;
    fCanShrink = Template.fCanShrink;
    fAlignment = Template.fAlignment;
    fCursor = Template.fCursor;
    fWordWrap = Template.fWordWrap;
    fTabOrder = Template.fTabOrder;
    FDesignTimeOnly = Template.FDesignTimeOnly;
    FIsPopupPart = Template.FIsPopupPart;
    fHorizontalPlacement = Template.fHorizontalPlacement;
    fVerticalPlacement = Template.fVerticalPlacement;
    FAutoSize = Template.FAutoSize;
    ShareDesign(Template);
    // Unlike the design, the background is not shared: each clone fills an object of its own, and
    // one left from before is dropped if the template has none.
    if (Template.FControlBackground)
        ControlBackground().InitFromTemplate(*Template.FControlBackground);
    else
        FControlBackground.reset();
    IsVariant = Template.IsVariant;
    IsAggregate = Template.IsAggregate;
    IsExpression = Template.IsExpression;
    IsFixed = Template.IsFixed;
    zIndex = Template.zIndex;
    OwnerBandKind = Template.OwnerBandKind;
    CtrlStyles = Template.CtrlStyles;
    FAutoHeight = Template.FAutoHeight;
    FAutoWidth = Template.FAutoWidth;
    FFieldFormatResolved = Template.FFieldFormatResolved;
    FNothingToLoad = Template.FNothingToLoad;

    Rebind(OnBeforePrint, Template.OnBeforePrint, WebDocument);
    Rebind(OnAfterPrint, Template.OnAfterPrint, WebDocument);
    Rebind(OnPrintStyle, Template.OnPrintStyle, WebDocument);

    TControlDocument* Doc = WebDocument;
    // The two document lists run in parallel, a clone and its template at the same index. The pair
    // is added after the control's own events are bound and before its children are cloned, so it
    // is in place while theirs are bound.
    const bool Track = CanHandleEvents && Doc;
    if (Track) {
        Doc->FEventObjects.push_back(this);
        Doc->FEventTemplateObjects.push_back(&Template);
    }
    try {
        ChildObjects->Reserve(ChildObjects->Count() + Template.ChildObjects->Count());
        for (std::int32_t i = 0; i < Template.ChildObjects->Count(); ++i) {
            TWebControl* Source = Template.ChildObjects->GetItems(i);
            // A template's child is a control of a registered class: no class check needed.
            TOwned<TWebControl> Child(static_cast<TWebControl*>(Source->ClassType()->Create()));
            // From here the child is held by a plain pointer until CreateAsChild puts it into this
            // control's list. If a later step throws, the list still owns the child.
            TWebControl* Made = Child.release();
            Made->CreateAsChild(this, Source->Name);
            // Copies the properties and builds the grandchildren first, so Loaded finds the
            // complete design to resolve.
            Made->InitFromTemplate(*Source);
            Made->Loaded();
        }
    } catch (...) {
        if (Track) {
            // An exception must leave the lists as they were found, or later bindings would see a
            // control that is no longer being cloned.
            Doc->FEventObjects.pop_back();
            Doc->FEventTemplateObjects.pop_back();
        }
        throw;
    }
    if (Track) {
        Doc->FEventObjects.pop_back();
        Doc->FEventTemplateObjects.pop_back();
    }
}

void TWebControl::SwitchParent(TWebControl* NewParent) {
    // The control passes from its parent's list to the new parent's; without a new parent its
    // holder keeps it.
    if (Parent)
        Parent->ChildObjects->Extract(this).release();
    // Just the parent and the two lists change. WebDocument and the cached coordinates keep their
    // values.
    Parent = NewParent;
    if (NewParent)
        NewParent->ChildObjects->Add(TOwned<TWebControl>(this));
}

namespace {
// The first child matching Match, each child tested before its own children when Deep.
template <class Predicate>
TWebControl* FindChild(const _TWebControlList& Children, bool Deep, const Predicate& Match) {
    for (std::int32_t i = 0; i < Children.Count(); ++i) {
        TWebControl* C = Children.GetItems(i);
        if (Match(*C))
            return C;
        // The search goes down before it goes on, so a match deep inside the first child is found
        // before a matching second child.
        if (Deep)
            if (TWebControl* Found = FindChild(*C->ChildObjects, true, Match))
                return Found;
    }
    return nullptr;
}
} // namespace

// Looks at direct children only; GetChildControlByName searches all levels.
TWebControl* TWebControl::ControlByName(std::string_view AName) const {
    return FindChild(*ChildObjects, false, [&](const TWebControl& C) { return StringsEqual(C.Name, AName); });
}

TWebControl* TWebControl::GetChildControlByName(std::string_view AName) const {
    return FindChild(*ChildObjects, true, [&](const TWebControl& C) { return StringsEqual(C.Name, AName); });
}

// Derived classes match too, and the first direct child that fits is returned.
TWebControl* TWebControl::GetPart(TClass Class) const {
    return FindChild(*ChildObjects, false, [&](const TWebControl& C) { return C.InheritsFrom(Class); });
}

TWebControl* TWebControl::GetPartByID(std::string_view ID) const {
    return FindChild(*ChildObjects, true,
                     [&](const TWebControl& C) { return StringsEqual(C.Design().FControlID, ID); });
}

// --- output ---------------------------------------------------------------------------------

bool TWebControl::DoOnBeforePrint(TWebCanvas& Canvas) {
    // Printing is the default, so a handler has to clear the flag to suppress the control.
    bool Print = true;
    if (OnBeforePrint)
        OnBeforePrint(*this, Canvas, Print);
    return Print;
}

void TWebControl::DoOnAfterPrint(TWebCanvas& Canvas) {
    if (OnAfterPrint)
        OnAfterPrint(*this, Canvas);
}

// The base control has no PDF output. Returning false makes Draw stop, so children are not drawn
// on a PDF canvas unless a derived class overrides this.
bool TWebControl::RenderPDF(TWebCanvas&) { return false; }

void TWebControl::RenderBackgroundHTML(TWebCanvas& Canvas) {
    // The background is a separate element inside the control's own, written before the content so
    // that the content follows it.
    if (!(CtrlStyles & csBackgroundImg) || !Background() || !Background()->HasBackground())
        return;
    Canvas.WritelnString("<div " + GetCtrlIDExt("Background") + Attribute("style", Background()->GetBackgroundStyle()) +
                         ">");
    FControlBackground->RenderBackground(Canvas);
    Canvas.WritelnString("</div>");
}

bool TWebControl::ResolveHyperlink(std::string& Link) const {
    if (Design().FHyperlink.empty())
        return false;
    // Placeholders are filled from the current record before the address is resolved, so the final
    // check sees the link as it would be written. Link is changed even when the result is false,
    // so callers must test the result first.
    Link = EvaluateSpecialStrings(Design().FHyperlink, WebDocument ? WebDocument->fDataSource : std::string(),
                                  GetDBRecordSet());
    if (WebDocument)
        Link = WebDocument->ResolveURL(Link);
    // A link that took text from the record is written only when it is relative or of a scheme
    // links allow; a template link as designed stays.
    return !HasFieldReference(Design().FHyperlink) || IsLinkAllowed(Link, cLinkSchemes);
}

bool TWebControl::RenderHTML(TWebCanvas& Canvas, bool Closing) {
    auto* Html = dynamic_cast<THTMLCanvas*>(&Canvas);
    // Draw calls this twice, before and after the children. The closing call ends the elements in
    // reverse order, the anchor last because it was begun before the div.
    if (Closing) {
        Canvas.WritelnString("</div>");
        if (FAnchorOpen && Html)
            Html->EndAnchor();
        FAnchorOpen = false;
        return true;
    }
    // FAnchorOpen carries the state from the opening to the closing call. It is cleared first so
    // that a control without a link does not end an anchor it never began.
    FAnchorOpen = false;
    std::string Link;
    if (Html && ResolveHyperlink(Link)) {
        Html->BeginAnchor(Link, Design().FHyperlinkTarget, Design().FHyperlinkTitle, false);
        FAnchorOpen = true;
    }
    Canvas.WriteString("<div ");
    Canvas.WriteString(GetCtrlID());
    Canvas.WriteString(GetCtrlHTMLStyle());
    Canvas.WriteString(GetCtrlInnerHTML());
    Canvas.WritelnString(">");
    RenderBackgroundHTML(Canvas);
    RenderControlHTML(Canvas);
    return true;
}

// Draws the control, then its children, then closes it. On a canvas that is neither HTML nor PDF
// the control writes nothing itself, but its children are still visited and OnAfterPrint still
// runs.
void TWebControl::Draw(TWebCanvas& Canvas) {
    const bool Html = dynamic_cast<THTMLCanvas*>(&Canvas) != nullptr;
    const bool Pdf = !Html && Canvas.IsPDF();
    if (Html || Pdf) {
        // Refusing here skips the whole subtree and OnAfterPrint as well.
        if (!DoOnBeforePrint(Canvas))
            return;
        if (!(Html ? RenderHTML(Canvas, false) : RenderPDF(Canvas)))
            return;
    }
    for (std::int32_t i = 0; i < ChildObjects->Count(); ++i)
        ChildObjects->GetItems(i)->Draw(Canvas);
    // Closing after the loop is what nests the children inside the control's element.
    if (Html)
        RenderHTML(Canvas, true);
    DoOnAfterPrint(Canvas);
}

// --- the document side ----------------------------------------------------------------------

TControlDocument::TControlDocument() {
    // The flag lets DataSourceOf recognise a document. Being its own WebDocument makes the
    // document reach every control added through CreateAsChild, which copies the pointer from the
    // parent.
    FIsDocument = true;
    CanHandleEvents = true;
    WebDocument = this;
}

// During a request the visitor's browser decides; without a server the stored engine is used, and
// EngineVersion follows the same rule.
std::string TControlDocument::EngineID() const { return HttpServer ? HttpServer->Request.Browser.EngineID : fEngineID; }

std::int32_t TControlDocument::EngineVersion() const {
    return HttpServer ? HttpServer->Request.Browser.Version : fEngineVersion;
}

std::string TControlDocument::ResolveURL(std::string_view URL) const {
    // The request resolves the address when there is one, otherwise the application does, so links
    // can also be written outside a request.
    return HttpServer ? HttpServer->Request.ResolveURL(URL) : XApp().ResolveURL(URL);
}

} // namespace ombrel
