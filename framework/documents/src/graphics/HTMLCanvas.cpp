// The HTML drawing target: absolutely placed divs, one per line.

#include <ombrel/documents/HTMLCanvas.h>

#include <cmath>
#include <cstdlib>

#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/runtime/TextMetrics.h>
#include <ombrel/documents/WebControl.h>
#include <ombrel/runtime/WebControlsQuote.h>

namespace ombrel {

using webcontrols::EnQuote;

namespace {

const char* AlignmentName(TAlignment A) {
    switch (A) {
    case TAlignment::taRightJustify:
        return "Right";
    case TAlignment::taCenter:
        return "Center";
    case TAlignment::taJustify:
        return "Justify";
    default:
        return "Left";
    }
}

const char* VertAlignmentName(TVertAlignment A) {
    switch (A) {
    case vaCenterJustify:
        return "Center";
    case vaBottomJustify:
        return "Bottom";
    default:
        return "Top";
    }
}

std::int32_t Rounded(double V) { return static_cast<std::int32_t>(std::nearbyint(V)); }

std::string Px(std::int64_t V) { return IntToStr(V) + "px;"; }

} // namespace

THTMLCanvas::THTMLCanvas(THttpServer* AHTTPServer, TControlDocument* ATopDocument)
    : TWebCanvas(AHTTPServer, ATopDocument) {}

void THTMLCanvas::OpenDocument() {
    FText.clear();
    // Room for most pages at once: pages of the buffer are only taken as they are written.
    FText.reserve(1024 * 1024);
}

void THTMLCanvas::NewLn() { FText += "\r\n"; }

std::vector<std::string> THTMLCanvas::GetHTMLLines() const {
    std::vector<std::string> Lines;
    std::size_t Start = 0;
    for (std::size_t End; (End = FText.find("\r\n", Start)) != std::string::npos; Start = End + 2)
        Lines.emplace_back(FText, Start, End - Start);
    Lines.emplace_back(FText, Start);
    return Lines;
}

void THTMLCanvas::WriteToResponseStream(THttpResponse& Response) {
    FText += "\r\n";
    if (Response.Content.empty()) {
        Response.Content.swap(FText);
    } else {
        Response.Content += FText;
    }
    FText.clear();
}

void THTMLCanvas::WriteString(std::string_view Text) { FText += Text; }

void THTMLCanvas::WritelnString(std::string_view Text) {
    WriteString(Text);
    NewLn();
}

void THTMLCanvas::SelectPen(std::int32_t, TColor Color, std::int32_t) { HTMLPen = Color; }

void THTMLCanvas::SelectBrush(TColor Color, std::int32_t) { HTMLBrush = Color; }

void THTMLCanvas::SelectFont(std::string_view Name, TColor Color, std::int32_t Size, bool Bold, bool Italic,
                             bool Underline, bool StrikeOut) {
    HtmlFont.SetName(Name);
    HtmlFont.SetColor(Color);
    HtmlFont.SetProperty_Size(Size);
    HtmlFont.SetStyle(static_cast<TFontStyles>((Bold ? fsBold : 0) | (Italic ? fsItalic : 0) |
                                               (Underline ? fsUnderline : 0) | (StrikeOut ? fsStrikeOut : 0)));
}

void THTMLCanvas::SetFontStyle(const TWebControl& Control) {
    const TFont& F = Control.Design().fFont;
    const TFontStyles S = F.GetStyle();
    SelectFont(F.GetName(), F.GetColor(), F.GetProperty_Size(), S & fsBold, S & fsItalic, S & fsUnderline,
               S & fsStrikeOut);
}

void THTMLCanvas::MoveTo(std::int32_t X, std::int32_t Y) {
    CurrentX = X;
    CurrentY = Y;
}

void THTMLCanvas::DrawText(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TAlignment Alignment,
                           TVertAlignment VertAlignment, std::string_view Text, bool, bool) {
    std::string Line = "<div style=\"position:absolute;left:" + Px(std::min(X1, X2)) + "top:" + Px(std::min(Y1, Y2)) +
                       "width:" + Px(std::llabs(std::int64_t(X2) - X1)) +
                       "height:" + Px(std::llabs(std::int64_t(Y2) - Y1)) + "text-align:" + AlignmentName(Alignment) +
                       ";vertical-align:" + VertAlignmentName(VertAlignment) + ";font-size:9pt \">  ";
    webcontrols::AppendEnQuoted(Line, Text);
    WritelnString(Line + "</div>");
}

void THTMLCanvas::Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
    if (X1 > X2)
        std::swap(X1, X2);
    if (Y1 > Y2)
        std::swap(Y1, Y2);
    if (X2 < 0 || Y2 < 0)
        return;
    const std::int64_t W = std::int64_t(X2) - X1, H = std::int64_t(Y2) - Y1;
    const std::string Start = "<div style=\"position:absolute;Top:" + Px(Y1) + "Left:" + Px(X1);
    if (W + 1 > 2 && H + 1 > 2)
        WritelnString(Start + "font-size:1px; line-height:1px;width:" + Px(W - 1) + "height:" + Px(H - 1) +
                      "background-color:" + ColorToHtmlHex(HTMLBrush) + ";border:1px solid " + ColorToHtmlHex(HTMLPen) +
                      ";\">&nbsp</div>");
    else
        WritelnString(Start + "font-size:1px;line-height:1px;width:" + Px(W + 1) + "height:" + Px(H + 1) +
                      "background-color:" + ColorToHtmlHex(HTMLPen) + ";\">&nbsp</div>");
}

