// How a request's headers frame its body and its connection: the framing forms the host refuses
// (they let a request hide inside another on a kept connection), whether the client lets the
// connection stay open, and where a raw request's head and chunked body end. Pure functions,
// callable from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrel::host {

using THeaderList = std::vector<std::pair<std::string, std::string>>;

// Whether two header names, or two items of a header value, are the same in any letter case.
bool SameToken(std::string_view A, std::string_view B);

// Why the body's framing is refused, empty when it is sound: Content-Length values that are not
// all the same number, Content-Length together with Transfer-Encoding, or a Transfer-Encoding
// other than a single "chunked".
std::string FramingFault(const THeaderList& Headers);

// Whether the client lets the connection stay open after the reply: with a Connection header
// only when it names keep-alive, else for HTTP/1.1.
bool ClientKeepsAlive(const std::string& HttpVersion, const THeaderList& Headers);

// The length of the request head at the start of Received, up to and with the blank line that
// ends it (lines may end in LF alone); npos while it is not all in.
std::size_t HeadLength(std::string_view Received);

// The header lines of a whole head (its request line left out), each value without its
// surrounding blanks; BlankBeforeColon tells whether a name holds a blank or tab, which HTTP
// forbids (a name read with it trimmed could frame the body another way than a peer reads it).
THeaderList HeaderLines(std::string_view Head, bool& BlankBeforeColon);

// Where a chunked body in Body ends. Next is the offset of the first chunk not yet whole (0 at
// the start; kept between calls as more of the body comes, so each chunk is read once); End is
// set to the body's length, with its trailer, once it ended.
enum class TChunkedScan { Incomplete, Ended, Malformed };
TChunkedScan ScanChunked(std::string_view Body, std::size_t& Next, std::size_t& End);

} // namespace ombrel::host
