// Formatted text on a device context: prefixes, line breaks, word wrapping, tabs, ellipses,
// alignment and the measuring form.

#include <canvas/DC.h>

#include <string>
#include <vector>

#include "Utf16.h"

namespace canvas {
namespace {

constexpr std::u16string_view Ellipsis = u"...";

// One line as shown: its text and the index of the character a prefix underlines (or -1).
struct TTextLine {
    std::u16string Text;
    std::ptrdiff_t Mark = -1;
};

// Widths of texts in the selected font, tabs going to the next stop when TabWidth > 0.
class TMeasure {
public:
    TMeasure(TSizedFont& Font, std::int32_t TabWidth) : FFont(Font), FTabWidth(TabWidth) {}

    // The width after C of a line that is W wide before it.
    std::int32_t Step(std::int32_t W, char32_t C) const {
        return C == u'\t' && FTabWidth > 0 ? (W / FTabWidth + 1) * FTabWidth : W + FFont.Advance(C);
    }
    // The width of S[From, To) following a line W wide.
    std::int32_t Extend(std::int32_t W, std::u16string_view S, std::size_t From, std::size_t To) const {
        while (From < To)
            W = Step(W, detail::ReadUtf16Char(S, From));
        return W;
    }
    std::int32_t Width(std::u16string_view S) const { return Extend(0, S, 0, S.size()); }
    // Where the starts of S that are at most Room wide end (at whole characters), shortest first.
    std::vector<std::size_t> FittingEnds(std::u16string_view S, std::int32_t Room) const {
        std::vector<std::size_t> Ends;
        std::int32_t W = 0;
        std::size_t I = 0;
        while (I < S.size()) {
            W = Step(W, detail::ReadUtf16Char(S, I));
            if (W > Room)
                break;
            Ends.push_back(I);
        }
        return Ends;
    }
    std::int32_t TabWidth() const { return FTabWidth; }

private:
    TSizedFont& FFont;
    std::int32_t FTabWidth;
};

// The text without prefix marks: "&&" is "&", "&x" is x marked (the last such one is kept).
TTextLine StripPrefixes(std::u16string_view Text) {
    TTextLine Out;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == u'&') {
            if (++I == Text.size())
                break;
            if (Text[I] != u'&')
                Out.Mark = static_cast<std::ptrdiff_t>(Out.Text.size());
        }
        Out.Text.push_back(Text[I]);
    }
    return Out;
}

// Pieces of S between line breaks (CR LF, CR or LF); a break ends a line, so text after the last
// break makes a line only when there is some.
std::vector<std::size_t> ParagraphEnds(std::u16string_view S, std::vector<std::size_t>& Starts) {
    std::vector<std::size_t> Ends;
    std::size_t Start = 0;
    for (std::size_t I = 0; I < S.size(); ++I) {
        if (S[I] != u'\r' && S[I] != u'\n')
            continue;
        Starts.push_back(Start);
        Ends.push_back(I);
        if (S[I] == u'\r' && I + 1 < S.size() && S[I + 1] == u'\n')
            ++I;
        Start = I + 1;
    }
    if (Start < S.size()) {
        Starts.push_back(Start);
        Ends.push_back(S.size());
    }
    return Ends;
}

// The line of Source[Begin, End) with the mark moved into it.
TTextLine SubLine(const TTextLine& Source, std::size_t Begin, std::size_t End) {
    TTextLine L{Source.Text.substr(Begin, End - Begin), -1};
    if (Source.Mark >= static_cast<std::ptrdiff_t>(Begin) && Source.Mark < static_cast<std::ptrdiff_t>(End))
        L.Mark = Source.Mark - static_cast<std::ptrdiff_t>(Begin);
    return L;
}

