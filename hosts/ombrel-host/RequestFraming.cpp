/*
 * Works out from headers and raw bytes where a request ends and whether its connection may go on.
 * HeadLength gives the extent that HeaderLines expects, and the list HeaderLines builds has the
 * form FramingFault and ClientKeepsAlive take; ScanChunked works on body bytes alone. Header
 * values that are lists go through EachItem, and names and items are compared with SameToken. No
 * state is kept here between calls: a caller scanning a growing body holds the offset itself and
 * passes the body from its start each time.
 */
#include "RequestFraming.h"

#include <cstdint>
#include <string_view>
#include <strings.h>

namespace ombrel::host {

// The sizes are compared first, so strncasecmp stays within both views, which need not end in a
// NUL.
bool SameToken(std::string_view A, std::string_view B) {
    return A.size() == B.size() && strncasecmp(A.data(), B.data(), B.size()) == 0;
}

namespace {

// Calls Each with the comma-separated items of a header value, blanks trimmed, in order, until
// it returns false; false then.
template <class TEach>
bool EachItem(std::string_view Value, TEach&& Each) {
    while (true) {
        auto Comma = Value.find(',');
        std::string_view Item = Value.substr(0, Comma);
        auto First = Item.find_first_not_of(" \t");
        auto Last = Item.find_last_not_of(" \t");
        // An empty item is passed on too, not skipped: "5," gives "5" and then "", which lets
        // FramingFault refuse it.
        if (!Each(First == std::string_view::npos ? std::string_view() : Item.substr(First, Last - First + 1)))
            return false;
        if (Comma == std::string_view::npos)
            return true;
        Value.remove_prefix(Comma + 1);
    }
}

} // namespace

std::string FramingFault(const THeaderList& Headers) {
    std::string_view FirstLength;
    bool HaveLength = false, BadLength = false;
    std::size_t Codings = 0;
    // Repeated headers and comma lists add to the same count, so "gzip, chunked" and two "chunked"
    // headers both give 2 and are refused.
    bool Chunked = false; // the last coding named
    for (const auto& [Name, Value] : Headers) {
        if (SameToken(Name, "Content-Length"))
            EachItem(Value, [&](std::string_view Length) {
                // Lengths are compared as text with the first one seen: "5, 5" passes, "5, 05"
                // does not. Signs and inner blanks fail the digit test.
                BadLength = BadLength || Length.empty() || Length.find_first_not_of("0123456789") != Length.npos ||
                            (HaveLength && Length != FirstLength);
                if (!HaveLength)
                    FirstLength = Length;
                HaveLength = true;
                return true;
            });
        else if (SameToken(Name, "Transfer-Encoding"))
            EachItem(Value, [&](std::string_view Coding) {
                ++Codings;
                Chunked = SameToken(Coding, "chunked");
                return true;
            });
    }
    if (BadLength)
        return "conflicting or malformed Content-Length";
    if (Codings > 0 && HaveLength)
        return "Content-Length together with Transfer-Encoding";
    if (Codings > 0 && (Codings != 1 || !Chunked))
        return "Transfer-Encoding other than chunked";
    return {};
}

bool ClientKeepsAlive(const std::string& HttpVersion, const THeaderList& Headers) {
    bool HaveConnection = false;
    for (const auto& [Name, Value] : Headers) {
        if (!SameToken(Name, "Connection"))
            continue;
        HaveConnection = true;
        // EachItem returns false only when the callback stopped it, which here means that
        // keep-alive was found.
        if (!EachItem(Value, [](std::string_view Item) { return !SameToken(Item, "keep-alive"); }))
            return true;
    }
    return !HaveConnection && HttpVersion == "1.1";
}

std::size_t HeadLength(std::string_view Received) {
    for (std::size_t Eol = Received.find('\n'); Eol != std::string_view::npos; Eol = Received.find('\n', Eol + 1)) {
        // substr may start at the very end of Received and then gives an empty view, so a head cut
        // off after a line end matches neither form and the search goes on to npos.
        if (Received.substr(Eol + 1, 1) == "\n")
            return Eol + 2;
        if (Received.substr(Eol + 1, 2) == "\r\n")
            return Eol + 3;
    }
    return std::string_view::npos;
}

THeaderList HeaderLines(std::string_view Head, bool& BlankBeforeColon) {
    THeaderList Headers;
    BlankBeforeColon = false;
    // The request line first.
    std::size_t Eol = Head.find('\n');
    while (Eol != std::string_view::npos) {
        Head.remove_prefix(Eol + 1);
        Eol = Head.find('\n');
        std::string_view Line = Head.substr(0, Eol);
        if (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        const std::size_t Colon = Line.find(':');
        if (Line.empty() || Colon == std::string_view::npos)
            continue;
        const std::string_view Name = Line.substr(0, Colon);
        BlankBeforeColon = BlankBeforeColon || Name.find_first_of(" \t") != std::string_view::npos;
        std::string_view Value = Line.substr(Colon + 1);
        const std::size_t First = Value.find_first_not_of(" \t");
        Value = First == std::string_view::npos ? std::string_view() : Value.substr(First);
        // For an empty value find_last_not_of gives npos, and npos + 1 wraps to 0, which keeps the
        // value empty.
        Value = Value.substr(0, Value.find_last_not_of(" \t") + 1);
        Headers.emplace_back(Name, Value);
    }
    return Headers;
}

namespace {

// The longest chunk-size line (extensions included) read.
constexpr std::size_t cChunkLineLimit = 4096;

// The end of the line starting at From, after its LF; npos while it is not all in.
std::size_t LineEnd(std::string_view Body, std::size_t From) {
    const std::size_t Lf = Body.find('\n', From);
    return Lf == std::string_view::npos ? Lf : Lf + 1;
}

} // namespace

// For "3\r\nabc\r\n0\r\n\r\n" the first size line ends at 3 and the data at 6, so Next becomes 8;
// the zero chunk's line ends at 11 and the blank line at 13, which is End.
TChunkedScan ScanChunked(std::string_view Body, std::size_t& Next, std::size_t& End) {
    for (;;) {
        const std::size_t SizeEnd = LineEnd(Body, Next);
        // An unfinished size line is waited for only up to the limit, so a peer that sends no LF
        // cannot keep the scan incomplete for ever.
        if (SizeEnd == std::string_view::npos)
            return Body.size() - Next > cChunkLineLimit ? TChunkedScan::Malformed : TChunkedScan::Incomplete;
        uint64_t Size = 0;
        std::size_t Digits = 0;
        for (std::size_t i = Next; i < SizeEnd; ++i, ++Digits) {
            const char c = Body[i];
            const int Digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            // The first character that is no hex digit ends the number, be it a CR, the LF or an
            // extension: "1a;x=1" gives 1 * 16 + 10 = 26.
            if (Digit < 0)
                break;
            // At most 15 digits, leading zeros included, keep Size below 2^60, so neither the
            // multiplication nor SizeEnd + Size below can overflow.
            if (Digits >= 15)
                return TChunkedScan::Malformed;
            Size = Size * 16 + static_cast<uint64_t>(Digit);
        }
        if (Digits == 0)
            return TChunkedScan::Malformed;
        if (Size == 0) {
            // The trailer: header lines up to a blank one.
            for (std::size_t Line = SizeEnd;;) {
                const std::size_t After = LineEnd(Body, Line);
                if (After == std::string_view::npos)
                    return Body.size() - Line > cChunkLineLimit ? TChunkedScan::Malformed : TChunkedScan::Incomplete;
                const std::string_view Text = Body.substr(Line, After - Line);
                if (Text == "\n" || Text == "\r\n") {
                    End = After;
                    return TChunkedScan::Ended;
                }
                Line = After;
            }
        }
        // The data and the line end after it.
        const uint64_t DataEnd = SizeEnd + Size;
        // At least one byte after the data must be in before it is looked at; past this check
        // DataEnd lies inside Body, so the cast below loses nothing.
        if (Body.size() < DataEnd + 1)
            return TChunkedScan::Incomplete;
        const std::size_t At = static_cast<std::size_t>(DataEnd);
        if (Body[At] == '\n') {
            Next = At + 1;
        } else if (Body[At] == '\r') {
            // A CR at the end of what has come may still get its LF, so this is not yet malformed.
            if (Body.size() < At + 2)
                return TChunkedScan::Incomplete;
            if (Body[At + 1] != '\n')
                return TChunkedScan::Malformed;
            Next = At + 2;
        } else {
            return TChunkedScan::Malformed;
        }
    }
}

} // namespace ombrel::host
