// Plain containers, rectangles and their sliced backgrounds.
#include "WebContainers.h"

#include <ombrel/documents/ControlHelpers.h>
#include "ControlPrinting.h"
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/documents/WebCanvas.h>

namespace ombrel {

// Draws containers and rectangles, above all the frame of image slices that stretches with the
// control. The slices form a grid with rows A to E and columns 1 to 5: B2, B4, D2 and D4 are the
// corners, C3 is the centre, and the others make up the edges. ContainerBackground checks whether
// a sliced frame applies and hands itself to a short-lived SliceLayout, which takes the frame
// widths from the corners and then collects the divs in one string. Container writes that string
// after the base background, while Rectangle writes it in place of the base background.
OMBREL_DEFINE_CLASS(Container)
OMBREL_DEFINE_CLASS(TCustomControl)
OMBREL_DEFINE_CLASS(ContainerSetPage)
OMBREL_DEFINE_CLASS(ContainerSetRibbon)
OMBREL_DEFINE_CLASS(PopupHeader)
OMBREL_DEFINE_CLASS(PopupWindow)
OMBREL_DEFINE_CLASS(PopupWindowContainer)
OMBREL_DEFINE_CLASS(ProgressBar)
OMBREL_DEFINE_CLASS(ProgressBarProgress)
OMBREL_DEFINE_CLASS(ContainerSet)
OMBREL_DEFINE_CLASS(Rectangle)

namespace {

// The slice layout of one background: frame widths and the writer of the slice divs.
class SliceLayout {
public:
    // Keeps a reference to the background, which must outlive the layout. Request stays null when
    // the owner has no document or the document no server.
    explicit SliceLayout(const ContainerBackground& Background)
        : B(Background), OldIE(Background.IsIE7OrLower()),
          Request(Background.fOwner.WebDocument && Background.fOwner.WebDocument->HttpServer
                      ? &Background.fOwner.WebDocument->HttpServer->Request
                      : nullptr) {
        const TBackgroundObject *B2 = Slice("B2"), *B4 = Slice("B4"), *D2 = Slice("D2"), *D4 = Slice("D4");
        // Each frame width comes from one corner, with a second corner as fallback. With B2 8x10,
        // no B4, D2 8x6 and D4 12x6, Left is 8, Top 10, Right 12 and Bottom 6.
        Left = B2 ? B2->fWidth : D2 ? D2->fWidth : 0;
        Top = B2 ? B2->fHeight : B4 ? B4->fHeight : 0;
        Right = B4 ? B4->fWidth : 0;
        Bottom = D2 ? D2->fHeight : 0;
        // D4 steps in for the right and bottom widths also when B4 or D2 is there but has size 0,
        // not only when it is absent.
        if (D4 && Right == 0)
            Right = D4->fWidth;
        if (D4 && Bottom == 0)
            Bottom = D4->fHeight;
    }

    // Call it once per layout: it appends to Out, so a second call would repeat every div. Slices
    // the background does not have are skipped one by one, and with none at all the result is
    // empty.
    std::string Write() {
        Corner("B2", "left:0px;top:0px;");
        Corner("B4", "right:0px;top:0px;");
        HorizontalEdge("A3", "A2", "A4", "B3", "top", Top);
        VerticalEdge("C1", "B1", "D1", "C2", "left", Left);
        VerticalEdge("C5", "B5", "D5", "C4", "right", Right);
        if (const TBackgroundObject* C3 = Slice("C3")) {
            std::string Style = TBackgroundObject::GetProperty_PositionStyle() + "left:" + IntToStr(Left) +
                                "px;top:" + IntToStr(Top) + "px;" + Background(*C3, true);
            // IE 7 and older get the size computed by a CSS expression, other browsers by pinning
            // all four sides. With Left 8 and Right 12 the expression takes 20 from the parent's
            // width.
            if (OldIE)
                Style += "width:expression(parentNode.clientWidth - " + IntToStr(Left + Right) +
                         ");height:expression(parentNode.clientHeight - " + IntToStr(Top + Bottom) + ");";
            else
                Style += "right:" + IntToStr(Right) + "px;bottom:" + IntToStr(Bottom) + "px;";
            Div("C3", Style);
        }
        Corner("D2", "left:0px;bottom:0px;");
        Corner("D4", "right:0px;bottom:0px;");
        HorizontalEdge("E3", "E2", "E4", "D3", "bottom", Bottom);
        return Out;
    }

private:
    const ContainerBackground& B;
    const bool OldIE;
    THttpRequest* Request;
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::string Out;

