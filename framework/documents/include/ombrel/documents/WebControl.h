// TWebControl: the base of every element of a server-side document. A control carries its
// design values (micrometres; colours with red in the low byte; texts, font, property lines,
// styles, padding and margins in a design block shared with its template until changed), owns
// its children, its background (made when first needed) and distance vectors, and turns itself
// into an absolutely or flow-placed HTML div or into drawing calls on a PDF target. Parent,
// document, owning band and bound field are references. TControlDocument is what controls read
// of the document they belong to. A control tree belongs to one request thread; template trees
// are only read (cloned) once built.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/documents/ControlDesign.h>
#include <ombrel/documents/ControlStyles.h>
#include <ombrel/runtime/Font.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/StyleTypes.h>
#include <ombrel/runtime/TypedList.h>
#include <ombrel/runtime/Voziz.h>
#include <ombrel/documents/WebControlBackground.h>

namespace ombrel {

class TAnyDBField;
class TAnyDBRecordset;
class TDBFieldInfo;
class THttpServer;
class TImageBundle;
class TLocaleInfo;
class TWebCanvas;
class TControlDocument;

enum class TCanGrow : std::uint8_t { Yes, No, Scroll };
enum class TLayout : std::uint8_t { lAbsolute, lFlow, lHorzFlow, lVertFlow };
enum class TControlFloat : std::uint8_t { cfLeft, cfRight };
enum TCtrlStyle : std::uint16_t {
    csBorder = 1 << 0,
    csFont = 1 << 1,
    csCoordinate = 1 << 2,
    csSize = 1 << 3,
    csPosition = 1 << 4,
    csOverflow = 1 << 5,
    csColor = 1 << 6,
    csCursor = 1 << 7,
    csTextAlign = 1 << 8,
    csVisible = 1 << 9,
    cszIndex = 1 << 10,
    csWordWrap = 1 << 11,
    csBackgroundImg = 1 << 12,
};
using TCtrlStyles = std::uint16_t;
inline constexpr TCtrlStyles cDefaultCtrlStyles = 0x6DF;
inline constexpr std::int32_t cNotComputed = -10000000;
// Band types: 26 kinds; the detail band's ordinal.
inline constexpr std::int32_t cBandTypeCount = 26;
inline constexpr std::int32_t btDetail = 12;

// An event handler: a function and the object it is bound to (rebound to clones).
template <class... Args>
struct TBoundMethod {
    void (*Code)(TObject* Self, Args...) = nullptr;
    TObject* Data = nullptr;
    explicit operator bool() const { return Code != nullptr; }
    void operator()(Args... A) const { Code(Data, A...); }
};

class TWebControl;

using TControlBackgroundPtr = std::unique_ptr<TWebControlBackground>;

class _TWebControlList;

class TWebControl : public TSerializable {
    OMBREL_DECLARE_CLASS(TWebControl, TSerializable)
public:
    using TPrintEvent = TBoundMethod<TWebControl&, TWebCanvas&, bool&>;
    using TAfterPrintEvent = TBoundMethod<TWebControl&, TWebCanvas&>;
    using TPrintStyleEvent = TBoundMethod<TWebControl&, std::string&>;

    // Every member of a control class has an initialiser: controls are made without zeroing.
    using TMembersInitialised = void;

    TWebControl();
    ~TWebControl() override;
    // Control objects are recycled per thread (ControlRecycling.cpp): a request clones hundreds
    // of them, each too large for the heap's own per-thread cache.
    static void* operator new(std::size_t Size);
    static void operator delete(void* Block, std::size_t Size) noexcept;
    // Makes this (just created) control a child of Parent named Name: colour and document from
    // the parent, appended to its children (which own it).
    void CreateAsChild(TWebControl* AParent, std::string_view AName);

    // Texts, font, property lines, styles, padding and margins: shared with the template until
    // changed.
    const TControlDesign& Design() const { return *FDesign; }
    TControlDesign& EditDesign() {
        FNothingToLoad = false;
        return FOwnDesign ? *FOwnDesign : OwnDesign();
    }
    // The background, made on first use; most controls never have one, and a control without
    // one draws as one whose background names no image. Background() is null until then.
    TWebControlBackground& ControlBackground();
    const TWebControlBackground* Background() const { return FControlBackground.get(); }