// Breaks a paragraph at spaces so that each line fits MaxWidth where it can; the spaces at a
// break are dropped, a word too wide stays whole.
void WrapParagraph(const TTextLine& Para, std::int32_t MaxWidth, const TMeasure& M, std::vector<TTextLine>& Lines) {
    const std::u16string_view S = Para.Text;
    std::size_t LineStart = 0;
    while (true) {
        std::size_t Fit = std::u16string::npos; // end of the last word that fits
        std::int32_t FitWidth = 0;
        std::size_t Pos = LineStart;
        while (Pos < S.size()) {
            std::size_t WordEnd = Pos;
            while (WordEnd < S.size() && S[WordEnd] == u' ')
                ++WordEnd;
            while (WordEnd < S.size() && S[WordEnd] != u' ')
                ++WordEnd;
            const std::int32_t W = M.Extend(FitWidth, S, Pos, WordEnd);
            if (Fit != std::u16string::npos && W > MaxWidth)
                break;
            Fit = WordEnd;
            FitWidth = W;
            Pos = WordEnd;
        }
        if (Fit == std::u16string::npos)
            Fit = S.size();
        std::size_t Next = Fit;
        while (Next < S.size() && S[Next] == u' ')
            ++Next;
        Lines.push_back(SubLine(Para, LineStart, Fit));
        if (Next >= S.size())
            return;
        LineStart = Next;
    }
}

// The longest start of Line (at a character, or with WordsOnly before a space) that fits
// MaxWidth with the ellipsis after it.
void EndEllipsis(TTextLine& Line, std::int32_t MaxWidth, const TMeasure& M, bool WordsOnly) {
    std::size_t Keep = 0, KeepWord = 0;
    for (std::size_t End : M.FittingEnds(Line.Text, MaxWidth - M.Width(Ellipsis))) {
        Keep = End;
        if (End < Line.Text.size() && Line.Text[End] == u' ')
            KeepWord = End;
    }
    if (WordsOnly && KeepWord > 0)
        Keep = KeepWord;
    Line.Text = Line.Text.substr(0, Keep) + std::u16string(Ellipsis);
    if (Line.Mark >= static_cast<std::ptrdiff_t>(Keep))
        Line.Mark = -1;
}

// Keeps the last path element (a backslash or slash and what follows) and as much of the start as fits,
// with the ellipsis between; without a separator as an end ellipsis.
void PathEllipsis(TTextLine& Line, std::int32_t MaxWidth, const TMeasure& M) {
    const std::size_t Sep = Line.Text.find_last_of(u"\\/");
    if (Sep == std::u16string::npos || Sep == 0) {
        EndEllipsis(Line, MaxWidth, M, false);
        return;
    }
    const std::u16string Tail = Line.Text.substr(Sep);
    const std::vector<std::size_t> Ends =
        M.FittingEnds(std::u16string_view(Line.Text).substr(0, Sep), MaxWidth - M.Width(Ellipsis) - M.Width(Tail));
    const std::size_t Keep = Ends.empty() ? 0 : Ends.back();
    std::ptrdiff_t Mark = -1;
    if (Line.Mark >= 0 && Line.Mark < static_cast<std::ptrdiff_t>(Keep))
        Mark = Line.Mark;
    else if (Line.Mark >= static_cast<std::ptrdiff_t>(Sep))
        Mark = Line.Mark - static_cast<std::ptrdiff_t>(Sep) + static_cast<std::ptrdiff_t>(Keep + Ellipsis.size());
    Line.Text = Line.Text.substr(0, Keep) + std::u16string(Ellipsis) + Tail;
    Line.Mark = Mark;
}

} // namespace

