// THTMLCanvas: the drawing target of forms and pages. It collects lines of HTML (absolutely
// positioned elements, anchors, the controls' own markup) in one buffer, each line ended by
// CR LF as it is finished, and writes them to the response, the last one ended too. Coordinates are CSS pixels. Texts and links it is given are escaped
// here once; markup written through WriteString is the caller's. Open the document before
// drawing. One request thread.
#pragma once

#include <string>
#include <vector>

#include <ombrel/runtime/Font.h>
#include <ombrel/documents/WebCanvas.h>

namespace ombrel {

class THTMLCanvas : public TWebCanvas {
public:
    THTMLCanvas(THttpServer* AHTTPServer, TControlDocument* ATopDocument);

    // The lines so far (the buffer split at CR LF); the last is the line being written.
    std::vector<std::string> GetHTMLLines() const;
    const std::string& Text() const { return FText; }
    std::int32_t CurrentX = 0, CurrentY = 0;
    TColor HTMLPen = clBlack, HTMLBrush = clWhite;
    TFont HtmlFont;

    // Starts the line list with one empty line.
    void OpenDocument();
    void NewLn();

    // Hands the lines to the response body (the last one ended too); the target is empty
    // afterwards.
    void WriteToResponseStream(THttpResponse& Response) override;
    void WriteString(std::string_view Text) override;
    void WritelnString(std::string_view Text) override;
    void SelectPen(std::int32_t Width, TColor Color, std::int32_t Style) override;
    void SelectBrush(TColor Color, std::int32_t Style) override;
    void SelectFont(std::string_view Name, TColor Color, std::int32_t Size, bool Bold, bool Italic, bool Underline,
                    bool StrikeOut) override;
    void SetFontStyle(const TWebControl& Control) override;
    void MoveTo(std::int32_t X, std::int32_t Y) override;
    // One absolutely placed div holding the text, escaped.
    void DrawText(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TAlignment Alignment,
                  TVertAlignment VertAlignment, std::string_view Text, bool WordWrap, bool Clip) override;
    void Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) override;
    void HorizontalLine(std::int32_t X, std::int32_t Y, std::int32_t Length) override;
    void VerticalLine(std::int32_t X, std::int32_t Y, std::int32_t Length) override;
    void Point(std::int32_t X, std::int32_t Y) override;
    void LineTo(std::int32_t X, std::int32_t Y) override;
    std::int32_t GetBlockTextHeight(std::int32_t Width, TBorderStyle BorderStyle, THTMLBorderSides BorderSides,
                                    std::int32_t BorderWidth, std::string_view Text, bool WordWrap) override;

    // Opens an anchor. Link, Target and Title are written escaped; LinkIsEscaped says the link
    // already is (a value FormatDBField formatted for HTML), so it is not escaped again.
    void BeginAnchor(std::string_view Link, std::string_view Target, std::string_view Title, bool NoHijax,
                     bool LinkIsEscaped = false);
    void EndAnchor();

private:
    std::string FText;
};

} // namespace ombrel