    const TBackgroundObject* Slice(std::string_view Name) const { return B.FindImage({}, Name); }
    static bool Repeats(const TBackgroundObject& O) { return O.fImageRepeat != TBackgndImageRepeat::irNoRepeat; }
    // The background colour is asked for only by the centre and the edge fills; corners and edge
    // images are drawn without it, so it does not show behind the outline of the frame.
    std::string Background(const TBackgroundObject& O, bool WithColor) const {
        return O.GetBackgroundStyle(WithColor, Request, !B.fIE6Support);
    }
    void Div(std::string_view Name, const std::string& Style) {
        Out += "<div" + HtmlAttribute("id", Name) + HtmlAttribute("style", Style) + "></div>";
    }
    void Corner(std::string_view Name, const char* Place) {
        if (const TBackgroundObject* O = Slice(Name))
            Div(Name, Place + Background(*O, false) + TBackgroundObject::GetProperty_PositionStyle() +
                          O->GetProperty_SizeStyle());
    }

    // One strip along a side. Along is the running axis ("left"/"right" or "top"/"bottom"),
    // Across the side the strip sits at; Size is the fixed extent across, Length the extent
    // along when given (> 0); a strip anchored at its end is placed by End instead of Start.
    struct Strip {
        // Edge fills this struct by position, so the order of the fields must not change.
        std::int32_t Start = 0, End = 0, Length = 0, Size = 0, Distance = 0;
        bool AnchoredAtEnd = false, WithColor = false;
    };
    void WriteStrip(std::string_view Name, const Strip& S, bool Horizontal, std::string_view Side) {
        const TBackgroundObject* O = Slice(Name);
        if (!O)
            return;
        const char *Begin = Horizontal ? "left:" : "top:", *Finish = Horizontal ? "right:" : "bottom:";
        // Size is the extent across the edge: the height of a top or bottom strip, the width of a
        // left or right one.
        std::string Style = TBackgroundObject::GetProperty_PositionStyle() + (Horizontal ? "height:" : "width:") +
                            IntToStr(S.Size) + "px;" + Background(*O, S.WithColor);
        const std::string Anchor =
            S.AnchoredAtEnd ? Finish + IntToStr(S.End) + "px;" : Begin + IntToStr(S.Start) + "px;";
        const std::string Distance = std::string(Side) + ":" + IntToStr(S.Distance) + "px;";
        // Left or right entries come first, then top or bottom.
        Style += Horizontal ? Anchor + Distance : Distance + Anchor;
        // A strip with a Length keeps that fixed size. Length 0 means it stretches from Start to
        // End, so both must then hold the distances to the parent's sides.
        if (S.Length > 0)
            Style += (Horizontal ? "width:" : "height:") + IntToStr(S.Length) + "px;";
        else if (OldIE)
            Style += std::string(Horizontal ? "width:expression(parentNode.clientWidth - "
                                            : "height:expression(parentNode.clientHeight - ") +
                     IntToStr(S.Start + S.End) + ");";
        else
            Style += Finish + IntToStr(S.End) + "px;";
        Div(Name, Style);
    }