    // Design values.
    std::int32_t fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0;
    std::int32_t fdynLeft = cNotComputed, fdynTop = cNotComputed, fdynWidth = cNotComputed, fdynHeight = cNotComputed;
    std::uint8_t fTransparent = 0;
    TColor fColor = 0xFFFFFF, fBorderColor = 0x1FFFFFFF;
    TBorderStyle fBorderStyle = TBorderStyle::bsNone;
    std::int32_t fBorderSides = AllBorderSides; // THTMLBorderSides, held as a published set
    std::int32_t fBorderWidth = 0;
    std::uint8_t fVisible = 1, fEnabled = 1, fReadOnly = 0;
    TCanGrow fCanGrow = TCanGrow::No;
    std::uint8_t fCanShrink = 0;
    TAlignment fAlignment = TAlignment::taLeftJustify;
    std::int32_t fCursor = -1; // a TCursor number, held as a published integer
    std::uint8_t fWordWrap = 0;
    std::int32_t fTabOrder = 0;
    std::uint8_t FDesignTimeOnly = 0;
    std::uint8_t FIsPopupPart = 0;
    std::uint8_t FAutoSize = 0;
    TControlFloat FFloat = TControlFloat::cfLeft;
    THorizontalPlacement fHorizontalPlacement = THorizontalPlacement::hpNone;
    TVerticalPlacement fVerticalPlacement = TVerticalPlacement::vpNone;
    bool FLoadedFromTemplate = false;
    bool CanHandleEvents = false;
    bool IsDocument() const { return FIsDocument; } // a TControlDocument: cheaper than a class check
    std::string Name;
    TWebControl* Parent = nullptr;
    TControlDocument* WebDocument = nullptr;
    _TWebControlList* const ChildObjects; // owns the children; held in the control's space
    bool IsVariant = false, IsAggregate = false, IsExpression = false;
    std::vector<TDistanceVector> DistanceVectors;
    bool IsFixed = false;
    TAnyDBField* DBField = nullptr;
    std::int32_t OwnerBandKind = btDetail;
    TWebControl* OwnerBand = nullptr;
    TCtrlStyles CtrlStyles = cDefaultCtrlStyles;
    std::int32_t zIndex = 0;
    TPrintEvent OnBeforePrint;
    TAfterPrintEvent OnAfterPrint;
    TPrintStyleEvent OnPrintStyle;
    bool FAutoHeight = false, FAutoWidth = false;

    const std::vector<std::string>& GetProperty_Properties() const { return Design().FProperties; }
    void SetProperty_Properties(const std::vector<std::string>& Lines) { EditDesign().FProperties = Lines; }

    // Values.
    virtual std::string GetProperty_Value();
    virtual void SetProperty_Value(std::string_view Value) { EditDesign().fCaption = std::string(Value); }
    virtual std::string GetProperty_DBValue();
    // The value for an attribute or a textarea: bound values as formatted, other text escaped.
    std::string GetValueForAttribute();
    // The value for element content: bound values as formatted, captions as designed.
    std::string GetValueForContent() { return GetProperty_Value(); }
    virtual std::string GetDisplayValue();
    virtual std::int32_t GetProperty_BorderWidth() const;

    // Geometry (micrometres).
    virtual std::int32_t AdjustWidthToW3CBoxSizing(std::int32_t Value);
    virtual std::int32_t AdjustHeightToW3CBoxSizing(std::int32_t Value);
    virtual std::int32_t GetProperty_htmlLeft();
    virtual std::int32_t GetProperty_htmlTop();
    virtual std::int32_t GetProperty_htmlWidth();
    virtual std::int32_t GetProperty_htmlHeight();
    virtual std::int32_t GetProperty_dynLeft();
    virtual std::int32_t GetProperty_dynTop();
    virtual std::int32_t GetProperty_dynWidth();
    virtual std::int32_t GetProperty_dynHeight();
    // The design height the dynamic and HTML heights start from; bands may hide themselves.
    virtual std::int32_t GetProperty_Height() const { return fHeight; }
    std::int32_t GetProperty_TotalWidth() const;
    std::int32_t GetProperty_TotalHeight() const;
    virtual TLayout GetProperty_Layout() const { return TLayout::lAbsolute; }
    virtual void SetProperty_Layout(TLayout) {}
    virtual TAlignment GetDefaultHTMLAlignment() const { return TAlignment::taLeftJustify; }
    virtual bool IsSizeDefinedByContent() const;
    TRect absBoundingRect();
    void ResetVCoordinates();
    void ResetHCoordinates();
    void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight);
    void SetBorder(TBorderStyle Style, std::int32_t Width, TColor Color, THTMLBorderSides Sides);