void THTMLCanvas::HorizontalLine(std::int32_t X, std::int32_t Y, std::int32_t Length) {
    if (Length >= 2)
        Rectangle(X, Y, static_cast<std::int32_t>(std::int64_t(X) + Length - 1), Y);
    else if (Length == 1 || Length == -1)
        Point(X, Y);
    else if (Length < -1)
        Rectangle(static_cast<std::int32_t>(std::int64_t(X) + Length + 1), Y, X, Y);
}

void THTMLCanvas::VerticalLine(std::int32_t X, std::int32_t Y, std::int32_t Length) {
    if (Length >= 2)
        Rectangle(X, Y, X, static_cast<std::int32_t>(std::int64_t(Y) + Length - 1));
    else if (Length == 1 || Length == -1)
        Point(X, Y);
    else if (Length < -1)
        Rectangle(X, static_cast<std::int32_t>(std::int64_t(Y) + Length + 1), X, Y);
}

void THTMLCanvas::Point(std::int32_t X, std::int32_t Y) { Rectangle(X, Y, X, Y); }

void THTMLCanvas::LineTo(std::int32_t X, std::int32_t Y) {
    std::int32_t XA = CurrentX, YA = CurrentY, XB = X, YB = Y;
    const std::int64_t Columns = std::llabs(std::int64_t(XB) - XA) + 1, Rows = std::llabs(std::int64_t(YB) - YA) + 1;
    if (Columns < Rows) {
        if (XA > XB) {
            std::swap(XA, XB);
            std::swap(YA, YB);
        }
        const std::int64_t Diff = std::int64_t(YB) - YA;
        const double C = double(Diff + (Diff < 0 ? -1 : 1)) / double(Columns);
        for (std::int64_t D = 1; D <= Columns; ++D)
            VerticalLine(static_cast<std::int32_t>(XA + D - 1), static_cast<std::int32_t>(YA + Rounded((D - 1) * C)),
                         Rounded(D * C) - Rounded((D - 1) * C));
    } else {
        if (YA > YB) {
            std::swap(XA, XB);
            std::swap(YA, YB);
        }
        const std::int64_t Diff = std::int64_t(XB) - XA;
        const double C = double(Diff + (Diff < 0 ? -1 : 1)) / double(Rows);
        for (std::int64_t D = 1; D <= Rows; ++D)
            HorizontalLine(static_cast<std::int32_t>(XA + Rounded((D - 1) * C)), static_cast<std::int32_t>(YA + D - 1),
                           Rounded(D * C) - Rounded((D - 1) * C));
    }
}

std::int32_t THTMLCanvas::GetBlockTextHeight(std::int32_t Width, TBorderStyle, THTMLBorderSides, std::int32_t,
                                             std::string_view Text, bool WordWrap) {
    const TFontStyles S = HtmlFont.GetStyle();
    const std::int32_t Pixels =
        GetMultLineTextHeight(Text, GetCoordIntInPixel(Width), HtmlFont.GetName(), HtmlFont.GetHeight(), S & fsBold,
                              S & fsItalic, S & fsUnderline, S & fsStrikeOut, WordWrap);
    return Pixel(Pixels);
}

void THTMLCanvas::BeginAnchor(std::string_view Link, std::string_view Target, std::string_view Title, bool NoHijax,
                              bool LinkIsEscaped) {
    std::string URL(Link);
    bool Hijax = false;
    if (URL.size() >= 7 && URL.compare(URL.size() - 7, 7, "_hijax_") == 0) {
        URL.resize(URL.size() - 7);
        Hijax = true;
    }
    auto Quoted = [&](std::string_view Text) { return LinkIsEscaped ? std::string(Text) : EnQuote(Text); };
    if (Hijax || (!NoHijax && (!IsURLAbsolute(URL) || (TopDocument && TopDocument->EngineID() == "MS"))))
        WriteString("<a href=\"" + Quoted(PrependURLWithBaseURL(URL)) + "\" class=\"HijaxLink\"");
    else
        WriteString("<a href=\"" + Quoted(Trim(URL)) + "\"");
    if (!Target.empty())
        WriteString(" target=\"" + EnQuote(Target) + "\"");
    if (!Title.empty())
        WriteString(" title=\"" + EnQuote(Title) + "\"");
    WritelnString(">");
}

void THTMLCanvas::EndAnchor() { WritelnString("</a>"); }

} // namespace ombrel