    // An edge: its image E with the extensions X1 (before) and X2 (after) and the fill F
    // between the image strip and the inside. From/To are the frame widths at the edge's ends.
    void Edge(const char* E, const char* X1, const char* X2, const char* F, std::string_view Side,
              std::int32_t Thickness, bool Horizontal, std::int32_t From, std::int32_t To) {
        const TBackgroundObject* Image = Slice(E);
        std::int32_t Across = 0;
        if (Image) {
            // One set of formulas serves both directions: along a horizontal edge "before" is left
            // and "after" is right, along a vertical one they are top and bottom.
            const std::int32_t OffsetBefore = Horizontal ? Image->fOffsetLeft : Image->fOffsetTop;
            const std::int32_t OffsetAfter = Horizontal ? Image->fOffsetRight : Image->fOffsetBottom;
            const std::int32_t ImageLength = Horizontal ? Image->fWidth : Image->fHeight;
            // An extension is drawn only when its slice exists and the image leaves an offset on
            // that side; the offset keeps its space even without the slice.
            const bool WithX1 = OffsetBefore != 0 && Slice(X1), WithX2 = OffsetAfter != 0 && Slice(X2);
            // A non-repeating image with an extension only before it is held at the far end, and
            // the extension takes up the stretch instead.
            const bool Anchored = !Repeats(*Image) && WithX1 && !WithX2;
            Across = Horizontal ? Image->fHeight : Image->fWidth;
            if (WithX1) {
                Strip S{From, To, 0, Across, 0};
                // With From 8, To 12, an image 40 long and no offset after it, the extension runs
                // from 8 to 52 before the end, where the image begins, and the image sits at 12.
                if (Anchored)
                    S.End = To + ImageLength + OffsetAfter;
                else
                    S.Length = OffsetBefore;
                WriteStrip(X1, S, Horizontal, Side);
            }
            // A repeating image gets Length 0 and stretches between its offsets; any other keeps
            // its own length.
            Strip Main{From + OffsetBefore, To + OffsetAfter, Repeats(*Image) ? 0 : ImageLength, Across, 0};
            Main.AnchoredAtEnd = Anchored;
            WriteStrip(E, Main, Horizontal, Side);
            // For a non-repeating image, the extension after it starts where the image ends and
            // stretches to the corner: From 8, offset 10 and length 40 put it at 58.
            if (WithX2)
                WriteStrip(X2, Strip{From + OffsetBefore + ImageLength, To, 0, Across, 0}, Horizontal, Side);
        }
        // The fill covers what the image leaves of the frame's thickness: a frame of 20 with an
        // image 5 deep gives a fill of 15 at distance 5. Without an image Across is 0 and the fill
        // takes the whole thickness.
        Strip Fill{From, To, 0, Thickness - Across, Across};
        Fill.WithColor = true;
        WriteStrip(F, Fill, Horizontal, Side);
    }
    void HorizontalEdge(const char* E, const char* X1, const char* X2, const char* F, std::string_view Side,
                        std::int32_t Thickness) {
        // A horizontal edge runs between the left and right frame widths, leaving the corners
        // free; a vertical edge likewise uses the top and bottom ones.
        Edge(E, X1, X2, F, Side, Thickness, true, Left, Right);
    }
    void VerticalEdge(const char* E, const char* X1, const char* X2, const char* F, std::string_view Side,
                      std::int32_t Thickness) {
        Edge(E, X1, X2, F, Side, Thickness, false, Top, Bottom);
    }
};

} // namespace

void ContainerBackground::RenderBackground(TWebCanvas& Canvas) {
    TWebControlBackground::RenderBackground(Canvas);
    InsertBackgroundTable(Canvas);
}

void ContainerBackground::InsertBackgroundTable(TWebCanvas& Canvas) const {
    const std::string Table = BackgroundTable();
    if (!Table.empty())
        Canvas.WriteString(Table);
}

std::string ContainerBackground::BackgroundTable() const {
    if (!HasBackground() || !GetProperty_Resizeable() || !GetProperty_BackgroundObject())
        return {};
    return SliceLayout(*this).Write();
}

// Sets the flags on top of those of the base class, then clears csFont. A derived class that wants
// the font group must set it again in its own constructor, as the calendars do.
Container::Container() { CtrlStyles = (CtrlStyles | csOverflow | csBackgroundImg) & ~csFont; }

// The caller owns the background, which refers back to this control.
TControlBackgroundPtr Container::CreateControlBackground() { return std::make_unique<ContainerBackground>(*this); }

bool Container::RenderPDF(TWebCanvas& Canvas) {
    if (!PrintsOn(*this, Canvas))
        return false;
    // The value is printed from the top of the frame, over the control's colour.
    PrintFramedText(*this, Canvas, fColor, GetProperty_Value(), vaTopJustify, false, false);
    return true;
}

ProgressBarProgress::ProgressBarProgress() { fCanGrow = TCanGrow::Yes; }

ContainerSet::ContainerSet() { CtrlStyles |= csOverflow; }

// Rectangle does not derive from Container, so it has to set these flags itself.
Rectangle::Rectangle() { CtrlStyles |= csOverflow | csBackgroundImg; }

TControlBackgroundPtr Rectangle::CreateControlBackground() { return std::make_unique<RectangleBackground>(*this); }

void Rectangle::RenderBackgroundHTML(TWebCanvas& Canvas) {
    auto* Sliced = dynamic_cast<const ContainerBackground*>(Background());
    // Without a background the cast gives null and the base class draws. A resizable background
    // never falls back to it: if it has no main image, nothing is written.
    if (Sliced && Sliced->GetProperty_Resizeable())
        Sliced->InsertBackgroundTable(Canvas);
    else
        TWebControl::RenderBackgroundHTML(Canvas);
}

// The addition relies on the base style being empty or ending in a semicolon. Zero line height
// keeps a line of text from forcing a minimum height on a thin box.
std::string Rectangle::GetCtrlInnerHTMLStyle() { return TWebControl::GetCtrlInnerHTMLStyle() + "line-height:0px;"; }

} // namespace ombrel
