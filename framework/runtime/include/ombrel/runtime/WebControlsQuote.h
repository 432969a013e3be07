#pragma once
// The escape of texts the web controls write into HTML element content and attribute values.
// Kept apart from the XML units' EnQuote (XmlText.h), which leaves quotes alone. Free
// function, any thread.

#include <string>
#include <string_view>

namespace ombrel::webcontrols {

// "&" as "&amp;", "<" as "&lt;", ">" as "&gt;" and the double quote as "&quot;", in one pass,
// so the ampersands of the entities written are not escaped again.
std::string EnQuote(std::string_view Text);
// Appends EnQuote(Text) to Dest.
void AppendEnQuoted(std::string& Dest, std::string_view Text);

} // namespace ombrel::webcontrols
