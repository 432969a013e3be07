// How a request's headers frame its body and its connection: the framing forms the host refuses
// (they let a request hide inside another on a kept connection), and whether the client lets the
// connection stay open. Pure functions, callable from any thread.
#pragma once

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

} // namespace ombrel::host
