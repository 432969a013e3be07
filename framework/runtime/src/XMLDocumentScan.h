#pragma once
// The direct reader of the XML text form: one pass over the text, building the tree without
// the tokenizer's line list and tokens. It reads the documents the framework and its peers
// write (elements, attributes in quotes, text, CDATA and comment sections, declarations in
// the prolog) into exactly the tree the token reader builds from them.
//
// It takes no decision of its own: on anything else, errors included, it gives up, leaves
// the element as it was and the caller reads the text through the tokens, which then gives
// the tree, or the error, the token reader always gave.

#include <string_view>

namespace ombrel {

class TXMLElement;

// Reads Text (UTF-8, byte-order mark removed) into E as DeSerialize would from a string
// serializer; E is a TXMLElement or a TXMLDocument and nothing derived from them. False,
// with E untouched, when the text has to go through the token reader.
bool ScanXmlText(TXMLElement& E, std::string_view Text);

} // namespace ombrel
