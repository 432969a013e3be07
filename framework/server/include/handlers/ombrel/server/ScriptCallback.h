// The browser callback a script request names ("cbf"): it is written into a script statement,
// so only a plain JavaScript identifier path is taken.
#pragma once

#include <string>
#include <string_view>

namespace ombrel {

// True for one or more identifiers (ASCII letters, digits, "_" and "$", not starting with a
// digit) joined by single dots, such as "app.forms.onLoaded".
bool IsJavaScriptIdentifierPath(std::string_view Text);

// Text as a double-quoted script string literal that can neither end the string nor the
// script element around it: quotes and backslashes get a backslash; control characters, "<",
// ">" and the two line separators become \u escapes; everything else stays as it is. Not the
// JSON escaper (AppendJSONEscaped): that one lets the line separators pass, which end a line in
// older script engines.
std::string ScriptStringLiteral(std::string_view Text);

} // namespace ombrel