    // CSS groups.
    std::string GetCtrlHTMLBorderStyle();
    std::string GetCtrlHTMLFontStyle() const;
    virtual std::string GetCtrlHTMLPostionStyle() const;
    std::string GetCtrlHTMLMarginStyle() const;
    virtual std::string GetCtrlHTMLOverflowStyle() const;
    virtual std::string GetCtrlHTMLColorStyle() const;
    std::string GetCtrlHTMLCursorStyle() const;
    // The CSS name of the control's cursor ("default" for one the map lacks).
    std::string CSSCursorName() const;
    std::string GetCtrlHTMLTextAlignStyle() const;
    virtual std::string GetCtrlHTMLCoordinateStyle();
    virtual std::string GetCtrlHTMLSizeStyle();
    std::string GetCtrlHTMLDisplayStyle();
    virtual std::string GetCtrlHTMLVisibleStyle() const;
    std::string GetCtrlHTMLzIndexStyle() const;
    std::string GetCtrlHTMLWordWrapStyle() const;
    virtual std::string GetCtrlInnerHTMLPositionStyle() const;
    virtual std::string GetCtrlInnerHTMLSizeStyle();
    virtual std::string GetCtrlInnerHTMLStyle();
    virtual std::string GetCtrlInnerHTML();
    virtual std::string GetCtrlEnabledState() const;
    virtual std::string GetCtrlHTMLStyle();
    std::string GetCtrlHTMLHint() const;

    // Identifiers.
    std::string GetControlID(std::string_view Suffix = {}) const;
    // The id attribute (escaped) with one space after it; nothing without script support.
    std::string GetCtrlID() const { return GetCtrlIDExt({}); }
    std::string GetCtrlIDExt(std::string_view Suffix) const;
    std::int32_t GetBandIndex() const;
    std::int32_t GetRepeaterIndex() const;

    // Binding. The data source is that of the nearest document or repeater above.
    std::string GetDBSource() const;
    TAnyDBRecordset* GetDBRecordSet() const;
    virtual TDBFieldInfo* GetDBFieldInfo(bool UseBaseTables) const;
    virtual std::string DataFieldSysName() const;
    // The band type whose record set feeds the control: an aggregate in group header N counts
    // as group footer N, one in a group footer keeps it; anything else btDetail.
    std::int32_t LogicalBandType() const;
    std::string GetDBCharset() const;
    std::string RichTextOutputFormat() const;
    std::int32_t GetEffectiveTimeZoneOffset() const;
    const TLocaleInfo* GetProperty_CurrentLocale() const;

    // Themes and languages.
    std::string GetThemeName() const;
    virtual void Loaded();
    virtual void LoadedFromResources();
    // Run on a template when the catalogue reads it: what loading would work out alike for every
    // clone is worked out once (the bound field's display format from the catalogue when the
    // design names none), and whether the design leaves loading anything to do for a request
    // (control styles, themed properties). Clones take both with the design.
    void PrepareAsTemplate();
    virtual void GetLocalizableProperties(std::vector<std::string>& Strings, std::vector<std::string>& Lists) const;
    void UpdateWithCurrentLanguage(std::string_view Language);

    // Cloning and lookups.
    virtual void InitFromTemplate(TWebControl& Template);
    void SwitchParent(TWebControl* NewParent);
    TWebControl* ControlByName(std::string_view AName) const;
    // Searches below the control (GetPart: its own children only); null when nothing matches.
    virtual TWebControl* GetChildControlByName(std::string_view AName) const;
    virtual TWebControl* GetPart(TClass Class) const;
    virtual TWebControl* GetPartByID(std::string_view ID) const;