std::int32_t TDC::DrawText(std::u16string_view Text, TRect& R, std::uint32_t Format) {
    TSizedFont* Font = SizedFont();
    if (!Font || Text.empty()) {
        if (Format & DT_CALCRECT) {
            R.Right = R.Left;
            R.Bottom = R.Top;
        }
        return 0;
    }
    TTextMetric TM;
    GetTextMetrics(TM);
    const std::int32_t LineHeight = TM.tmHeight + ((Format & DT_EXTERNALLEADING) ? TM.tmExternalLeading : 0);
    const TMeasure M(*Font, (Format & DT_EXPANDTABS) ? 8 * TM.tmAveCharWidth : 0);
    const std::int32_t MaxWidth = R.Right - R.Left;

    TTextLine All = (Format & DT_NOPREFIX) ? TTextLine{std::u16string(Text), -1} : StripPrefixes(Text);
    if (Format & DT_HIDEPREFIX)
        All.Mark = -1;

    std::vector<TTextLine> Lines;
    if (Format & DT_SINGLELINE) {
        TTextLine One;
        for (std::size_t I = 0; I < All.Text.size(); ++I) {
            if (All.Text[I] == u'\r' || All.Text[I] == u'\n')
                continue;
            if (static_cast<std::ptrdiff_t>(I) == All.Mark)
                One.Mark = static_cast<std::ptrdiff_t>(One.Text.size());
            One.Text.push_back(All.Text[I]);
        }
        Lines.push_back(std::move(One));
    } else {
        std::vector<std::size_t> Starts;
        const std::vector<std::size_t> Ends = ParagraphEnds(All.Text, Starts);
        for (std::size_t P = 0; P < Ends.size(); ++P) {
            const TTextLine Para = SubLine(All, Starts[P], Ends[P]);
            if (Format & DT_WORDBREAK)
                WrapParagraph(Para, MaxWidth, M, Lines);
            else
                Lines.push_back(Para);
        }
    }

    const std::uint32_t Ellipses = Format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
    std::vector<std::int32_t> Widths;
    std::int32_t Widest = 0;
    for (TTextLine& L : Lines) {
        std::int32_t W = M.Width(L.Text);
        if (Ellipses && W > MaxWidth) {
            if (Format & DT_PATH_ELLIPSIS)
                PathEllipsis(L, MaxWidth, M);
            else
                EndEllipsis(L, MaxWidth, M, (Format & DT_END_ELLIPSIS) == 0);
            W = M.Width(L.Text);
        }
        Widths.push_back(W);
        Widest = std::max(Widest, W);
    }

    const std::int32_t TextHeight = static_cast<std::int32_t>(Lines.size()) * LineHeight;
    std::int32_t Top = R.Top;
    if (Format & DT_SINGLELINE) {
        if (Format & DT_BOTTOM)
            Top = R.Bottom - LineHeight;
        else if (Format & DT_VCENTER)
            Top = R.Top + (R.Bottom - R.Top - LineHeight) / 2;
    }
    const std::int32_t Result =
        (Format & DT_SINGLELINE) && (Format & (DT_VCENTER | DT_BOTTOM)) ? Top - R.Top + LineHeight : TextHeight;

    if (Format & DT_CALCRECT) {
        R.Right = R.Left + Widest;
        R.Bottom = R.Top + TextHeight;
        return Result;
    }

    const TFontMetrics& FM = Font->Metrics();
    const TRect Clip = R;
    const std::uint32_t Options = (Format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    for (std::size_t N = 0; N < Lines.size(); ++N) {
        const TTextLine& L = Lines[N];
        std::int32_t X = R.Left;
        if (Format & DT_RIGHT)
            X = R.Right - Widths[N];
        else if (Format & DT_CENTER)
            X = R.Left + (MaxWidth - Widths[N]) / 2;
        const std::int32_t Y = Top + static_cast<std::int32_t>(N) * LineHeight;
        const std::u16string_view S = L.Text;
        if (M.TabWidth() > 0) {
            std::size_t From = 0;
            while (From <= S.size()) {
                const std::size_t Tab = std::min(S.find(u'\t', From), S.size());
                ExtTextOut(X + M.Width(S.substr(0, From)), Y, Options, &Clip, S.substr(From, Tab - From));
                From = Tab + 1;
            }
        } else
            ExtTextOut(X, Y, Options, &Clip, S);
        if (L.Mark >= 0) {
            std::size_t After = static_cast<std::size_t>(L.Mark);
            detail::ReadUtf16Char(S, After);
            const std::int32_t X0 = X + M.Width(S.substr(0, static_cast<std::size_t>(L.Mark)));
            const std::int32_t X1 = X + M.Width(S.substr(0, After));
            FillSolid(Rect(X0, Y + FM.Ascent + FM.UnderlinePosition, X1,
                           Y + FM.Ascent + FM.UnderlinePosition + FM.UnderlineThickness),
                      FState.TextColor, Options ? &Clip : nullptr);
        }
    }
    return Result;
}

} // namespace canvas
