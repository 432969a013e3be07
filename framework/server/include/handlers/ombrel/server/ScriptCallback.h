// The browser callback a script request names ("cbf"): it is written into a script statement that
// the page runs, so it may only name a function of the framework's own client script, which keeps
// its functions on its global object "$gv_".
#pragma once

#include <string>
#include <string_view>

namespace ombrel {

class THttpRequest;
class THttpResponse;

// The prefix every callback name starts with: the client framework's global object.
inline constexpr std::string_view cClientCallbackPrefix = "$gv_.";

// True for "$gv_." followed by one identifier (ASCII letters, digits, "_" and "$", not starting
// with a digit, at most 64 characters) that is not a member every script object inherits
// ("constructor", "__proto__", "toString", ...), such as "$gv_.onUploaded". Anything else (a
// global such as "eval" or "setTimeout", a path such as "location.assign" or "$gv_.a.b") is
// refused.
bool IsClientCallbackName(std::string_view Text);

// Whether a request's "cbf" parameter may be used: empty (no callback) or a client callback name.
bool IsAcceptedCallbackParameter(std::string_view Text);

// Whether the request's "cbf" parameter is accepted. When it is not, nothing of the request is
// done: the answer becomes status 400 with a plain-text message (cUnknownCallback) that runs
// nothing in a page.
bool AcceptCallbackParameter(THttpRequest& Request, THttpResponse& Response);
inline constexpr std::string_view cUnknownCallback = "Unknown callback function.";

// Text as a double-quoted script string literal that can neither end the string nor the
// script element around it: quotes and backslashes get a backslash; control characters, "<",
// ">" and the two line separators become \u escapes; everything else stays as it is. Not the
// JSON escaper (AppendJSONEscaped): that one lets the line separators pass, which end a line in
// older script engines.
std::string ScriptStringLiteral(std::string_view Text);

} // namespace ombrel