    // Output.
    virtual void Draw(TWebCanvas& Canvas);
    virtual bool RenderHTML(TWebCanvas& Canvas, bool Closing);
    virtual bool RenderPDF(TWebCanvas& Canvas);
    virtual void RenderBackgroundHTML(TWebCanvas& Canvas);
    virtual void RenderControlHTML(TWebCanvas&) {}
    virtual void Reset() {}
    // A page break whose break flag is set: a band's printed part stops at its top.
    virtual bool IsPageBreak() const { return false; }
    bool DoOnBeforePrint(TWebCanvas& Canvas);
    void DoOnAfterPrint(TWebCanvas& Canvas);

protected:
    bool FIsDocument = false;
    // A background of the control's background class.
    virtual TControlBackgroundPtr CreateControlBackground();
    // The control's hyperlink with its field references and markers resolved; false without
    // one, or when a link taken from the record is neither relative nor of an allowed scheme.
    bool ResolveHyperlink(std::string& Link) const;

private:
    const TControlDesign* FDesign;
    std::unique_ptr<TControlDesign> FOwnDesign; // null while the block is shared
    TControlDesign& OwnDesign();
    // Takes Template's block: shared when it lives as long as the template, else copied.
    void ShareDesign(const TWebControl& Template);
    TControlBackgroundPtr FControlBackground;
    // The child list (its class needs this one complete), held in place.
    alignas(std::max_align_t) std::byte FChildSpace[96];
    bool FAnchorOpen = false; // an anchor was begun by the opening RenderHTML
    bool FFieldFormatResolved = false;
    bool FNothingToLoad = false; // cleared by any change of the design
    void ResolveFieldFormat();
    TLayout ParentLayout() const { return Parent ? Parent->GetProperty_Layout() : TLayout::lAbsolute; }
    bool InFlow() const { return Parent && Parent->GetProperty_Layout() != TLayout::lAbsolute; }
    bool NoJavaScript() const;
    // The background draws the border (sliced images in the old browser's mode).
    bool BorderInBackground() const;
};

OMBREL_TYPED_LIST(_TWebControlList, TWebControl*, "TWebControl");

// Calls Action on every control below Control, each before its own children.
template <class Visit>
void ForEachBelow(TWebControl& Control, const Visit& Action) {
    for (std::int32_t i = 0; i < Control.ChildObjects->Count(); ++i) {
        TWebControl* Child = Control.ChildObjects->GetItems(i);
        Action(*Child);
        ForEachBelow(*Child, Action);
    }
}

// What a control reads of the document it belongs to. The documents' form and report classes
// derive from it; a document is its own WebDocument.
class TControlDocument : public TWebControl {
    OMBREL_DECLARE_CLASS(TControlDocument, TWebControl)
public:
    TControlDocument();

    std::string fInstanceName;
    bool JavaScriptSupported = true;
    std::string fDataSource;
    bool FIsRepeater = false;
    bool IsReport = false; // served by the report handler: bound values are drawn as plain text
    std::string ThemeName, Language, Locale;
    const TLocaleInfo* fLocale = nullptr;
    std::int32_t TimeZoneOffset = 0;
    TImageBundle* ImageBundle = nullptr;
    THttpServer* HttpServer = nullptr;
    std::string fEngineID;
    std::int32_t fEngineVersion = 0;
    std::string DBCharSet; // the document connector's character set, empty when none
    std::array<std::int32_t, cBandTypeCount> ProcessedLineNos{};
    TWebControl* SubDocumentControl = nullptr;
    TAnyDBRecordset* DetailRecordset = nullptr;
    // The top generator's canvas while the document is generated: texts are measured on it.
    TWebCanvas* TextCanvas = nullptr;
    // Only while the document is cloned: templates and their clones, at the same positions.
    std::vector<TWebControl*> FEventObjects, FEventTemplateObjects;

    // Target becomes Source's handler; an object that is a template under construction is
    // replaced by its clone (the latest one).
    template <class Event>
    void Rebind(Event& Target, const Event& Source) const {
        Target = Source;
        if (!Source.Data)
            return;
        for (std::size_t i = FEventTemplateObjects.size(); i-- > 0;)
            if (FEventTemplateObjects[i] == Source.Data) {
                Target.Data = FEventObjects[i];
                return;
            }
    }

    bool GetProperty_NoJavaScript() const { return !JavaScriptSupported; }
    std::int32_t ProcessedLineNo() const { return ProcessedLineNos[btDetail]; }
    std::string EngineID() const;
    std::int32_t EngineVersion() const;
    std::string ResolveURL(std::string_view URL) const;
};

} // namespace ombrel
